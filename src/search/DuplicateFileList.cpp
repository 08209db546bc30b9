#include "search/DuplicateFileList.h"

#include "lib/platform/DirectoryLister.h"
#include "search/FileDigest.h"
#include "search/WriteTime.h"

#include <algorithm>
#include <array>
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
// Files up to this size are sampled whole, in one read; larger ones by three
// small blocks.
constexpr int64_t WholeSampleLimit = 64 * 1024;
constexpr size_t SampleSize = 4096;
// Files read side by side at most, and the block read from each at a time:
// small, so that comparing and digesting find the bytes still in the cache.
constexpr size_t MaxFilesSideBySide = 256;
constexpr size_t SideBySideBlock = 128 * 1024;
// Reading threads for the content comparison by default: comparing and
// digesting keep a core busy each, and two were measured faster than one.
const unsigned DefaultReadingThreads = std::clamp(std::thread::hardware_concurrency(), 1u, 2u);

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

    TDuplicateEntry Entry(uint32_t i) const
    {
        const TCandidate& c = (*this)[i];
        return TDuplicateEntry{Folders[size_t(c.Folder)], QByteArray(c.Name, qsizetype(c.NameLength)), c.Size,
                               c.LastWriteTime};
    }
};

// What is known of one candidate's content.
struct TProbe {
    enum TState : uint8_t { Unread, Sampled, Compared, Unreadable };
    uint32_t Index;
    TState State = Unread;
    size_t Sample = 0; // hash of the whole content, or of its start, middle and end blocks
    // Equal for files of equal content among those of one size and sample:
    // the number of their set when read side by side, or their MD5.
    std::array<unsigned char, 16> Content{};
};

// Reads candidates for the content comparison. First a sample of each: a
// small file whole, a larger one by three small blocks (start, middle, end),
// which split most files of equal size apart. Then the files of one size
// that still tie are read side by side, block by block, and split wherever
// their bytes differ: the sets left at the end hold equal files, proven
// byte by byte, with no digest to compute. A file is only read when it is
// still the one that was found.
class TContentReader {
public:
    TContentReader(const TCandidateStore& store, const std::vector<std::string>& localFolders, bool keepLastAccessTime)
        : FStore(store), FLocalFolders(localFolders), FKeepLastAccessTime(keepLastAccessTime)
    {
    }
    ~TContentReader()
    {
        if (FFolderFd >= 0)
            ::close(FFolderFd);
    }
    TContentReader(const TContentReader&) = delete;
    TContentReader& operator=(const TContentReader&) = delete;

    // Whether the file is still the one found is left to the comparison of
    // tied files: a changed file that ties anyway is caught there.
    void Sample(TProbe& probe)
    {
        struct stat st;
        const int fd = FKeepLastAccessTime ? Open(probe.Index, st) : OpenCandidate(probe.Index);
        if (fd < 0) {
            probe.State = TProbe::Unreadable;
            return;
        }
        const int64_t size = FStore[probe.Index].Size;
        char* data = FBuffer.Data();
        bool ok;
        size_t sampled;
        if (size <= WholeSampleLimit) {
            // One read, one byte longer than the file, also proves its end.
            ok = ::pread(fd, data, size_t(size) + 1, 0) == size;
            sampled = size_t(size);
        } else {
            const int64_t offsets[3] = {0, (size / 2) & ~int64_t(SampleSize - 1), size - int64_t(SampleSize)};
            ok = true;
            for (int i = 0; i < 3 && ok; ++i)
                ok = ReadAt(fd, data + i * SampleSize, SampleSize, offsets[i]);
            sampled = 3 * SampleSize;
        }
        if (FKeepLastAccessTime)
            Close(fd, st);
        else
            ::close(fd);
        if (ok)
            probe.Sample = std::hash<std::string_view>{}(std::string_view(data, sampled));
        probe.State = ok ? TProbe::Sampled : TProbe::Unreadable;
    }

