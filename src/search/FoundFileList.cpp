/*
 * Prepares found items for a file operation and reaches each one through its held-open parent
 * folder. FoundFileList normalizes and orders the paths, then drops duplicates and any items
 * inside a kept folder. ForEachFoundPlace opens a TFoundPlace per item, reports failures, skips
 * items that are gone and runs the action only on ready ones. TContentSize and TReportingTreeWalk
 * build on TFolderTreeWalk. The first sums regular file sizes; the second reports folder failures
 * and removes emptied folders.
 */
#include "search/FoundFileList.h"

#include "lib/platform/DirectoryLister.h"
#include "lib/platform/Paths.h"
#include "search/FileCopy.h"
#include "search/WriteTime.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

namespace kelvane {
namespace {

// Path order in which "/" comes before every other character, so that a
// folder's content follows the folder directly.
bool PathLess(const QString& a, const QString& b)
{
    // For example, "a/b" against "a.b" differs at index 1, and "/" wins, though plain comparison
    // would put "." first.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (a[i] == b[i])
            continue;
        if (a[i] == QLatin1Char('/'))
            return true;
        if (b[i] == QLatin1Char('/'))
            return false;
        return a[i] < b[i];
    }
    // With equal prefixes the shorter path comes first, so "a" precedes "a/b".
    return a.size() < b.size();
}

// Sums the sizes of regular files below a folder, ignoring every failure along the way.
class TContentSize : public TFolderTreeWalk {
public:
    int64_t Bytes = 0;

protected:
    bool EnterFolder(int, int, const TTreeEntry&) override { return true; }
    bool Entry(int, const TTreeEntry& entry) override
    {
        if (S_ISREG(entry.Mode))
            Bytes += entry.Size;
        return true;
    }
    bool FinishFolder(int, const TTreeEntry&) override { return true; }
    bool LeaveFolder(int, const TTreeEntry&, bool complete) override { return complete; }
    void FolderFailed(const std::string&, int) override {}
};

} // namespace

std::vector<TFoundFile> FoundFileList(const std::vector<TFoundFile>& items)
{
    std::vector<TFoundFile> sorted;
    sorted.reserve(items.size());
    for (const TFoundFile& item : items) {
        sorted.push_back(item);
        // "/" stays whole; any other path loses its trailing delimiter so that "x/" and "x"
        // compare equal.
        if (sorted.back().Path != QLatin1String("/"))
            sorted.back().Path = ExcludeTrailingPathDelimiter(item.Path);
    }
    // A stable sort keeps input order among equal paths, so the first of any duplicates is the one
    // kept.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TFoundFile& a, const TFoundFile& b) { return PathLess(a.Path, b.Path); });
    std::vector<TFoundFile> list;
    const TFoundFile* folder = nullptr;
    for (const TFoundFile& item : sorted) {
        if (!list.empty() && list.back().Path == item.Path)
            continue;
        // The folder pointer points into sorted, which outlives the loop. A folder's content sorts
        // right after it, so checking only the last kept folder catches all of that content.
        if (folder && IsPathInside(folder->Path, item.Path))
            continue;
        list.push_back(item);
        folder = item.IsFolder ? &item : nullptr;
    }
    return list;
}

TFoundPlace::~TFoundPlace()
{
    if (ParentFd >= 0)
        ::close(ParentFd);
}

TFoundPlace::TState TFoundPlace::Open(const TFoundFile& item)
{
    LocalPath = ToLocalPath(item.Path);
    // Accepted only for an absolute path that ends in a name.
    const size_t slash = LocalPath.rfind('/');
    if (slash == std::string::npos || slash + 1 == LocalPath.size() || !LocalPath.starts_with('/')) {
        Reason = QStringLiteral("not a path to a file or folder");
        return Failed;
    }
    // "/x" gives parent "/" and name "x"; "/a/b" gives "/a" and "b".
    ParentPath = slash == 0 ? std::string("/") : LocalPath.substr(0, slash);
    const std::string name = LocalPath.substr(slash + 1);
    if (name == "." || name == "..") {
        Reason = QStringLiteral("not a path to a file or folder");
        return Failed;
    }
    ParentFd = OpenFolder(ParentPath);
    if (ParentFd < 0) {
        // A parent that no longer exists makes the item Gone, not a failure.
        if (errno == ENOENT || errno == ENOTDIR)
            return Gone;
        Reason = ErrorText(errno);
        return Failed;
    }
    if (!StatEntry(ParentFd, name, Entry)) {
        if (errno == ENOENT)
            return Gone;
        Reason = ErrorText(errno);
        return Failed;
    }
    const bool isFolder = S_ISDIR(Entry.Mode);
    // Folders are compared by type only; other items also by size and write time.
    if (isFolder != item.IsFolder
        || (!isFolder && (Entry.Size != item.Size || !SameWriteTime(Entry.LastWriteTime, item.LastWriteTime)))) {
        Reason = QStringLiteral("changed since it was found");
        return Failed;
    }
    return Ready;
}

void AddFailure(TFileOperationReport& report, const QString& path, const QString& reason)
{
    report.Failures.append(path + QStringLiteral(": ") + reason);
}

void AddFailure(TFileOperationReport& report, const std::string& localPath, const QString& reason)
{
    AddFailure(report, FromLocalPath(localPath), reason);
}

int64_t TFoundPlace::ContentBytes() const
{
    // Links, devices and other non-folders that are not regular files count as 0 bytes.
    if (!S_ISDIR(Entry.Mode))
        return S_ISREG(Entry.Mode) ? Entry.Size : 0;
    TContentSize size;
    // Walk's result is ignored: any unreadable part simply adds nothing to the total.
    size.Walk(ParentFd, ParentPath, Entry.Name);
    return size.Bytes;
}

void ForEachFoundPlace(const std::vector<TFoundFile>& list, TFileOperationReport& report,
                       const std::function<void(size_t index, TFoundPlace& place)>& act)
{
    for (size_t i = 0; i < list.size(); ++i) {
        // A fresh place per item, so each parent descriptor is closed as its iteration ends.
        TFoundPlace place;
        const auto state = place.Open(list[i]);
        if (state == TFoundPlace::Failed)
            AddFailure(report, list[i].Path, place.Reason);
        else if (state == TFoundPlace::Ready)
            act(i, place);
    }
}

void TReportingTreeWalk::FolderFailed(const std::string& path, int error)
{
    // Error 0 is how the walk reports a mount point.
    AddFailure(FReport, path, error ? ErrorText(error) : QStringLiteral("another file system is mounted there"));
}

bool TReportingTreeWalk::RemoveFolder(int parentFd, const TTreeEntry& folder, bool complete)
{
    // An incomplete folder is kept and reported no further here.
    if (!complete)
        return false;
    // AT_REMOVEDIR removes only an empty folder.
    if (::unlinkat(parentFd, folder.Name.c_str(), AT_REMOVEDIR) == 0)
        return true;
    AddFailure(FReport, PathOf(folder.Name), ErrorText(errno));
    return false;
}

} // namespace kelvane
