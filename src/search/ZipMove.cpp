/*
 * Moves found files, links and folder trees into a zip archive and deletes the originals only
 * after the archive has been written and read back. MoveToZip lists the items into TZipSource
 * records and TZipFolder entries. WriteArchive adds them through libzip, and ReadSource streams
 * each file while zip_close runs. A source that fails during the write makes the whole close fail,
 * so the write is repeated without it. VerifyArchive then reopens the archive and checks each
 * entry. The originals are unlinked afterwards, and emptied subfolders are removed from the
 * deepest up. libzip keeps pointers into the sources vector until zip_close returns, so the vector
 * must not change size while a write is in progress.
 */
#include "lib/platform/DirectoryLister.h"
#include "lib/platform/Paths.h"
#include "search/FileCopy.h"
#include "search/FileDigest.h"
#include "search/FileOperations.h"
#include "search/FoundFileList.h"
#include "search/WriteTime.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <zip.h>
#include <zlib.h>

namespace kelvane {
namespace {

// One file or link to be stored, and its state while the archive is written.
struct TZipSource {
    TZipSource(size_t item, std::string folder, const TTreeEntry& entry, std::string storedName, std::string linkTarget)
        : Item(item), Folder(std::move(folder)), Entry(entry), StoredName(std::move(storedName)),
          LinkTarget(std::move(linkTarget))
    {
    }
    size_t Item;             // the found item it belongs to
    std::string Folder;      // local path of its folder
    TTreeEntry Entry;        // as listed
    std::string StoredName;  // its name inside the archive
    std::string LinkTarget;  // for a symbolic link: what it points to
    // Set by Fail. Reason keeps the first cause only, so a later failure does not hide the
    // original one.
    bool Failed = false;
    QString Reason;
    // While written:
    int Fd = -1;
    // Bytes handed to libzip so far. They are checked against Entry.Size to catch a file that grew
    // or shrank.
    int64_t Read = 0;
    // CRC-32 of exactly the bytes written. For a link it is the CRC of its target text.
    uLong Crc = 0;
    // libzip reads this back through ZIP_SOURCE_ERROR after a command returns -1. It is
    // initialised before each add and released after zip_close.
    zip_error_t Error{};
    bool Verified = false;
};

// A folder stored as an entry; one inside a folder item is removed once empty.
struct TZipFolder {
    size_t Item;
    std::string LocalPath;
    TTreeEntry Entry;
    std::string StoredName; // ends with "/"
    // How deep the folder lies under the walked item. The removal loop sorts on this value so that
    // children go before their parents.
    size_t Depth;           // 0: the folder item itself, which stays
};

// The archive keeps paths without their leading "/".
std::string StoredName(const std::string& localPath)
{
    // Leading slashes are stripped, so "//home/a" becomes "home/a" and "/" becomes an empty name.
    const size_t first = localPath.find_first_not_of('/');
    return first == std::string::npos ? std::string() : localPath.substr(first);
}

void Fail(TZipSource& source, const QString& reason)
{
    if (!source.Failed)
        source.Reason = reason;
    source.Failed = true;
}

// Reads a source for the archive, checking that it is still the file that
// was found and that all its bytes arrive; the CRC kept here is compared
// with the archive's when it is read back.
zip_int64_t ReadSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    // state is the TZipSource given to zip_source_function. It must stay at the same address until
    // zip_close has finished.
    TZipSource& s = *static_cast<TZipSource*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN: {
        // O_NOFOLLOW makes a file that was replaced by a link fail to open. O_NONBLOCK keeps a
        // FIFO put in its place from blocking the open.
        s.Fd = OpenFileInFolder(s.Folder, s.Entry.Name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
        struct stat st;
        if (s.Fd < 0 || ::fstat(s.Fd, &st) != 0) {
            Fail(s, ErrorText(errno));
        } else if (uint64_t(st.st_dev) != s.Entry.Device || uint64_t(st.st_ino) != s.Entry.Inode
                   || st.st_size != s.Entry.Size || !SameWriteTime(WriteTimeOf(st), s.Entry.LastWriteTime)) {
            // Device, inode, size and write time (to 100 ns) must all match the listing. Otherwise
            // other content would be archived, and its original deleted, under the found file's
            // name.
            Fail(s, QStringLiteral("changed since it was found"));
        } else {
            ::posix_fadvise(s.Fd, 0, 0, POSIX_FADV_SEQUENTIAL);
            s.Read = 0;
            s.Crc = crc32(0, nullptr, 0);
            return 0;
        }
        // Every failed open falls through to here. Returning -1 makes zip_close fail, which the
        // retry loop in MoveToZip relies on.
        if (s.Fd >= 0)
            ::close(s.Fd);
        s.Fd = -1;
        zip_error_set(&s.Error, ZIP_ER_OPEN, EIO);
        return -1;
    }
    case ZIP_SOURCE_READ: {
        ssize_t n;
        do
            n = ::read(s.Fd, data, length);
        while (n < 0 && errno == EINTR);
        if (n < 0) {
            Fail(s, ErrorText(errno));
        } else if (s.Read + n > s.Entry.Size || (n == 0 && s.Read != s.Entry.Size)) {
            Fail(s, QStringLiteral("changed since it was found"));
        } else {
            s.Crc = crc32(s.Crc, static_cast<const Bytef*>(data), uInt(n));
            s.Read += n;
            return n;
        }
        zip_error_set(&s.Error, ZIP_ER_READ, EIO);
        return -1;
    }
    case ZIP_SOURCE_CLOSE:
        if (s.Fd >= 0)
            ::close(s.Fd);
        s.Fd = -1;
        return 0;
    // The size and time are those of the listing, so the size libzip expects is the one READ
    // enforces. Dividing the nanoseconds drops the part below a second.
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        st->size = zip_uint64_t(s.Entry.Size);
        st->mtime = time_t(s.Entry.LastWriteTime / 1000000000LL);
        return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s.Error, data, length);
    case ZIP_SOURCE_FREE:
        return 0;
    // Only these commands are declared, so libzip reads each source once, from start to end,
    // without seeking.
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&s.Error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// Lists a folder item's tree: its files and links become sources, its
// folders entries of their own.
class TZipCollection : public TReportingTreeWalk {
public:
    TZipCollection(size_t item, std::vector<TZipSource>& sources, std::vector<TZipFolder>& folders,
                   const struct stat* archive, TFileOperationReport& report)
        : TReportingTreeWalk(report), FItem(item), FSources(sources), FFolders(folders), FArchive(archive)
    {
    }

protected:
    // Every folder of the walk is recorded, the item itself at depth 0. FDepth goes up here and
    // down in FinishFolder, so a sibling gets the same depth again.
    bool EnterFolder(int, int, const TTreeEntry& folder) override
    {
        const std::string path = CurrentPath();
        FFolders.push_back({FItem, path, folder, StoredName(path) + "/", FDepth++});
        return true;
    }
    bool Entry(int folderFd, const TTreeEntry& entry) override
    {
        // Matched by device and inode, so the archive is recognised under any path.
        if (FArchive && entry.Device == uint64_t(FArchive->st_dev) && entry.Inode == uint64_t(FArchive->st_ino))
            return true; // the archive itself, when it lies in the folder, stays out of it
        const std::string path = PathOf(entry.Name);
        if (S_ISREG(entry.Mode)) {
            // Folder is the walked directory, where the file's Entry.Name can be opened again
            // later.
            FSources.emplace_back(FItem, CurrentPath(), entry, StoredName(path), std::string());
            return true;
        }
        if (S_ISLNK(entry.Mode)) {
            // The buffer has one byte more than the listed size, so a longer target is noticed.
            // For example, a listed size of 10 with a 12-byte target makes readlinkat return 11,
            // not 10.
            std::string target(size_t(entry.Size) + 1, '\0');
            const ssize_t n = ::readlinkat(folderFd, entry.Name.c_str(), target.data(), target.size());
            if (n == entry.Size) {
                target.resize(size_t(n));
                FSources.emplace_back(FItem, CurrentPath(), entry, StoredName(path), target);
                return true;
            }
            // The failure recorded here changes the report's failure count, which is how MoveToZip
            // marks the whole folder item as failed.
            AddFailure(FReport, path, n < 0 ? ErrorText(errno) : QStringLiteral("changed since it was found"));
            return false;
        }
        AddFailure(FReport, path, QStringLiteral("not a regular file, folder or link"));
        return false;
    }
    bool FinishFolder(int, const TTreeEntry&) override
    {
        --FDepth;
        return true;
    }
    // A folder that was not walked completely keeps its failure.
    bool LeaveFolder(int, const TTreeEntry&, bool complete) override { return complete; }

private:
    size_t FItem;
    size_t FDepth = 0;
    std::vector<TZipSource>& FSources;
    std::vector<TZipFolder>& FFolders;
    const struct stat* FArchive;
};

// The archive's entries by their stored names, as bytes: looking names up
// through the library misses names that are not UTF-8.
std::unordered_map<std::string, zip_uint64_t> EntriesByName(zip_t* archive)
{
    // If two entries share a name, emplace keeps the first index.
    std::unordered_map<std::string, zip_uint64_t> entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char* name = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_RAW))
            entries.emplace(name, zip_uint64_t(i));
    return entries;
}