    // Files of one size that tie on their samples.
    void CompareTied(TProbe* const* tied, size_t count)
    {
        if (count > MaxFilesSideBySide) {
            for (size_t i = 0; i < count; ++i)
                Digest(*tied[i]);
            return;
        }
        struct TFile {
            TProbe* Probe;
            int Fd;
            struct stat Stat;
            char* Block;
        };
        const int64_t size = FStore[tied[0]->Index].Size;
        const size_t blockSize = std::min<size_t>(SideBySideBlock, size_t(std::max<int64_t>(size, 1)));
        if (FBlocksSize < count * blockSize) {
            FBlocksSize = count * blockSize;
            FBlocks = std::make_unique_for_overwrite<char[]>(FBlocksSize);
        }
        std::vector<TFile> files;
        for (size_t i = 0; i < count; ++i) {
            TFile file{tied[i], -1, {}, FBlocks.get() + files.size() * blockSize};
            file.Fd = Open(tied[i]->Index, file.Stat);
            if (file.Fd < 0) {
                tied[i]->State = TProbe::Unreadable;
                continue;
            }
            if (size > int64_t(ContentBlockSize))
                ::posix_fadvise(file.Fd, 0, 0, POSIX_FADV_SEQUENTIAL);
            files.push_back(file);
        }
        // Sets of files equal so far.
        using TSet = std::vector<size_t>;
        std::vector<TSet> sets;
        if (files.size() > 1) {
            sets.emplace_back();
            for (size_t i = 0; i < files.size(); ++i)
                sets[0].push_back(i);
        }
        for (int64_t offset = 0; offset < size && !sets.empty(); offset += int64_t(blockSize)) {
            const size_t n = size_t(std::min<int64_t>(int64_t(blockSize), size - offset));
            std::vector<TSet> next;
            for (TSet& set : sets) {
                std::vector<TSet> split;
                for (const size_t f : set) {
                    if (!ReadAt(files[f].Fd, files[f].Block, n, offset)) {
                        files[f].Probe->State = TProbe::Unreadable;
                        continue;
                    }
                    auto same = std::find_if(split.begin(), split.end(), [&](const TSet& s) {
                        return std::memcmp(files[s.front()].Block, files[f].Block, n) == 0;
                    });
                    if (same == split.end()) {
                        split.push_back({f});
                    } else {
                        same->push_back(f);
                    }
                }
                // A file alone is unique: it needs no further reading.
                for (TSet& s : split)
                    if (s.size() > 1)
                        next.push_back(std::move(s));
            }
            sets = std::move(next);
        }
        for (uint32_t k = 0; k < sets.size(); ++k) {
            for (const size_t f : sets[k]) {
                // The file must end where it was found to end.
                char extra;
                if (::pread(files[f].Fd, &extra, 1, size) != 0)
                    continue;
                TProbe& probe = *files[f].Probe;
                probe.Content = {};
                std::memcpy(probe.Content.data(), &k, sizeof k);
                probe.State = TProbe::Compared;
            }
        }
        for (TFile& file : files)
            Close(file.Fd, file.Stat);
    }

private:
    // The whole file's digest on its own, for sets of tied files too large
    // to be read side by side.
    void Digest(TProbe& probe)
    {
        struct stat st;
        const int fd = Open(probe.Index, st);
        if (fd < 0) {
            probe.State = TProbe::Unreadable;
            return;
        }
        TMd5 md5;
        const bool ok = DigestOfFile(fd, st.st_size, FBuffer, md5);
        Close(fd, st);
        const QByteArray digest = md5.Finish();
        if (ok)
            std::memcpy(probe.Content.data(), digest.constData(), probe.Content.size());
        probe.State = ok ? TProbe::Compared : TProbe::Unreadable;
    }

