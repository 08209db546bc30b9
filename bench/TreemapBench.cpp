// How long the treemap page takes for a branch of 200,000 files, offscreen,
// in a 1600 × 1000 picture: the squarified layout of every file and its
// cushions (the limit: under 300 ms), and the whole layout job as the page
// runs it, files read from the disk (warm cache) included. Files are sparse:
// the tree costs no disk space. Prints milliseconds, the best of five runs.
// With a path, it also times the whole job and the window thread's part of
// it on that real tree.
#include "app/GlobalOptions.h"
#include "lib/platform/DirectoryLister.h"
#include "scan/FolderData.h"
#include "scan/Root.h"
#include "scan/Roots.h"
#include "views/FolderTreemap.h"
#include "views/TreemapCushions.h"
#include "views/TreemapLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace kelvane;

namespace {

constexpr int Groups = 20;
constexpr int FoldersPerGroup = 20;
constexpr int FilesPerFolder = 500;
const QSize Picture(1600, 1000);

// Sizes from a few bytes to a few megabytes, by a fixed rule.
void MakeTree(const QString& root)
{
    for (int g = 0; g < Groups; ++g)
        for (int f = 0; f < FoldersPerGroup; ++f) {
            const QString folder = QString("%1/group%2/folder%3").arg(root).arg(g).arg(f);
            QDir().mkpath(folder);
            const std::string base = QFile::encodeName(folder).toStdString() + "/file";
            for (int i = 0; i < FilesPerFolder; ++i) {
                static const char* const extensions[] = {".txt", ".png", ".so", ".gz", ".h", ".html", ".mo", ".py"};
                const std::string name = base + std::to_string(i) + extensions[(i + f) % 8];
                const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY, 0644);
                if (fd < 0)
                    continue;
                const off_t size = off_t(1 + ((i * 7919 + f * 104729 + g * 1299709) % 3000000) / (1 + i % 17));
                if (::ftruncate(fd, size) != 0)
                    std::perror("ftruncate");
                ::close(fd);
            }
        }
}

// The processor time of the calling thread, in milliseconds: other
// programs on a busy machine do not stretch it.
double ThreadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct TTimes {
    double Wall = 1e300;
    double Processor = 1e300;
};

template <typename TRun>
TTimes BestOfFive(TRun run)
{
    TTimes best;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer clock;
        clock.start();
        const double work = ThreadMilliseconds();
        run();
        best.Processor = std::min(best.Processor, ThreadMilliseconds() - work);
        best.Wall = std::min(best.Wall, double(clock.nsecsElapsed()) / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir tree;
    std::printf("making %d files ...\n", Groups * FoldersPerGroup * FilesPerFolder);
    MakeTree(tree.path());

    TGlobalOptions options;
    SetGlobalOptions(&options);
    TRoots roots;
    QEventLoop scanned;
    QObject::connect(&roots, &TRoots::ScanEnded, &scanned, &QEventLoop::quit);
    roots.ScanPath(tree.path(), options.ScanSettings());
    scanned.exec();
    TRoot& root = *roots.Items().front();
    TFolderData& top = *root.RootFolder;

    // The whole job, as the page runs it.
    size_t files = 0;
    const TTimes job = BestOfFive([&] {
        TFolderListing::TGuard guard;
        guard.Root = &root;
        const auto map = TFolderTreemap::Build(TFolderTreemap::Snapshot(top, viewtypes::vt_size, Picture), guard);
        files = size_t(std::count_if(map->Layout().Items().begin(), map->Layout().Items().end(),
                                     [](const TTreemapLayout::TItem& item) { return item.Data <= -2; }));
    });

    // The part on the window's thread: the copy of the tree.
    const TTimes snapshot = BestOfFive([&] { TFolderTreemap::Snapshot(top, viewtypes::vt_size, Picture); });

    // Layout and cushions alone, the files' sizes in memory.
    std::vector<std::vector<double>> sizes;
    std::vector<double> folderSizes;
    TFolderListing::TGuard guard;
    guard.Root = &root;
    VisitBranch(&top, [&](TFolderData* node) {
        if (node->IsFolder() && node->Children().empty()) {
            sizes.emplace_back();
            TFolderListing::ReadFiles(guard, node->GetFullPathBytes(), {}, {},
                                      [&](const TFindRecord& record, const TSizeData&) { sizes.back().push_back(double(record.Size)); });
            folderSizes.push_back(0);
            for (double s : sizes.back())
                folderSizes.back() += s;
        }
        return true;
    });
    double total = 0;
    for (double s : folderSizes)
        total += s;
    const int folders = int(folderSizes.size());
    size_t laidOut = 0;
    TTreemapLayout layout;
    const TTimes laying = BestOfFive([&] {
        // Data: the top is -1, folders 0 and up, files below -1.
        layout.Build({total, -1}, TTreemapRect{0, 0, double(Picture.width()), double(Picture.height())}, TFolderTreemap::MinimumSide,
                     [&](const TTreemapLayout::TItem& item, std::vector<TTreemapLayout::TChild>& children) {
                         if (item.Data == -1)
                             for (int f = 0; f < folders; ++f)
                                 children.push_back({folderSizes[size_t(f)], f});
                         else if (item.Data >= 0)
                             for (double s : sizes[size_t(item.Data)])
                                 children.push_back({s, -2});
                         return true;
                     });
        laidOut = layout.Items().size() - 1 - size_t(folders);
    });
    std::vector<QRgb> colours(layout.Items().size());
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = qRgb(int(i * 37 % 256), int(i * 91 % 256), int(i * 53 % 256));
    const TTimes drawing = BestOfFive([&] {
        QImage image(Picture, QImage::Format_RGB32);
        DrawTreemapCushions(layout, colours, image);
    });
    const double drawn = laying.Wall + drawing.Wall;
    const double worked = laying.Processor + drawing.Processor;

    std::printf("%zu files laid out and drawn in %.1f ms (processor %.1f ms; limit 300 ms): layout %.1f ms, cushions %.1f ms "
                "(processor %.1f and %.1f ms)\n"
                "the page's whole job, %zu files read from the disk, laid out and drawn: %.1f ms (processor %.1f ms), "
                "of it on the window's thread: %.1f ms\n",
                laidOut, drawn, worked, laying.Wall, drawing.Wall, laying.Processor, drawing.Processor, files, job.Wall, job.Processor, snapshot.Wall);
    if (argc > 1) {
        roots.ScanPath(QString::fromLocal8Bit(argv[1]), options.ScanSettings());
        scanned.exec();
        TRoot& real = *roots.Items().back();
        size_t folders = 0;
        VisitBranch(real.RootFolder.get(), [&folders](const TFolderData* node) { return node->IsFolder() && ++folders; });
        const TTimes copied = BestOfFive([&] { TFolderTreemap::Snapshot(*real.RootFolder, viewtypes::vt_size, Picture); });
        const TTimes whole = BestOfFive([&] {
            TFolderListing::TGuard guard;
            guard.Root = &real;
            TFolderTreemap::Build(TFolderTreemap::Snapshot(*real.RootFolder, viewtypes::vt_size, Picture), guard);
        });
        std::printf("%s (%zu folders): the whole job %.1f ms, of it on the window's thread %.1f ms\n", argv[1], folders, whole.Wall,
                    copied.Wall);
    }
    roots.Clear();
    SetGlobalOptions(nullptr);
    return worked < 300 ? 0 : 1;
}