QString ZipErrorText(zip_error_t* error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

// libzip reports done from 0.0 to 1.0, so 0.42 becomes 42 percent. state is the caller's
// std::function.
void ReportProgress(zip_t*, double done, void* state)
{
    const auto& progress = *static_cast<const std::function<void(int)>*>(state);
    progress(int(done * 100));
}

// Adds the sources not failed so far and writes the archive. Returns false
// with the reason when the archive could not be written; sources that failed
// while read are marked.
bool WriteArchive(const std::string& zipPath, std::vector<TZipSource>& sources, const std::vector<TZipFolder>& folders,
                  const std::function<void(int)>& progress, QString& reason)
{
    int code = 0;
    // ZIP_CREATE opens an existing archive or creates a new one; entries already there are kept.
    zip_t* archive = zip_open(zipPath.c_str(), ZIP_CREATE, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        reason = ZipErrorText(&error);
        zip_error_fini(&error);
        return false;
    }
    // Taken once at open, so only names stored before this write count as existing ones.
    const auto existing = EntriesByName(archive);
    for (const TZipFolder& folder : folders) {
        // An existing folder entry is fine: folders hold no content of their own.
        if (existing.contains(folder.StoredName))
            continue;
        const zip_int64_t index = zip_dir_add(archive, folder.StoredName.c_str(), ZIP_FL_ENC_GUESS);
        if (index >= 0) {
            // Unix external attributes keep the mode in the upper 16 bits. For example, 040755 is
            // stored as 040755 << 16.
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, folder.Entry.Mode << 16);
            zip_file_set_mtime(archive, zip_uint64_t(index), time_t(folder.Entry.LastWriteTime / 1000000000LL), 0);
        }
    }
    for (TZipSource& source : sources) {
        if (source.Failed)
            continue;
        // Nothing inside an archive is ever replaced.
        if (existing.contains(source.StoredName)) {
            Fail(source, QStringLiteral("already in the archive"));
            continue;
        }
        zip_error_init(&source.Error);
        const bool link = S_ISLNK(source.Entry.Mode);
        // A link is stored as its target text. A file is read by ReadSource only later, inside
        // zip_close, not here.
        zip_source_t* data = link ? zip_source_buffer(archive, source.LinkTarget.data(), source.LinkTarget.size(), 0)
                                  : zip_source_function(archive, ReadSource, &source);
        const zip_int64_t index = data ? zip_file_add(archive, source.StoredName.c_str(), data, ZIP_FL_ENC_GUESS) : -1;
        if (index < 0) {
            // A source that zip_file_add did not take still belongs to the caller and has to be
            // freed.
            if (data)
                zip_source_free(data);
            // ZIP_ER_EXISTS here means an earlier source in this same write already added that
            // name.
            Fail(source, zip_error_code_zip(zip_get_error(archive)) == ZIP_ER_EXISTS
                             ? QStringLiteral("already in the archive")
                             : ZipErrorText(zip_get_error(archive)));
            continue;
        }
        // Links never pass through ReadSource, so their CRC for the later check is computed here.
        if (link)
            source.Crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(source.LinkTarget.data()),
                               uInt(source.LinkTarget.size()));
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
        zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, source.Entry.Mode << 16);
        // A file's time comes from ZIP_SOURCE_STAT; only links need it set here.
        if (link)
            zip_file_set_mtime(archive, zip_uint64_t(index), time_t(source.Entry.LastWriteTime / 1000000000LL), 0);
    }
    // libzip calls the callback during zip_close whenever at least 1 percent more has been done.
    if (progress)
        zip_register_progress_callback_with_state(archive, 0.01, ReportProgress, nullptr,
                                                  const_cast<std::function<void(int)>*>(&progress));
    // The sources are read here. If any one of them fails, the archive is not written and the
    // earlier file stays as it was.
    const bool written = zip_close(archive) == 0;
    if (!written) {
        reason = ZipErrorText(zip_get_error(archive));
        // Frees the handle that zip_close kept open after failing.
        zip_discard(archive);
    }
    for (TZipSource& source : sources)
        zip_error_fini(&source.Error);
    return written;
}

