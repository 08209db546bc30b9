/*
 * Empties the user's trash folders after a yes/no question, showing a wait cursor while the
 * deletion runs. It then reports the deleted item count and the freed bytes, either in an
 * information box or, when anything failed, in a warning box whose detailed text lists each
 * failure.
 */
#include "TrashCommand.h"

#include "search/FileOperations.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>

namespace kelvane {

void EmptyTrashWithQuestion(QWidget& parent)
{
    const QStringList folders = TrashFolders();
    // With no trash folders found, the user is told the trash is empty and no question is asked.
    if (folders.isEmpty()) {
        QMessageBox::information(&parent, QApplication::applicationDisplayName(), QStringLiteral("The trash is empty."));
        return;
    }
    if (QMessageBox::question(&parent, QApplication::applicationDisplayName(),
                              QStringLiteral("Do you want to delete everything in the trash for good?"))
        != QMessageBox::Yes)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TFileOperationReport report = EmptyTrash(folders);
    QApplication::restoreOverrideCursor();
    // Example: 3 items and 1234567 bytes read "3 item(s) deleted, 1,234,567 bytes freed." in an
    // English locale.
    const QString freed = QStringLiteral("%1 item(s) deleted, %2 bytes freed.").arg(report.Done).arg(QLocale().toString(qlonglong(report.FreedBytes)));
    if (report.Ok()) {
        QMessageBox::information(&parent, QApplication::applicationDisplayName(), freed);
        return;
    }
    // The failures go into the detailed text, so a long list stays folded until the user opens it.
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), freed + QStringLiteral("\nSome items could not be deleted."),
                    QMessageBox::Ok, &parent);
    box.setDetailedText(report.Failures.join(QLatin1Char('\n')));
    box.exec();
}

} // namespace kelvane