    // Opens the candidate when it is still the file that was found: a regular
    // file of the same size and last write time.
    int Open(uint32_t index, struct stat& st)
    {
        const int fd = OpenCandidate(index);
        if (fd < 0)
            return -1;
        const TCandidate& c = FStore[index];
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != c.Size
            || !SameWriteTime(WriteTimeOf(st), c.LastWriteTime)
            || (c.KnownFile() && (uint64_t(st.st_dev) != c.Device || uint64_t(st.st_ino) != c.Inode))) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    // Opens the file below its folder, which stays open for the next file
    // of the same folder: no path is looked up twice.
    int OpenCandidate(uint32_t index)
    {
        const TCandidate& c = FStore[index];
        if (c.Folder != FFolder) {
            if (FFolderFd >= 0)
                ::close(FFolderFd);
            FFolder = c.Folder;
            FFolderFd = OpenFolder(FLocalFolders[size_t(c.Folder)]);
        }
        if (FFolderFd < 0)
            return -1;
        const std::string name(c.NameView());
        // Non-blocking, so that a FIFO put in the file's place cannot hang the search.
        const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
        int fd = FKeepLastAccessTime ? ::openat(FFolderFd, name.c_str(), flags | O_NOATIME) : -1;
        if (fd < 0)
            fd = ::openat(FFolderFd, name.c_str(), flags);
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

    const TCandidateStore& FStore;
    const std::vector<std::string>& FLocalFolders;
    const bool FKeepLastAccessTime;
    TContentBuffer FBuffer;
    std::unique_ptr<char[]> FBlocks; // the blocks of files read side by side
    size_t FBlocksSize = 0;
    int32_t FFolder = -1;
    int FFolderFd = -1;
};

// Runs work(reader, i) for i in 0 ... count - 1 on a few threads, each with
// its own reader, until done or cancelled.
template <typename TWork>
void ReadInParallel(unsigned threadLimit, size_t count,
                    const std::function<std::unique_ptr<TContentReader>()>& makeReader,
                    const std::atomic<bool>& cancelled, TWork work)
{
    std::atomic<size_t> next{0};
    const auto worker = [&] {
        const auto reader = makeReader();
        for (size_t i; !cancelled.load(std::memory_order_relaxed) && (i = next.fetch_add(1)) < count;)
            work(*reader, i);
    };
    const unsigned threads = unsigned(std::min<size_t>(threadLimit, std::max<size_t>(count / 16, 1)));
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t)
        helpers.emplace_back(worker);
    worker();
    for (std::thread& helper : helpers)
        helper.join();
}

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

