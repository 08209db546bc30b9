/*
 * Keeps a checkable list of search places together with a caller-owned list of paths the user
 * removed for good. AddMountPoints fills it from the mount table, leaving out pseudo file systems,
 * anything mounted at or below a pseudo mount other than "/", removed paths and paths already
 * listed. AddPath lets a path be added by hand and takes it back off the removed list, and
 * RemoveSelectedPermanently deletes the selected entries and records the local ones in that list.
 * CheckedPaths reports the ticked entries but never the share placeholder.
 */
#include "SearchDriveList.h"

#include "lib/platform/MountTable.h"

namespace kelvane {

namespace {

const QString SharePlaceholder = QStringLiteral("//host/share");

bool IsShare(const QString& path)
{
    return path.startsWith(QLatin1String("//")) || path.startsWith(QLatin1String("smb://"));
}

} // namespace

TSearchDriveList::TSearchDriveList(QStringList& removed, QWidget* parent)
    : QListWidget(parent)
    , FRemoved(removed)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked);
}

void TSearchDriveList::AddMountPoints()
{
    const std::vector<TMountEntry> mounts = TMountTable::Mounts();
    // Memory file systems below /dev or /sys hold nothing worth searching.
    auto belowPseudo = [&mounts](const TMountEntry& mount) {
        // A mount counts as below a pseudo mount when its point equals that point or starts with
        // it plus a slash. With /dev pseudo, /dev/pts matches but /devices does not. A pseudo
        // mount at "/" is passed over, or every path would match.
        for (const TMountEntry& other : mounts)
            if (TMountTable::IsPseudoFileSystem(other.FileSystem) && other.MountPoint != QLatin1String("/")
                && (mount.MountPoint == other.MountPoint || mount.MountPoint.startsWith(other.MountPoint + QLatin1Char('/'))))
                return true;
        return false;
    };
    for (const TMountEntry& mount : mounts)
        if (!TMountTable::IsPseudoFileSystem(mount.FileSystem) && !belowPseudo(mount) && !FRemoved.contains(mount.MountPoint)
            && !Find(mount.MountPoint)) {
            auto* item = new QListWidgetItem(mount.MountPoint, this);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
}

QListWidgetItem* TSearchDriveList::Find(const QString& path) const
{
    for (int row = 0; row < count(); ++row)
        if (item(row)->text() == path)
            return item(row);
    return nullptr;
}

QListWidgetItem* TSearchDriveList::AddPath(const QString& path, bool checked)
{
    // Taking the path off the removed list first means a later AddMountPoints lists it again.
    FRemoved.removeAll(path);
    QListWidgetItem* entry = Find(path);
    if (!entry) {
        entry = new QListWidgetItem(path, this);
        entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
    }
    entry->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return entry;
}

void TSearchDriveList::AddSharePlaceholder()
{
    // Only the placeholder is editable: real entries are what was found.
    QListWidgetItem* entry = AddPath(SharePlaceholder, false);
    // The editable flag is added after AddPath, so only this entry gets it, even if the
    // placeholder was already listed.
    entry->setFlags(entry->flags() | Qt::ItemIsEditable);
    setCurrentItem(entry);
    editItem(entry);
}

void TSearchDriveList::UncheckAll()
{
    for (int row = 0; row < count(); ++row)
        item(row)->setCheckState(Qt::Unchecked);
}

QStringList TSearchDriveList::CheckedPaths() const
{
    QStringList paths;
    for (int row = 0; row < count(); ++row)
        if (item(row)->checkState() == Qt::Checked && item(row)->text() != SharePlaceholder)
            paths.append(item(row)->text());
    return paths;
}

void TSearchDriveList::RemoveSelectedPermanently()
{
    // Shares are typed in, not found: removing one needs no memory.
    for (QListWidgetItem* entry : selectedItems()) {
        // A path already in FRemoved is not appended twice. Deleting the item also takes it out of
        // the list widget.
        if (!IsShare(entry->text()) && !FRemoved.contains(entry->text()))
            FRemoved.append(entry->text());
        delete entry;
    }
}

} // namespace kelvane
