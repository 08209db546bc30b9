#include "search/DuplicateFileList.h"

#include "lib/platform/DirectoryLister.h"
#include "search/FileDigest.h"
#include "search/WriteTime.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kelvane {
namespace {

constexpr int64_t NameModeTimeTolerance = 2000000000LL; // 2 s in nanoseconds
constexpr uint32_t CandidatesPerBlock = 65536;
constexpr size_t NameBlockSize = 1 << 20;
// Files larger than this are first told apart by a few small blocks; smaller
// ones cost no more to digest whole.
constexpr int64_t DirectDigestLimit = 64 * 1024;
constexpr size_t SampleSize = 4096;

// 48 bytes per candidate; the name lives in the list's name blocks and the
// folder in the shared folder list.
struct TCandidate {
    const char* Name;
    int64_t Size;
    int64_t LastWriteTime;
    uint64_t Device;
    uint64_t Inode;
    int32_t Folder;
    uint32_t NameLength;

    std::string_view NameView() const { return {Name, NameLength}; }
    bool KnownFile() const { return Device != 0 || Inode != 0; }
};

unsigned char UpperAscii(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
}

// Names compare as bytes, with only the ASCII letters folded: other bytes are
// not characters of a known encoding.
int CompareFoldedNames(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = UpperAscii(static_cast<unsigned char>(a[i]));
        const unsigned char y = UpperAscii(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

template <typename T> int Compare3(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The candidates, their names and the folders they refer to.
struct TCandidateStore {
    std::mutex FolderLock;
    std::vector<QString> Folders;

    mutable std::mutex EntryLock;
    std::vector<std::unique_ptr<TCandidate[]>> Blocks;
    std::vector<std::unique_ptr<char[]>> NameBlocks;
    size_t NameBlockUsed = NameBlockSize;
    uint32_t Count = 0;

    const TCandidate& operator[](uint32_t i) const { return Blocks[i / CandidatesPerBlock][i % CandidatesPerBlock]; }

    const char* KeepName(const QByteArray& name)
    {
        const size_t size = size_t(name.size());
        if (size > NameBlockSize / 4) { // a block of its own, in front: the last block stays the one filled
            NameBlocks.insert(NameBlocks.begin(), std::make_unique<char[]>(size));
            std::memcpy(NameBlocks.front().get(), name.constData(), size);
            return NameBlocks.front().get();
        }
        if (NameBlockUsed + size > NameBlockSize) {
            NameBlocks.push_back(std::make_unique<char[]>(NameBlockSize));
            NameBlockUsed = 0;
        }
        char* at = NameBlocks.back().get() + NameBlockUsed;
        std::memcpy(at, name.constData(), size);
        NameBlockUsed += size;
        return at;
    }

    // Path order: by folder, then by name.
    bool PathLess(uint32_t a, uint32_t b) const
    {
        const TCandidate& x = (*this)[a];
        const TCandidate& y = (*this)[b];
        if (x.Folder != y.Folder) {
            const int folders = Folders[size_t(x.Folder)].compare(Folders[size_t(y.Folder)]);
            if (folders != 0)
                return folders < 0;
        }
        return x.NameView() < y.NameView();
    }

    TDuplicateEntry Entry(uint32_t i, const QByteArray& md5 = {}) const
    {
        const TCandidate& c = (*this)[i];
        return TDuplicateEntry{Folders[size_t(c.Folder)], QByteArray(c.Name, qsizetype(c.NameLength)), c.Size,
                               c.LastWriteTime, md5};
    }
};

// Reads the candidates of one size and groups those with equal bytes. Each
// file is opened at most twice: once for three small blocks (start, middle,
// end) that split most files of equal size apart, and once more, only while
// it still ties with another, to digest its whole content.
class TContentComparer {
public:
    TContentComparer(const TCandidateStore& store, const std::vector<std::string>& localFolders,
                     bool keepLastAccessTime, const std::function<bool()>& cancelled)
        : FStore(store), FLocalFolders(localFolders), FKeepLastAccessTime(keepLastAccessTime), FCancelled(cancelled)
    {
    }

    // first ... last: candidates of one size, distinct files.
    std::vector<TDuplicateGroup> Groups(const uint32_t* first, const uint32_t* last)
    {
        struct TProbe {
            uint32_t Index;
            size_t Sample = 0;
            QByteArray Md5;
        };
        std::vector<TProbe> probes;
        probes.reserve(size_t(last - first));
        const bool sampled = FStore[*first].Size > DirectDigestLimit;
        for (const uint32_t* i = first; i != last && !FCancelled(); ++i) {
            TProbe probe{*i, 0, {}};
            if (sampled ? Sample(*i, probe.Sample) : Digest(*i, probe.Md5))
                probes.push_back(std::move(probe));
        }
        if (sampled) {
            std::sort(probes.begin(), probes.end(), [](const TProbe& a, const TProbe& b) { return a.Sample < b.Sample; });
            for (size_t i = 0; i < probes.size();) {
                size_t end = i + 1;
                while (end < probes.size() && probes[end].Sample == probes[i].Sample)
                    ++end;
                for (size_t j = i; end - i > 1 && j < end && !FCancelled(); ++j)
                    Digest(probes[j].Index, probes[j].Md5);
                i = end;
            }
        }
        // Files whose digest failed or was never taken form no group.
        std::erase_if(probes, [](const TProbe& p) { return p.Md5.isEmpty(); });
        std::sort(probes.begin(), probes.end(), [this](const TProbe& a, const TProbe& b) {
            return a.Md5 != b.Md5 ? a.Md5 < b.Md5 : FStore.PathLess(a.Index, b.Index);
        });
        std::vector<TDuplicateGroup> groups;
        for (size_t i = 0; i < probes.size();) {
            size_t end = i + 1;
            while (end < probes.size() && probes[end].Md5 == probes[i].Md5)
                ++end;
            if (end - i > 1) {
                TDuplicateGroup group;
                for (size_t j = i; j < end; ++j)
                    group.Members.push_back(FStore.Entry(probes[j].Index, probes[j].Md5));
                group.Name = FromLocalPath(group.Members.front().Name.toStdString());
                group.Size = group.Members.front().Size;
                groups.push_back(std::move(group));
            }
            i = end;
        }
        return groups;
    }

private:
    // Opens the candidate when it is still the file that was found: a regular
    // file of the same size and last write time.
    int Open(uint32_t index, struct stat& st)
    {
        const TCandidate& c = FStore[index];
        const std::string& folder = FLocalFolders[size_t(c.Folder)];
        const std::string name(c.NameView());
        // Non-blocking, so that a FIFO put in the file's place cannot hang the search.
        const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK;
        int fd = FKeepLastAccessTime ? OpenFileInFolder(folder, name, flags | O_NOATIME) : -1;
        if (fd < 0)
            fd = OpenFileInFolder(folder, name, flags);
        if (fd < 0)
            return -1;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != c.Size
            || !SameWriteTime(WriteTimeOf(st), c.LastWriteTime)
            || (c.KnownFile() && (uint64_t(st.st_dev) != c.Device || uint64_t(st.st_ino) != c.Inode))) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    void Close(int fd, const struct stat& before)
    {
        struct stat after;
        if (FKeepLastAccessTime && ::fstat(fd, &after) == 0
            && (after.st_atim.tv_sec != before.st_atim.tv_sec || after.st_atim.tv_nsec != before.st_atim.tv_nsec)) {
            const struct timespec times[2] = {before.st_atim, {0, UTIME_OMIT}};
            ::futimens(fd, times);
        }
        ::close(fd);
    }

    bool Sample(uint32_t index, size_t& sample)
    {
        struct stat st;
        const int fd = Open(index, st);
        if (fd < 0)
            return false;
        const int64_t size = st.st_size;
        const int64_t offsets[3] = {0, (size / 2) & ~int64_t(SampleSize - 1), size - int64_t(SampleSize)};
        char* data = FBuffer.Data();
        bool ok = true;
        for (int i = 0; i < 3 && ok; ++i)
            ok = ReadAt(fd, data + i * SampleSize, SampleSize, offsets[i]);
        Close(fd, st);
        if (ok)
            sample = std::hash<std::string_view>{}(std::string_view(data, 3 * SampleSize));
        return ok;
    }

    bool Digest(uint32_t index, QByteArray& md5)
    {
        struct stat st;
        const int fd = Open(index, st);
        if (fd < 0)
            return false;
        const bool ok = DigestOfFile(fd, st.st_size, FBuffer, md5);
        Close(fd, st);
        if (!ok)
            md5.clear();
        return ok;
    }

    const TCandidateStore& FStore;
    const std::vector<std::string>& FLocalFolders;
    const bool FKeepLastAccessTime;
    const std::function<bool()>& FCancelled;
    TContentBuffer FBuffer;
};

} // namespace

struct TDuplicateFileList::TStore : TCandidateStore {};

TDuplicateFileList::TDuplicateFileList() : F(std::make_unique<TStore>()) {}
TDuplicateFileList::~TDuplicateFileList() = default;

int TDuplicateFileList::AddFolder(const QString& folder)
{
    QString withDelimiter = folder;
    if (!withDelimiter.endsWith(QLatin1Char('/')))
        withDelimiter += QLatin1Char('/');
    std::lock_guard lock(F->FolderLock);
    F->Folders.push_back(std::move(withDelimiter));
    return int(F->Folders.size()) - 1;
}

void TDuplicateFileList::AddCandidate(int folderIndex, const QByteArray& name, int64_t lastWriteTime, int64_t size,
                                      uint64_t device, uint64_t inode)
{
    std::lock_guard lock(F->EntryLock);
    const uint32_t i = F->Count;
    if (i % CandidatesPerBlock == 0)
        F->Blocks.push_back(std::make_unique_for_overwrite<TCandidate[]>(CandidatesPerBlock));
    F->Blocks.back()[i % CandidatesPerBlock] = TCandidate{F->KeepName(name), size, lastWriteTime, device, inode,
                                                          folderIndex, uint32_t(name.size())};
    F->Count = i + 1;
}

void TDuplicateFileList::CancelList()
{
    FCancelled = true;
}

bool TDuplicateFileList::Cancelled() const
{
    return FCancelled;
}

int TDuplicateFileList::Count() const
{
    std::lock_guard lock(F->EntryLock);
    return int(F->Count);
}

std::vector<TDuplicateGroup> TDuplicateFileList::FindDuplicateGroups(TDuplicatesCompareType compareType,
                                                                     bool keepLastAccessTime)
{
    const TStore& store = *F;
    // Hard links to one file (also one file reached twice) count once: the
    // link first in path order stands for it.
    std::vector<uint32_t> files(store.Count);
    for (uint32_t i = 0; i < store.Count; ++i)
        files[i] = i;
    std::sort(files.begin(), files.end(), [&](uint32_t a, uint32_t b) {
        const TCandidate& x = store[a];
        const TCandidate& y = store[b];
        if (x.Device != y.Device)
            return x.Device < y.Device;
        if (x.Inode != y.Inode)
            return x.Inode < y.Inode;
        return store.PathLess(a, b);
    });
    std::erase_if(files, [&, previous = (const TCandidate*)nullptr](uint32_t i) mutable {
        const TCandidate& c = store[i];
        const bool link = previous && c.KnownFile() && c.Device == previous->Device && c.Inode == previous->Inode;
        previous = &c;
        return link;
    });

    std::vector<TDuplicateGroup> groups;
    if (compareType == TDuplicatesCompareType::NameSizeDate) {
        // Sorted by size, folded name and time, a group is a run of equal
        // names whose times lie less than 2 s after the run's earliest: so no
        // two members of a group are 2 s apart or more.
        const auto nameOrder = [&](uint32_t a, uint32_t b) {
            const TCandidate& x = store[a];
            const TCandidate& y = store[b];
            if (int c = Compare3(x.Size, y.Size))
                return c < 0;
            if (int c = CompareFoldedNames(x.NameView(), y.NameView()))
                return c < 0;
            if (int c = Compare3(x.LastWriteTime, y.LastWriteTime))
                return c < 0;
            return store.PathLess(a, b);
        };
        std::sort(files.begin(), files.end(), nameOrder);
        for (size_t i = 0; i < files.size();) {
            const TCandidate& first = store[files[i]];
            size_t end = i + 1;
            while (end < files.size()) {
                const TCandidate& c = store[files[end]];
                if (c.Size != first.Size || CompareFoldedNames(c.NameView(), first.NameView()) != 0
                    || c.LastWriteTime - first.LastWriteTime >= NameModeTimeTolerance)
                    break;
                ++end;
            }
            if (end - i > 1) {
                std::sort(files.begin() + long(i), files.begin() + long(end),
                          [&](uint32_t a, uint32_t b) { return store.PathLess(a, b); });
                TDuplicateGroup group;
                for (size_t j = i; j < end; ++j)
                    group.Members.push_back(store.Entry(files[j]));
                group.Name = FromLocalPath(group.Members.front().Name.toStdString());
                group.Size = first.Size;
                groups.push_back(std::move(group));
            }
            i = end;
        }
        return groups;
    }

    // By content: only sizes shared by two files or more are read, smallest
    // size first.
    std::stable_sort(files.begin(), files.end(), [&](uint32_t a, uint32_t b) { return store[a].Size < store[b].Size; });
    struct TSizeClass {
        size_t Begin;
        size_t End;
    };
    std::vector<TSizeClass> classes;
    for (size_t i = 0; i < files.size();) {
        size_t end = i + 1;
        while (end < files.size() && store[files[end]].Size == store[files[i]].Size)
            ++end;
        if (end - i > 1)
            classes.push_back({i, end});
        i = end;
    }
    std::vector<std::string> localFolders;
    localFolders.reserve(store.Folders.size());
    for (const QString& folder : store.Folders)
        localFolders.push_back(ToLocalPath(folder));

    const std::function<bool()> cancelled = [this] { return FCancelled.load(std::memory_order_relaxed); };
    std::vector<std::vector<TDuplicateGroup>> found(classes.size());
    std::atomic<size_t> next{0};
    const auto work = [&] {
        TContentComparer comparer(store, localFolders, keepLastAccessTime, cancelled);
        for (size_t c; !cancelled() && (c = next.fetch_add(1)) < classes.size();)
            found[c] = comparer.Groups(files.data() + classes[c].Begin, files.data() + classes[c].End);
    };
    work();
    for (auto& sizeGroups : found)
        for (auto& group : sizeGroups)
            groups.push_back(std::move(group));
    return groups;
}

namespace {

enum class TSameContent { Yes, No, Unknown };

TSameContent CompareContent(int a, int b, TContentBuffer& bufferA, TContentBuffer& bufferB)
{
    struct stat sa, sb;
    if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0)
        return TSameContent::Unknown;
    if (sa.st_size != sb.st_size)
        return TSameContent::No;
    for (int64_t offset = 0; offset < sa.st_size; offset += int64_t(ContentBlockSize)) {
        const size_t n = size_t(std::min<int64_t>(int64_t(ContentBlockSize), sa.st_size - offset));
        if (!ReadAt(a, bufferA.Data(), n, offset) || !ReadAt(b, bufferB.Data(), n, offset))
            return TSameContent::Unknown;
        if (std::memcmp(bufferA.Data(), bufferB.Data(), n) != 0)
            return TSameContent::No;
    }
    return TSameContent::Yes;
}

int OpenMember(const TDuplicateEntry& member)
{
    return OpenFileInFolder(ToLocalPath(member.Folder), member.Name.toStdString(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
}

} // namespace

int CompareGroupBytes(TDuplicateGroup& group)
{
    if (group.Members.empty())
        return 0;
    const int first = OpenMember(group.Members.front());
    if (first < 0)
        return 0;
    TContentBuffer bufferA, bufferB;
    int removed = 0;
    for (size_t i = 1; i < group.Members.size();) {
        const int other = OpenMember(group.Members[i]);
        // A member that cannot be opened or read to its end stays.
        const TSameContent same = other < 0 ? TSameContent::Unknown : CompareContent(first, other, bufferA, bufferB);
        if (other >= 0)
            ::close(other);
        if (same == TSameContent::No) {
            group.Members.erase(group.Members.begin() + long(i));
            ++removed;
        } else {
            ++i;
        }
    }
    ::close(first);
    if (group.Members.size() <= 1) {
        removed += int(group.Members.size());
        group.Members.clear();
    }
    return removed;
}

} // namespace kelvane
