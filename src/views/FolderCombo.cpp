/*
 * Keeps the path box filled from the mount table and the recent-scan option, and turns Enter or a
 * picked entry into StartRequested. Refill trims RecentlyScanned in the options themselves, so the
 * stored list shrinks whenever the popup opens. showPopup refills before Qt shows the list. After
 * SetRestricted the list is fixed and Refill does nothing.
 */
#include "FolderCombo.h"

#include "app/GlobalOptions.h"
#include "lib/platform/FileSystem.h"
#include "lib/platform/MountTable.h"
#include "lib/platform/Paths.h"

#include <QLineEdit>

namespace kelvane {

TFolderCombo::TFolderCombo(TGlobalOptions& options, QWidget* parent)
    : QComboBox(parent)
    , FOptions(options)
{
    setEditable(true);
    setMaxVisibleItems(20);
    setInsertPolicy(QComboBox::NoInsert);
    setToolTip(tr("Drive combo box - select or enter a path"));
    connect(lineEdit(), &QLineEdit::returnPressed, this, [this] { emit StartRequested(currentText()); });
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        const QString chosen = itemText(index);
        // Picking the entry that was in the box when the list was last refilled starts nothing
        // while the box is enabled; the text is compared without case.
        if (isEnabled() && chosen.compare(FShownBefore, Qt::CaseInsensitive) == 0)
            return;
        emit StartRequested(chosen);
    });
}

void TFolderCombo::SetRestricted(const QStringList& allowed)
{
    FRestricted = true;
    clear();
    addItems(allowed);
    // Without an editor, only picks from the allowed list can start a scan.
    setEditable(false);
}

void TFolderCombo::Refill(const std::function<bool(const QString&)>& exists)
{
    if (FRestricted)
        return;
    const auto present = exists ? exists : [](const QString& path) {
        // Shares are not asked for: a slow server would hold up the list.
        return IsNetworkPath(path) || DirectoryExists(path);
    };
    // Recent paths are kept newest first: the oldest are at the end.
    QStringList& recent = FOptions.RecentlyScanned;
    // Example: with MRUMaximum 10 and 12 recent paths, the last two go; this changes the stored
    // option, not only the list shown.
    while (recent.size() > qsizetype(FOptions.MRUMaximum))
        recent.removeLast();
    recent.removeIf([&](const QString& path) { return !present(path); });
    FShownBefore = currentText();
    QStringList entries;
    // Mount points come first, in mount-table order, then recent paths not already listed;
    // duplicates are dropped by exact text.
    for (const TMountEntry& mount : TMountTable::Mounts())
        if (!TMountTable::IsPseudoFileSystem(mount.FileSystem) && !entries.contains(mount.MountPoint))
            entries.append(mount.MountPoint);
    for (const QString& path : recent)
        if (!entries.contains(path))
            entries.append(path);
    clear();
    addItems(entries);
    // The text shown before the refill is put back after the list is replaced.
    setEditText(FShownBefore);
}

void TFolderCombo::showPopup()
{
    setFocus();
    Refill();
    QComboBox::showPopup();
}

} // namespace kelvane
