/*
 * Draws the chart page. Rebuild asks the folder callback for a folder, builds TMainChartData from
 * the options and the view's height, turns it into a QChart, wires double-clicks, and swaps it
 * into the view. ApplyLooks applies the switches and click-to-paint, ShowBars pages bars from the
 * scroll bar, and Zoom and the wheel filter act on the current chart in place. Rebuilding is
 * skipped unless the page is the current page of its QStackedWidget parent.
 */
#include "ChartPage.h"

#include "ChartData.h"
#include "FileManagerActions.h"
#include "MainChart.h"
#include "app/GlobalOptions.h"
#include "scan/FolderData.h"

#include <QAbstractBarSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QPieSeries>
#include <QPieSlice>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <utility>

namespace kelvane {

TChartPage::TChartPage(TGlobalOptions& options, std::function<TFolderData*()> folder, bool restricted, QWidget* parent)
    : QWidget(parent)
    , FOptions(options)
    , FFolder(std::move(folder))
    , FRestricted(restricted)
    , FView(new QChartView(this))
    , FScroll(new QScrollBar(Qt::Vertical, this))
{
    FView->setObjectName(QStringLiteral("MainChart"));
    FView->setRenderHint(QPainter::Antialiasing);
    // The filter sees the viewport's wheel events before the view handles them.
    FView->viewport()->installEventFilter(this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FView, 1);
    // Pages through the bars when they do not all fit.
    FScroll->hide();
    layout->addWidget(FScroll);
    connect(FScroll, &QScrollBar::valueChanged, this, &TChartPage::ShowBars);
}

bool TChartPage::IsShown() const
{
    const auto* pages = qobject_cast<const QStackedWidget*>(parentWidget());
    // Any other parent, or none, counts as not shown.
    return pages && pages->currentWidget() == this;
}

void TChartPage::SetPie(bool pie)
{
    FPie = pie;
    Rebuild();
}

void TChartPage::SetSwitch(ESwitch which, bool on)
{
    FSwitches[which] = on;
    Rebuild();
}

void TChartPage::Rebuild()
{
    // A hidden page keeps its old chart until Rebuild is called while it is shown.
    if (!IsShown())
        return;
    QChart* old = FView->chart();
    TFolderData* folder = FFolder();
    if (!folder) {
        FView->setChart(new QChart);
        // The previous chart is deleted only after the view holds its replacement.
        delete old;
        return;
    }
    TChartSettings settings = TChartSettings::FromOptions(FOptions, FPie);
    settings.ChartHeight = FView->height();
    // FShowsOther is read and reset in one step, so "Other" stays expanded for this rebuild only.
    settings.ShowOther = std::exchange(FShowsOther, true);
    const TMainChartData data = BuildMainChart(*folder, settings);
    QChart* chart = CreateMainChart(data, FOptions.ChartShowGradient);
    // Double-clicking a slice or bar goes into the folder it stands for,
    // opens the file, or shows the slices merged into "Other".
    ConnectChartItems(chart, data, [this, folder, items = data.Items](int index) {
        if (index < 0 || index >= int(items.size()))
            return;
        const TChartItem& item = items[size_t(index)];
        if (item.IsOther) {
            FShowsOther = false;
            // The rebuild waits for the event loop, so the chart that sent the click is not
            // deleted while its handler runs.
            QTimer::singleShot(0, this, &TChartPage::Rebuild);
        } else if (item.Folder) {
            QTimer::singleShot(0, this, [this, folder, target = item.Folder] {
                // Only while the chart's folder and its child are still there.
                const auto& children = folder->Children();
                if (FFolder() == folder && std::find(children.begin(), children.end(), target) != children.end())
                    emit ChildChosen(target);
            });
        } else if (!item.FilePath.isEmpty() && !FRestricted) {
            OpenWithDesktop(item.FilePath);
        }
    });
    chart->legend()->setVisible(FSwitches[Legend]);
    ApplyLooks(chart);
    FView->setChart(chart);
    // A new chart starts at 100%.
    FZoom = 100;
    delete old;
    FBars = int(data.Items.size());
    FBarsPerPage = data.BarsPerPage;
    FScroll->setVisible(data.Paging);
    if (data.Paging) {
        // With signals blocked, setting the range and value does not call ShowBars early; it is
        // called once afterwards. Example: 30 bars, 22 per page, gives the range 0 to 8.
        const QSignalBlocker quiet(FScroll);
        FScroll->setRange(0, FBars - FBarsPerPage);
        FScroll->setPageStep(FBarsPerPage);
        FScroll->setValue(0);
        ShowBars(0);
    }
}

void TChartPage::ApplyLooks(QChart* chart)
{
    for (QAbstractAxis* axis : chart->axes(Qt::Horizontal))
        axis->setGridLineVisible(FSwitches[VerticalGrid]);
    for (QAbstractAxis* axis : chart->axes(Qt::Vertical))
        axis->setGridLineVisible(FSwitches[HorizontalGrid]);
    for (QAbstractSeries* series : chart->series()) {
        if (auto* pie = qobject_cast<QPieSeries*>(series)) {
            for (QPieSlice* slice : pie->slices()) {
                // The pattern keeps the slice's colour as the brush colour.
                if (FSwitches[Patterns])
                    slice->setBrush(QBrush(slice->color(), Qt::BDiagPattern));
                // In colour mode a click paints the slice.
                connect(slice, &QPieSlice::clicked, this, [this, slice] {
                    // std::exchange clears FPaint, so one chosen colour paints a single click.
                    if (FPaint.isValid())
                        slice->setColor(std::exchange(FPaint, QColor()));
                });
            }
        } else if (auto* bars = qobject_cast<QAbstractBarSeries*>(series)) {
            const QList<QBarSet*> sets = bars->barSets();
            for (int i = 0; i < sets.size(); ++i) {
                QBarSet* set = sets[i];
                if (FSwitches[Patterns])
                    set->setBrush(QBrush(set->color(), i == 0 ? Qt::DiagCrossPattern : Qt::CrossPattern));
                connect(set, &QBarSet::clicked, this, [this, set] {
                    if (FPaint.isValid())
                        set->setColor(std::exchange(FPaint, QColor()));
                });
            }
        }
    }
}

void TChartPage::Zoom(int stepPercent)
{
    QChart* chart = FView->chart();
    // Zooming out stops once the zoom is at or below 10%.
    if (!chart || (stepPercent < 0 && FZoom <= 10))
        return;
    const int zoom = FZoom + stepPercent;
    if (zoom <= 0)
        return;
    // The factor is relative to the current zoom: going from 100 to 120 zooms by 1.2.
    chart->zoom(double(zoom) / double(FZoom));
    FZoom = zoom;
    emit Message(tr("Zoom: %1%").arg(FZoom));
}

void TChartPage::ShowBars(int first)
{
    QChart* chart = FView->chart();
    auto* axis = chart ? qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Vertical).value(0)) : nullptr;
    if (!axis || FBars <= FBarsPerPage)
        return;
    // The categories run from the last bar up to the first.
    const QStringList categories = axis->categories();
    // Example: 30 bars, 22 per page, first = 8 gives last = 29, so the axis spans categories 0 to
    // 21.
    const int last = qMin(first + FBarsPerPage, FBars) - 1;
    axis->setRange(categories.value(FBars - 1 - last), categories.value(FBars - 1 - first));
}

bool TChartPage::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel turns the pie, 3 degrees a notch.
    if (event->type() == QEvent::Wheel && watched == FView->viewport() && FPie && FView->chart()) {
        // One notch is 120 units; smaller deltas give 0 notches.
        const int notches = static_cast<QWheelEvent*>(event)->angleDelta().y() / 120;
        for (QAbstractSeries* series : FView->chart()->series())
            if (auto* pie = qobject_cast<QPieSeries*>(series)) {
                pie->setPieStartAngle(pie->pieStartAngle() - 3.0 * notches);
                // The end angle is reset to start + 360 so the pie stays a full circle.
                pie->setPieEndAngle(pie->pieStartAngle() + 360.0);
            }
        // The wheel event is consumed, so the view does not scroll.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kelvane
