#include "search/FileOperations.h"

#include "lib/platform/DirectoryLister.h"
#include "lib/platform/MountTable.h"
#include "search/FileCopy.h"
#include "search/FoundFileList.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <climits>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace kelvane {
namespace {

// Deletes a folder's tree: entries first, then each folder once it is empty.
class TTreeDeletion : public TReportingTreeWalk {
public:
    using TReportingTreeWalk::TReportingTreeWalk;

protected:
    bool EnterFolder(int, int, const TTreeEntry&) override { return true; }
    bool Entry(int folderFd, const TTreeEntry& entry) override
    {
        if (::unlinkat(folderFd, entry.Name.c_str(), 0) != 0) {
            AddFailure(FReport, PathOf(entry.Name), ErrorText(errno));
            return false;
        }
        if (S_ISREG(entry.Mode))
            FReport.FreedBytes += entry.Size;
        return true;
    }
    bool FinishFolder(int, const TTreeEntry&) override { return true; }
    bool LeaveFolder(int parentFd, const TTreeEntry& folder, bool complete) override
    {
        return RemoveFolder(parentFd, folder, complete);
    }
};

// The name with each byte that is not part of UTF-8 text written as %XX:
// the trash records names as text.
std::string TextName(const std::string& name)
{
    QString text;
    for (const QChar c : FromLocalPath(name)) {
        if (c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF)
            text += QStringLiteral("%%1").arg(c.unicode() - 0xDC00, 2, 16, QLatin1Char('0')).toUpper();
        else
            text += c;
    }
    return ToLocalPath(text);
}

// Why the trash cannot take the item, or empty. The trash's index file
// (the name, ".trashinfo" and room for a number) must be possible, and
// where it goes there must be room: a trash that cannot write its index
// would otherwise never return.
QString TrashRefusal(const TFoundPlace& place, const std::string& trashedName)
{
    constexpr size_t IndexNameExtra = 15;
    if (trashedName.size() + IndexNameExtra > NAME_MAX)
        return QStringLiteral("the name is too long for the trash");
    if (place.LocalPath.size() >= PATH_MAX)
        return QStringLiteral("the path is too long for the trash");
    const std::string data = ToLocalPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    struct stat home;
    const bool homeTrash = ::stat(data.c_str(), &home) == 0 && uint64_t(home.st_dev) == place.Entry.Device;
    struct statvfs space;
    if ((homeTrash ? ::statvfs(data.c_str(), &space) : ::fstatvfs(place.ParentFd, &space)) != 0)
        return {};
    if ((space.f_flag & ST_RDONLY) || space.f_bavail == 0 || space.f_favail == 0)
        return QStringLiteral("the trash has no room");
    return {};
}

// Moves one item to the trash; false with reason when it stays.
bool Trash(TFoundPlace& place, QString& reason)
{
    const std::string& name = place.Entry.Name;
    const auto qtPath = [&](const std::string& leaf) { return FromLocalPath(ChildPath(place.ParentPath, leaf)); };
    // The trash is reached through text paths; a name they cannot carry is
    // first given its escaped form.
    const bool text = QFile::encodeName(qtPath(name)).toStdString() == place.LocalPath;
    const std::string trashedName = text ? name : TextName(name);
    reason = TrashRefusal(place, trashedName);
    if (!reason.isEmpty())
        return false;
    if (!text) {
        if (QFile::encodeName(qtPath(trashedName)).toStdString() != ChildPath(place.ParentPath, trashedName)) {
            reason = QStringLiteral("the trash cannot record this path");
            return false;
        }
        if (::renameat2(place.ParentFd, name.c_str(), place.ParentFd, trashedName.c_str(), RENAME_NOREPLACE) != 0) {
            reason = ErrorText(errno);
            return false;
        }
    }
    QFile file(qtPath(trashedName));
    if (file.moveToTrash())
        return true;
    reason = file.errorString();
    if (!text)
        ::renameat2(place.ParentFd, trashedName.c_str(), place.ParentFd, name.c_str(), RENAME_NOREPLACE);
    return false;
}

} // namespace

