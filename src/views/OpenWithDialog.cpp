/*
 * Lists the given applications in the order given, each with its theme icon or a generic
 * executable icon, under its name or its id when the name is empty. Chosen returns the current row
 * when the dialog was accepted. Each application adds exactly one row, so that row is also the
 * application's index in the vector the caller passed.
 */
#include "OpenWithDialog.h"

#include "lib/platform/Paths.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvane {

TOpenWithDialog::TOpenWithDialog(const QString& path, std::vector<TDesktopApplication> applications, QWidget* parent)
    : QDialog(parent)
    , FList(new QListWidget(this))
{
    setWindowTitle(tr("Open With"));
    setObjectName(QStringLiteral("OpenWithDialog"));
    auto* layout = new QVBoxLayout(this);
    auto* prompt = new QLabel(tr("Choose the application that opens \"%1\":").arg(ExtractFileName(path)), this);
    prompt->setTextFormat(Qt::PlainText); // a name is never markup
    prompt->setWordWrap(true);
    layout->addWidget(prompt);
    for (const TDesktopApplication& application : applications)
        new QListWidgetItem(QIcon::fromTheme(application.Icon, QIcon::fromTheme(QStringLiteral("application-x-executable"))),
                            application.Name.isEmpty() ? application.Id : application.Name, FList);
    FList->setIconSize(QSize(24, 24));
    // The first, best entry is preselected so Enter opens with it. With an empty list the row
    // stays -1, and the next lines disable Open.
    FList->setCurrentRow(0);
    layout->addWidget(FList, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Open)->setEnabled(FList->count() > 0);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Double-clicking an item, or pressing Enter on it, accepts at once.
    connect(FList, &QListWidget::itemActivated, this, &QDialog::accept);
    resize(380, 360);
}

int TOpenWithDialog::Chosen() const
{
    // A cancelled dialog yields -1 even though a row is still current.
    return result() == QDialog::Accepted ? FList->currentRow() : -1;
}

} // namespace kelvane
