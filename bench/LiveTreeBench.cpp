// What automatic updates cost on a scanned tree of 20,000 folders (one
// small file each): the time to watch every folder and the memory the
// program takes for it, then 10,000 files changed in ten bursts of 1,000 and
// the time until the tree's totals equal a fresh scan's. Prints
// milliseconds and kilobytes. The system's own memory per watch (about a
// kilobyte of kernel memory) is not counted.
#include "scan/ChangeWatcher.h"
#include "scan/FolderData.h"
#include "scan/Root.h"
#include "scan/Roots.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvane;

namespace {

// Groups × FoldersPerGroup gives the 20,000 folders, each holding one file named "file"; Bursts ×
// FilesPerBurst gives the 10,000 writes.
constexpr int Groups = 200;
constexpr int FoldersPerGroup = 100; // 20,000 folders
constexpr int Bursts = 10;
constexpr int FilesPerBurst = 1000;

// Maps a flat folder number to its file: folder 1234 becomes root/g12/f34/file, so the numbers 0
// to 19,999 name every folder exactly once.
std::string FilePath(const std::string& root, int folder)
{
    return root + "/g" + std::to_string(folder / FoldersPerGroup) + "/f" + std::to_string(folder % FoldersPerGroup) + "/file";
}

// O_TRUNC makes a rewrite replace the old content, so the file's size becomes exactly bytes; a
// file that cannot be opened is skipped without a message.
void WriteFile(const std::string& path, size_t bytes)
{
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0)
        return;
    const std::string data(bytes, 'x');
    if (::write(fd, data.data(), data.size()) < 0)
        std::perror("write");
    ::close(fd);
}

// VmRSS in /proc/self/status is given in kilobytes; std::stol skips the spaces after "VmRSS:" and
// stops at " kB". Returns -1 when the line is not found.
long ResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// The scan reports its end through the event loop, so events are pumped in 5 ms slices until
// ScanEnded arrives. When ScanPath starts nothing, the wait is skipped and nullptr is returned.
TRoot* ScanToEnd(TRoots& roots, const std::string& path)
{
    bool ended = false;
    QObject::connect(&roots, &TRoots::ScanEnded, [&] { ended = true; });
    const auto scanned = roots.ScanPath(QString::fromStdString(path), TScanSettings());
    while (!scanned.empty() && !ended)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return scanned.empty() ? nullptr : scanned.front();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const std::string root = QFile::encodeName(dir.path()).toStdString() + "/tree";
    ::mkdir(root.c_str(), 0755);
    for (int g = 0; g < Groups; ++g) {
        ::mkdir((root + "/g" + std::to_string(g)).c_str(), 0755);
        for (int f = 0; f < FoldersPerGroup; ++f) {
            ::mkdir((root + "/g" + std::to_string(g) + "/f" + std::to_string(f)).c_str(), 0755);
            WriteFile(FilePath(root, g * FoldersPerGroup + f), 100);
        }
    }
    TRoots roots;
    TRoot* scanned = ScanToEnd(roots, root);
    if (!scanned)
        return 1;

    // Memory is sampled just before and just after switching updates on, so the difference is what
    // the watches cost this process.
    const long before = ResidentKilobytes();
    QElapsedTimer timer;
    timer.start();
    scanned->SetAutomaticUpdates(true);
    const qint64 watchMs = timer.elapsed();
    // AutomaticUpdates is read back, so the line shows whether switching on actually took effect.
    std::printf("watch %d folders: %lld ms, %ld KB more memory (automatic updates %s)\n", roots.Watcher().WatchCount(),
                static_cast<long long>(watchMs), ResidentKilobytes() - before, scanned->AutomaticUpdates ? "on" : "off");

    timer.restart();
    for (int burst = 0; burst < Bursts; ++burst) {
        // (burst × 1000 + i) × 2 mod 20,000 touches only even-numbered folders: burst 0 writes
        // folders 0 to 1,998 and burst 9 writes 18,000 to 19,998, so 10,000 different files each
        // get a new size of 5000 + i bytes.
        for (int i = 0; i < FilesPerBurst; ++i)
            WriteFile(FilePath(root, (burst * FilesPerBurst + i) * 2 % (Groups * FoldersPerGroup)), 5000 + size_t(i));
        // One event pass between bursts lets the watcher take in changes while later bursts are
        // still being written.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // Waits until no change is pending and no rescan runs, capped at 120 s; if updates have been
    // switched off, the wait ends at once.
    while (scanned->AutomaticUpdates && (roots.Watcher().HasPendingChanges() || scanned->IsScanning()) && timer.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 settledMs = timer.elapsed();
    // A separate TRoots scans the same tree from scratch, and its totals are the reference the
    // watched tree must reach.
    TRoots freshRoots;
    const TSizeData wanted = ScanToEnd(freshRoots, root)->RootFolder->SizeData();
    const TSizeData got = scanned->RootFolder->SizeData();
    // All four totals must match; any difference gives exit code 1.
    const bool same = got.Size == wanted.Size && got.Allocated == wanted.Allocated && got.Files == wanted.Files && got.Folders == wanted.Folders;
    std::printf("%d files changed in %d bursts: settled %lld ms after the first change; totals %s a fresh scan's\n",
                Bursts * FilesPerBurst, Bursts, static_cast<long long>(settledMs), same ? "equal" : "DIFFER FROM");
    return same ? 0 : 1;
}