TFileOperationReport MoveToTrash(const std::vector<TFoundFile>& items)
{
    TFileOperationReport report;
    // The home trash is made inside the data folder, which a new account may
    // not have yet.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    const std::vector<TFoundFile> list = FoundFileList(items);
    ForEachFoundPlace(list, report, [&](size_t i, TFoundPlace& place) {
        const int64_t bytes = place.ContentBytes();
        if (QString reason; !Trash(place, reason)) {
            AddFailure(report, list[i].Path, reason);
            return;
        }
        report.FreedBytes += bytes;
        ++report.Done;
    });
    return report;
}

TFileOperationReport DeleteFiles(const std::vector<TFoundFile>& items)
{
    TFileOperationReport report;
    const std::vector<TFoundFile> list = FoundFileList(items);
    ForEachFoundPlace(list, report, [&](size_t i, TFoundPlace& place) {
        if (list[i].IsFolder) {
            TTreeDeletion deletion(report);
            if (deletion.Walk(place.ParentFd, place.ParentPath, place.Entry.Name))
                ++report.Done;
        } else if (::unlinkat(place.ParentFd, place.Entry.Name.c_str(), 0) == 0) {
            report.FreedBytes += place.ContentBytes();
            ++report.Done;
        } else {
            AddFailure(report, list[i].Path, ErrorText(errno));
        }
    });
    return report;
}

namespace {

// The entries of a folder by name (none when it cannot be listed); the
// records' own names are not kept.
std::map<std::string, TFindRecord> EntriesIn(const std::string& folder)
{
    std::map<std::string, TFindRecord> entries;
    TDirectoryLister lister;
    if (lister.Open(folder) == 0)
        for (TFindRecord r; lister.Next(r);)
            entries.emplace(std::string(r.Name), r);
    return entries;
}

bool IsWritableFolder(const std::string& path)
{
    TFindRecord r;
    return StatPath(path, r) == 0 && r.IsDirectory() && !r.IsReparsePoint() && (r.Mode & S_IWUSR);
}

} // namespace

QStringList TrashFolders()
{
    QStringList folders;
    const std::string home = ToLocalPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) + "/Trash";
    if (IsWritableFolder(home))
        folders.append(FromLocalPath(home));
    const std::string uid = std::to_string(::getuid());
    for (const TMountEntry& mount : TMountTable::Mounts()) {
        if (TMountTable::IsPseudoFileSystem(mount.FileSystem))
            continue;
        std::string top = ToLocalPath(mount.MountPoint);
        if (top.empty() || top.back() != '/')
            top += '/';
        for (const std::string& trash : {top + ".Trash/" + uid, top + ".Trash-" + uid})
            if (IsWritableFolder(trash) && !folders.contains(FromLocalPath(trash)))
                folders.append(FromLocalPath(trash));
    }
    return folders;
}

TFileOperationReport EmptyTrash(const QStringList& trashFolders)
{
    TFileOperationReport report;
    for (const QString& folder : trashFolders) {
        const std::string trash = ToLocalPath(folder);
        std::vector<TFoundFile> items;
        for (const auto& [name, r] : EntriesIn(trash + "/files"))
            items.push_back({FromLocalPath(trash + "/files/" + name), r.IsDirectory() ? 0 : r.Size, r.LastWriteNs, r.IsDirectory()});
        const TFileOperationReport deleted = DeleteFiles(items);
        report.FreedBytes += deleted.FreedBytes;
        report.Done += deleted.Done;
        report.Failures += deleted.Failures;
        // Descriptions of items that are gone; the sizes kept of trashed folders.
        const auto left = EntriesIn(trash + "/files");
        const std::string suffix = ".trashinfo";
        for (const auto& [info, r] : EntriesIn(trash + "/info"))
            if (info.size() > suffix.size() && info.ends_with(suffix) && !left.contains(info.substr(0, info.size() - suffix.size())))
                ::unlink((trash + "/info/" + info).c_str());
        ::unlink((trash + "/directorysizes").c_str());
    }
    return report;
}

} // namespace kelvane