void TDuplicateFileList::SetReadingThreads(unsigned threads)
{
    FReadingThreads = threads;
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
    size_t kept = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const TCandidate& c = store[files[i]];
        const TCandidate* previous = kept > 0 ? &store[files[kept - 1]] : nullptr;
        if (!previous || !c.KnownFile() || c.Device != previous->Device || c.Inode != previous->Inode)
            files[kept++] = files[i];
    }
    files.resize(kept);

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

    // By content: only sizes shared by two files or more are read.
    std::stable_sort(files.begin(), files.end(), [&](uint32_t a, uint32_t b) { return store[a].Size < store[b].Size; });
    std::vector<TProbe> probes;
    for (size_t i = 0; i < files.size();) {
        size_t end = i + 1;
        while (end < files.size() && store[files[end]].Size == store[files[i]].Size)
            ++end;
        for (size_t j = i; end - i > 1 && j < end; ++j)
            probes.push_back(TProbe{files[j]});
        i = end;
    }
    files = {};
    std::vector<std::string> localFolders;
    localFolders.reserve(store.Folders.size());
    for (const QString& folder : store.Folders)
        localFolders.push_back(ToLocalPath(folder));
    const std::function<std::unique_ptr<TContentReader>()> makeReader = [&] {
        return std::make_unique<TContentReader>(store, localFolders, keepLastAccessTime);
    };

    // Samples folder by folder.
    std::vector<uint32_t> byFolder(probes.size());
    for (uint32_t i = 0; i < byFolder.size(); ++i)
        byFolder[i] = i;
    std::sort(byFolder.begin(), byFolder.end(), [&](uint32_t a, uint32_t b) {
        return store[probes[a].Index].Folder < store[probes[b].Index].Folder;
    });
    const unsigned threads = FReadingThreads ? FReadingThreads : DefaultReadingThreads;
    ReadInParallel(threads, byFolder.size(), makeReader, FCancelled,
                   [&](TContentReader& reader, size_t i) { reader.Sample(probes[byFolder[i]]); });
    byFolder = {};
    // Files of one size that share their sample are compared whole.
    std::vector<std::vector<TProbe*>> tied;
    for (size_t i = 0; i < probes.size();) {
        size_t end = i + 1;
        while (end < probes.size() && store[probes[end].Index].Size == store[probes[i].Index].Size)
            ++end;
        std::sort(probes.begin() + long(i), probes.begin() + long(end), [](const TProbe& a, const TProbe& b) {
            return a.State != b.State ? a.State < b.State : a.Sample < b.Sample;
        });
        for (size_t j = i; j < end;) {
            size_t tieEnd = j + 1;
            while (tieEnd < end && probes[tieEnd].State == probes[j].State && probes[tieEnd].Sample == probes[j].Sample)
                ++tieEnd;
            if (probes[j].State == TProbe::Sampled && tieEnd - j > 1) {
                tied.emplace_back();
                for (size_t k = j; k < tieEnd; ++k)
                    tied.back().push_back(&probes[k]);
            }
            j = tieEnd;
        }
        i = end;
    }
    ReadInParallel(threads, tied.size(), makeReader, FCancelled,
                   [&](TContentReader& reader, size_t i) { reader.CompareTied(tied[i].data(), tied[i].size()); });

    // Files that could not be compared to their end form no group. Equal
    // size, sample and content make a group.
    std::erase_if(probes, [](const TProbe& p) { return p.State != TProbe::Compared; });
    const auto sameContent = [&](const TProbe& a, const TProbe& b) {
        return store[a.Index].Size == store[b.Index].Size && a.Sample == b.Sample && a.Content == b.Content;
    };
    std::sort(probes.begin(), probes.end(), [&](const TProbe& a, const TProbe& b) {
        const TCandidate& x = store[a.Index];
        const TCandidate& y = store[b.Index];
        if (x.Size != y.Size)
            return x.Size < y.Size;
        if (a.Sample != b.Sample)
            return a.Sample < b.Sample;
        return a.Content != b.Content ? a.Content < b.Content : store.PathLess(a.Index, b.Index);
    });
    for (size_t i = 0; i < probes.size();) {
        size_t end = i + 1;
        while (end < probes.size() && sameContent(probes[end], probes[i]))
            ++end;
        if (end - i > 1) {
            TDuplicateGroup group;
            for (size_t j = i; j < end; ++j)
                group.Members.push_back(store.Entry(probes[j].Index));
            group.Name = FromLocalPath(group.Members.front().Name.toStdString());
            group.Size = group.Members.front().Size;
            groups.push_back(std::move(group));
        }
        i = end;
    }
    // Groups of one size in the path order of their first members.
    std::stable_sort(groups.begin(), groups.end(), [&](const TDuplicateGroup& a, const TDuplicateGroup& b) {
        if (a.Size != b.Size)
            return a.Size < b.Size;
        const TDuplicateEntry& x = a.Members.front();
        const TDuplicateEntry& y = b.Members.front();
        return x.Folder != y.Folder ? x.Folder < y.Folder : x.Name < y.Name;
    });
    return groups;
}

namespace {

enum class TSameContent { Yes, No, Unknown };

TSameContent CompareContent(int a, int b, TContentBuffer& bufferA, TContentBuffer& bufferB)
{
    struct stat sa, sb;
    if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0 || !S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode))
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
