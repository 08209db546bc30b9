#pragma once
// Acting on found files: moving them below a folder, into a ZIP archive or
// to the trash, or deleting them. An original is only ever removed once its
// copy is known complete, and never is anything at a destination replaced.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

namespace kelvane {

// A file or folder as the search found it. A file whose size or last write
// time differ from these values has changed since and is left alone. A folder
// stands for its whole content.
struct TFoundFile {
    QString Path;
    int64_t Size = 0;
    int64_t LastWriteTime = 0; // nanoseconds since the Unix epoch (UTC)
    bool IsFolder = false;
};

struct TFileOperationReport {
    int64_t FreedBytes = 0; // bytes of the regular files no longer in their place
    int Done = 0;           // items handled whole (a folder with all its content)
    QStringList Failures;   // "path: reason" lines
    bool Ok() const { return Failures.isEmpty(); }
};

// The items are taken in path order, each once, and paths that no longer exist
// (or lie inside a folder item) are passed over; an empty list is success.

// Moves each item to target + its path, so /data/old/a.log goes to
// <target>/data/old/a.log and //server/share/x/b.log to
// <target>/_UNC_/server/share/x/b.log. Within one file system a rename;
// otherwise a copy (mode, times, owner when permitted) that is synced and
// read back before the original goes. Nothing existing at a destination is
// replaced: such an item stays and is reported.
TFileOperationReport MoveToFolder(const std::vector<TFoundFile>& items, const QString& target);

// Moves or copies each item into the existing folder target under its own
// name, with the same care: nothing there is replaced, a copy across file
// systems is read back before an original goes, a copy leaves the originals.
TFileOperationReport MoveIntoFolder(const std::vector<TFoundFile>& items, const QString& target);
TFileOperationReport CopyIntoFolder(const std::vector<TFoundFile>& items, const QString& target);

// Adds the items to the ZIP archive (created, or extended when it exists)
// under their paths without the leading "/" (Deflate; ZIP64 where sizes need
// it); a folder item adds its content and stays, empty. A name already in the
// archive is never replaced: that item stays and is reported. The originals
// are removed only after the archive has been closed and every new entry read
// back (size and CRC). progress receives 0 to 100.
TFileOperationReport MoveToZip(const std::vector<TFoundFile>& items, const QString& zipPath,
                               std::function<void(int percent)> progress = {});

// Moves the items to the freedesktop trash. An item the trash refuses stays
// where it is; it is never deleted instead. A name that is not UTF-8 goes to
// the trash with each such byte written as %XX.
TFileOperationReport MoveToTrash(const std::vector<TFoundFile>& items);

// Deletes the items for good; a folder with its content, never following a
// symbolic link out of it nor entering another file system mounted in it.
TFileOperationReport DeleteFiles(const std::vector<TFoundFile>& items);

// The user's trash folders: the home trash ($XDG_DATA_HOME/Trash) and those
// of mounted file systems ($top/.Trash/$uid, $top/.Trash-$uid) that exist.
QStringList TrashFolders();

// Empties the trash folders: every trashed item is deleted as DeleteFiles
// deletes, then its description; an item that could not be deleted keeps its
// description, so the trash still knows where it came from.
TFileOperationReport EmptyTrash(const QStringList& trashFolders);

} // namespace kelvane
