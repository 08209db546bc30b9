// Duplicate detection on a real tree, the way the search feeds it: a walk
// adds every regular file of at least the minimum size as a candidate, then
// the groups are found. Prints the groups (one path a line, a blank line
// after each group) for comparison with other tools.
//
//   duplicates_bench [--min-size N] [--names] [--threads N] [--quiet] FOLDER
//   duplicates_bench --synthetic N   (memory: N made-up candidates, no files)
#include "lib/platform/DirectoryLister.h"
#include "search/DuplicateFileList.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <string>
#include <vector>

using namespace kelvane;

namespace {

void AddTree(TDuplicateFileList& list, const std::string& root, int64_t minSize)
{
    std::vector<std::string> folders{root};
    TDirectoryLister lister;
    while (!folders.empty()) {
        const std::string folder = std::move(folders.back());
        folders.pop_back();
        if (lister.Open(folder) != 0)
            continue;
        int index = -1;
        TFindRecord record;
        while (lister.Next(record)) {
            const std::string path = folder + (folder.ends_with('/') ? "" : "/") + std::string(record.Name);
            if (record.IsDirectory()) {
                if (!record.IsReparsePoint())
                    folders.push_back(path);
                continue;
            }
            if ((record.Mode & S_IFMT) != S_IFREG || record.Size < minSize)
                continue;
            if (index < 0)
                index = list.AddFolder(FromLocalPath(folder));
            const int64_t writeTime = (int64_t(record.LastWriteTime) - int64_t(FileTimeUnixEpoch)) * 100;
            list.AddCandidate(index, QByteArray(record.Name.data(), qsizetype(record.Name.size())), writeTime,
                              record.Size, record.Device, record.Inode);
        }
    }
}

// Candidates as a large search would add them: 100 files a folder, names of
// about 20 bytes, many sizes shared.
void AddSynthetic(TDuplicateFileList& list, long count)
{
    int folder = -1;
    for (long i = 0; i < count; ++i) {
        if (i % 100 == 0)
            folder = list.AddFolder(QStringLiteral("/data/projects/folder-%1").arg(i / 100));
        const QByteArray name = "document-" + QByteArray::number(qlonglong(i)) + ".txt";
        list.AddCandidate(folder, name, 1600000000LL * 1000000000LL + i, 10240 + i % 50000, 2049, uint64_t(i + 1));
    }
}

} // namespace

int main(int argc, char** argv)
{
    int64_t minSize = 1;
    bool names = false;
    bool quiet = false;
    long synthetic = -1;
    unsigned threads = 0;
    std::string root;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--min-size") && i + 1 < argc)
            minSize = std::atoll(argv[++i]);
        else if (!std::strcmp(argv[i], "--names"))
            names = true;
        else if (!std::strcmp(argv[i], "--threads") && i + 1 < argc)
            threads = unsigned(std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--quiet"))
            quiet = true;
        else if (!std::strcmp(argv[i], "--synthetic") && i + 1 < argc)
            synthetic = std::atol(argv[++i]);
        else
            root = argv[i];
    }
    if (root.empty() && synthetic < 0) {
        std::fprintf(stderr, "usage: duplicates_bench [--min-size N] [--names] [--threads N] [--quiet] FOLDER | --synthetic N\n");
        return 2;
    }
    TDuplicateFileList list;
    if (synthetic >= 0) {
        AddSynthetic(list, synthetic);
        const auto groups = list.FindDuplicateGroups(TDuplicatesCompareType::NameSizeDate, false);
        std::printf("%d candidates, %zu groups\n", list.Count(), groups.size());
        return 0;
    }
    list.SetReadingThreads(threads);
    AddTree(list, root, minSize);
    const auto groups =
        list.FindDuplicateGroups(names ? TDuplicatesCompareType::NameSizeDate : TDuplicatesCompareType::Content, false);
    if (quiet)
        return 0;
    std::string out;
    for (const TDuplicateGroup& group : groups) {
        for (const TDuplicateEntry& member : group.Members)
            out += ToLocalPath(member.Folder) + member.Name.toStdString() + "\n";
        out += "\n";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