// Reads every new entry back from the closed archive: its size and CRC must
// be those of the source, and its data must decompress to that CRC.
void VerifyArchive(const std::string& zipPath, std::vector<TZipSource>& sources)
{
    int code = 0;
    // ZIP_CHECKCONS makes the open check the archive's directory for consistency.
    zip_t* archive = zip_open(zipPath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) {
        // Without a readable archive, no original may be deleted.
        for (TZipSource& source : sources)
            Fail(source, QStringLiteral("the archive could not be read back"));
        return;
    }
    std::vector<char> buffer(1 << 16);
    const auto entries = EntriesByName(archive);
    for (TZipSource& source : sources) {
        if (source.Failed)
            continue;
        const auto found = entries.find(source.StoredName);
        const zip_int64_t index = found == entries.end() ? -1 : zip_int64_t(found->second);
        zip_stat_t st;
        // For a link, the stored data is its target, so the target's length is the size expected.
        const int64_t size = S_ISLNK(source.Entry.Mode) ? int64_t(source.LinkTarget.size()) : source.Entry.Size;
        // The size and CRC that libzip recorded must match what ReadSource delivered. A mismatch
        // would mean different bytes were stored.
        bool ok = index >= 0 && zip_stat_index(archive, zip_uint64_t(index), 0, &st) == 0
               && (st.valid & ZIP_STAT_SIZE) && (st.valid & ZIP_STAT_CRC) && int64_t(st.size) == size
               && st.crc == source.Crc;
        zip_file_t* file = ok ? zip_fopen_index(archive, zip_uint64_t(index), 0) : nullptr;
        int64_t total = 0;
        // Decompresses the whole entry. libzip compares the CRC at the end and returns -1 on a
        // mismatch.
        for (zip_int64_t n; file && (n = zip_fread(file, buffer.data(), buffer.size())) != 0;) {
            if (n < 0) {
                ok = false; // a CRC mismatch shows here
                break;
            }
            total += n;
        }
        if (file)
            zip_fclose(file);
        // Decompressing also has to produce exactly the expected number of bytes.
        source.Verified = ok && file && total == size;
        if (!source.Verified)
            Fail(source, QStringLiteral("its copy in the archive could not be verified"));
    }
    zip_discard(archive);
}

} // namespace

