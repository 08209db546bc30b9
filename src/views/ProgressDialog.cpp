/*
 * Shows a delayed, application-modal progress window for work done on the user-interface thread.
 * Show() resets the state and starts a single-shot timer. When the timer fires, the window is
 * built once and shown, provided Close() has not been called and at most half the work is done.
 * SetPosition stores each position and repaints at most every RefreshRate ms. StepBy also runs
 * pending events so that the Cancel button can set FCancelled. Callback() wraps all of this as a
 * (done, total) function.
 */
#include "ProgressDialog.h"

#include "lib/ApplicationInfo.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

namespace kelvane {

TProgressDialog::TProgressDialog(QWidget* owner)
    : QObject(owner)
    , FOwner(owner)
{
    FDelayTimer.setSingleShot(true);
    connect(&FDelayTimer, &QTimer::timeout, this, [this] {
        // Past its middle the operation ends soon: no window.
        if (FClosed || FPosition * 2 > FMax)
            return;
        // A window built during an earlier Show() is reused; CreateWindow returns at once if one
        // exists.
        CreateWindow();
        FWindow->show();
        Repaint();
    });
}

TProgressDialog::~TProgressDialog()
{
    // The window is a child of the owner and may already be destroyed with it. FWindow is a
    // QPointer, so it then reads null and the delete does nothing.
    delete FWindow;
}

void TProgressDialog::CreateWindow()
{
    if (FWindow)
        return;
    FWindow = new QDialog(FOwner, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint);
    FWindow->setObjectName(QStringLiteral("ProgressForm"));
    FWindow->setWindowTitle(CaptionForm);
    FWindow->setWindowModality(Qt::ApplicationModal);
    auto* frame = new QGroupBox(CaptionForm, FWindow);
    auto* grid = new QGridLayout(frame);
    FLeft = new QLabel(frame);
    FDone = new QLabel(frame);
    FTimeLeft = new QLabel(frame);
    FTimeNeeded = new QLabel(frame);
    grid->addWidget(new QLabel(CaptionLeft, frame), 0, 0);
    grid->addWidget(FLeft, 0, 1);
    grid->addWidget(new QLabel(CaptionTimeLeft, frame), 0, 2);
    grid->addWidget(FTimeLeft, 0, 3);
    grid->addWidget(new QLabel(CaptionDone, frame), 1, 0);
    grid->addWidget(FDone, 1, 1);
    grid->addWidget(new QLabel(CaptionTimeNeeded, frame), 1, 2);
    grid->addWidget(FTimeNeeded, 1, 3);
    FBar = new QProgressBar(frame);
    FBar->setTextVisible(false);
    grid->addWidget(FBar, 2, 0, 1, 4);
    FCancel = new QPushButton(tr("Cancel"), FWindow);
    connect(FCancel, &QPushButton::clicked, this, [this] {
        // Disabling the button ignores repeated clicks; the flag is cleared again only by Show().
        FCancelled = true;
        FCancel->setEnabled(false);
    });
    auto* layout = new QVBoxLayout(FWindow);
    layout->addWidget(frame);
    layout->addWidget(FCancel, 0, Qt::AlignHCenter);
    FWindow->resize(300, 135);
}

void TProgressDialog::Show()
{
    FCancelled = false;
    FClosed = false;
    FPosition = 0;
    FLastRepaint = -1;
    if (FCancel)
        FCancel->setEnabled(true);
    FClock.start();
    FDelayTimer.start(Delay);
}

void TProgressDialog::SetMax(int max)
{
    // A negative maximum becomes 0, and the position is pulled back within the new range.
    FMax = qMax(0, max);
    FPosition = qMin(FPosition, FMax);
    if (IsWindowShown())
        Repaint();
}

void TProgressDialog::SetPosition(int position)
{
    if (position < 0 || position > FMax)
        return;
    FPosition = position;
    if (!IsWindowShown())
        return;
    // With RefreshRate 400, a position set 150 ms after the last repaint is stored but not shown,
    // unless it equals FMax. FLastRepaint is -1 after Show(), which forces the first repaint.
    if (FLastRepaint >= 0 && FClock.elapsed() - FLastRepaint < RefreshRate && position != FMax)
        return;
    Repaint();
}

void TProgressDialog::StepBy(int steps)
{
    // StepBy can run without Show(), so the clock is started here for the time estimates.
    if (!FClock.isValid())
        FClock.start();
    SetPosition(FPosition + steps);
    QApplication::processEvents();
}

void TProgressDialog::Close()
{
    FClosed = true;
    FDelayTimer.stop();
    if (FWindow)
        FWindow->hide();
}

bool TProgressDialog::IsWindowShown() const
{
    return FWindow && FWindow->isVisible();
}

QString TProgressDialog::FormatMs(qint64 ms) const
{
    // Negative durations show as zero.
    return QTime(0, 0).addMSecs(qMax<qint64>(0, ms)).toString(DateTimeFormat);
}

void TProgressDialog::Repaint()
{
    if (!FWindow)
        return;
    const qint64 elapsed = FClock.isValid() ? FClock.elapsed() : 0;
    FLastRepaint = elapsed;
    FLeft->setText(QString::number(FMax - FPosition));
    FDone->setText(QString::number(FPosition));
    FBar->setRange(0, FMax);
    FBar->setValue(FPosition);
    // The remaining time is extrapolated from the rate so far: 20000 ms elapsed at position 25 of
    // 100 gives 20000*100/25 - 20000 = 60000 ms left.
    const qint64 left = FPosition > 0 ? elapsed * FMax / FPosition - elapsed : 0;
    FTimeLeft->setText(FormatMs(left));
    FTimeNeeded->setText(FormatMs(elapsed));
}

TReportProgress TProgressDialog::Callback()
{
    Show();
    return [this](int done, int total) {
        if (total != FMax)
            SetMax(total);
        // done is absolute, so the step is its distance from the current position. A done above
        // total is dropped by SetPosition, but events are still processed.
        StepBy(done - FPosition);
        return !FCancelled;
    };
}

} // namespace kelvane
