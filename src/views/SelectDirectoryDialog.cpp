/*
 * Builds a Qt folder dialog, not the desktop's native one, whose side bar lists the home folder
 * and then the given drives. It adds a Computer button that closes the dialog as accepted with a
 * flag set. After exec, IsComputerChosen tells that button apart from an ordinary folder choice,
 * which Folder returns.
 */
#include "SelectDirectoryDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QUrl>

namespace kelvane {

TSelectDirectoryDialog::TSelectDirectoryDialog(QWidget* parent, const QStringList& drives)
    : QFileDialog(parent, tr("Please select a drive or folder that should be scanned"))
{
    // The desktop's own dialog has no place for a button of ours.
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::ShowDirsOnly);
    setFileMode(QFileDialog::Directory);
    QList<QUrl> places{QUrl::fromLocalFile(QDir::homePath())};
    for (const QString& drive : drives)
        places.append(QUrl::fromLocalFile(drive));
    setSidebarUrls(places);
    // The button box is looked up among the dialog's children; if none is found, no Computer
    // button is added.
    if (auto* buttons = findChild<QDialogButtonBox*>()) {
        QPushButton* computer = buttons->addButton(tr("&Computer"), QDialogButtonBox::ActionRole);
        computer->setToolTip(tr("Scans every drive of the drive list"));
        // With an empty drive list the button would have nothing to scan, so it stays disabled.
        computer->setEnabled(!drives.isEmpty());
        connect(computer, &QPushButton::clicked, this, [this] {
            FComputer = true;
            done(QDialog::Accepted);
        });
    }
}

QString TSelectDirectoryDialog::Folder() const
{
    const QStringList chosen = selectedFiles();
    // Only the first selected path is returned; an empty selection gives an empty string.
    return chosen.isEmpty() ? QString() : chosen.front();
}

} // namespace kelvane