TFileOperationReport MoveToZip(const std::vector<TFoundFile>& items, const QString& zipPath,
                               std::function<void(int percent)> progress)
{
    TFileOperationReport report;
    const std::vector<TFoundFile> list = FoundFileList(items);
    if (list.empty())
        return report;
    const std::string zipLocal = ToLocalPath(zipPath);
    // The archive's folder is created first so that zip_open can create the file.
    ForceDirectories(ExtractFileDir(zipPath));
    struct stat archiveStat;
    const bool archiveExists = ::stat(zipLocal.c_str(), &archiveStat) == 0;

    std::vector<TZipSource> sources;
    std::vector<TZipFolder> folders;
    // Items gone or changed before they are reached are not done.
    std::vector<bool> itemFailed(list.size(), true);
    ForEachFoundPlace(list, report, [&](size_t i, TFoundPlace& place) {
        const TFoundFile& item = list[i];
        itemFailed[i] = false;
        if (item.IsFolder) {
            const int before = int(report.Failures.size());
            // Any failure the walk adds fails the whole folder item.
            TZipCollection collection(i, sources, folders, archiveExists ? &archiveStat : nullptr, report);
            collection.Walk(place.ParentFd, place.ParentPath, place.Entry.Name);
            itemFailed[i] = int(report.Failures.size()) != before;
        } else if (archiveExists && place.Entry.Device == uint64_t(archiveStat.st_dev)
                   && place.Entry.Inode == uint64_t(archiveStat.st_ino)) {
            AddFailure(report, item.Path, QStringLiteral("is the archive itself"));
            itemFailed[i] = true;
        } else if (S_ISREG(place.Entry.Mode) || S_ISLNK(place.Entry.Mode)) {
            TZipSource source(i, place.ParentPath, place.Entry, StoredName(place.LocalPath), std::string());
            if (S_ISLNK(place.Entry.Mode)) {
                // Uses the same one-byte-larger buffer as TZipCollection::Entry, so a longer
                // target shows as a size mismatch.
                source.LinkTarget.resize(size_t(place.Entry.Size) + 1);
                const ssize_t n = ::readlinkat(place.ParentFd, place.Entry.Name.c_str(), source.LinkTarget.data(),
                                               source.LinkTarget.size());
                // A readlinkat error gives n < 0, which is kept as an empty target. Fail has
                // already marked the source in that case.
                source.LinkTarget.resize(size_t(std::max<ssize_t>(n, 0)));
                if (n != place.Entry.Size)
                    Fail(source, QStringLiteral("changed since it was found"));
            }
            sources.push_back(std::move(source));
        } else {
            AddFailure(report, item.Path, QStringLiteral("not a regular file, folder or link"));
            itemFailed[i] = true;
        }
    });

    // A source that fails while the archive is written fails the whole write,
    // which leaves the archive as it was: write again without it.
    QString reason;
    bool written = false;
    // Each failed write that marked new sources is repeated without them. The loop stops on
    // success or when a failure is not tied to any source. It ends because the failed count only
    // grows. For example, with 3 sources, a changed second file takes the failed count from 0 to
    // 1, and the next write holds the other 2.
    for (;;) {
        const auto failed = [&] { return std::count_if(sources.begin(), sources.end(), [](const TZipSource& s) { return s.Failed; }); };
        const auto failedBefore = failed();
        written = WriteArchive(zipLocal, sources, folders, progress, reason);
        if (written || failed() == failedBefore)
            break;
    }
    if (written)
        VerifyArchive(zipLocal, sources);
    for (TZipSource& source : sources) {
        // If no write succeeded, every source takes the archive's reason, so none of the originals
        // is deleted.
        if (!written)
            Fail(source, reason);
        if (source.Failed) {
            AddFailure(report, ChildPath(source.Folder, source.Entry.Name), source.Reason);
            itemFailed[source.Item] = true;
            continue;
        }
        // Only now, with the archive closed and read back, does an original go.
        const int folder = OpenFolder(source.Folder);
        if (folder >= 0 && Unchanged(folder, source.Entry) && ::unlinkat(folder, source.Entry.Name.c_str(), 0) == 0) {
            // Only regular files count toward FreedBytes; links do not.
            if (S_ISREG(source.Entry.Mode))
                report.FreedBytes += source.Entry.Size;
        } else {
            AddFailure(report, ChildPath(source.Folder, source.Entry.Name),
                       folder < 0 ? ErrorText(errno) : QStringLiteral("changed after it was stored; the original stays"));
            itemFailed[source.Item] = true;
        }
        if (folder >= 0)
            ::close(folder);
    }
    // A folder item keeps itself but loses the folders inside it, deepest
    // first; one still holding something (reported already) stays.
    std::stable_sort(folders.begin(), folders.end(),
                     [](const TZipFolder& a, const TZipFolder& b) { return a.Depth > b.Depth; });
    for (const TZipFolder& folder : folders) {
        if (folder.Depth == 0)
            continue;
        const size_t slash = folder.LocalPath.rfind('/');
        // A folder directly under the root has its last slash at index 0, so its parent is "/".
        const int parent = OpenFolder(slash == 0 ? std::string("/") : folder.LocalPath.substr(0, slash));
        if (parent < 0 || ::unlinkat(parent, folder.Entry.Name.c_str(), AT_REMOVEDIR) != 0) {
            // A folder that is not empty still holds a file whose failure was already reported. It
            // only marks the item as failed.
            if (errno != ENOTEMPTY)
                AddFailure(report, folder.LocalPath, ErrorText(errno));
            itemFailed[folder.Item] = true;
        }
        if (parent >= 0)
            ::close(parent);
    }
    // Done counts the items that had no failure at all.
    for (size_t i = 0; i < list.size(); ++i)
        report.Done += itemFailed[i] ? 0 : 1;
    if (progress)
        progress(100);
    return report;
}

} // namespace kelvane
