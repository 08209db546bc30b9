// How long the window stalls when the details list shows a folder of
// 100,000 files, offscreen: a 10 ms timer measures the gaps of the event
// loop from the choice until the list is filled. Prints milliseconds; the
// longest gap must stay under 50 ms. Beside each gap it prints the processor
// time the window's thread spent in it, which other programs on a busy
// machine do not stretch.
#include "app/GlobalOptions.h"
#include "app/ProgramRun.h"
#include "scan/FolderData.h"
#include "scan/Root.h"
#include "scan/Roots.h"
#include "views/DetailsModel.h"
#include "views/MainForm.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <unistd.h>

using namespace kelvane;

namespace {

void MakeFiles(const QString& folder, int count)
{
    QDir().mkpath(folder);
    const std::string base = QFile::encodeName(folder).toStdString() + "/file";
    for (int i = 0; i < count; ++i) {
        const int fd = ::open((base + std::to_string(i) + ".dat").c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0) {
            if (::write(fd, "x", size_t(i % 2)) < 0)
                std::perror("write");
            ::close(fd);
        }
    }
}

// The processor time of the calling thread.
double ThreadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

TFolderData* ChildNamed(TFolderData& parent, const QString& name)
{
    for (TFolderData* child : parent.Children())
        if (child->NameText() == name)
            return child;
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    QApplication app(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir tree;
    MakeFiles(tree.filePath("many"), files);
    MakeFiles(tree.filePath("few"), 3);

    TGlobalOptions options;
    SetGlobalOptions(&options);
    TRoots roots;
    {
        TProgramRun run(options, {});
        TMainForm form(options, run, &roots);
        form.resize(1100, 720);
        form.show();
        QEventLoop scanned;
        QObject::connect(&roots, &TRoots::ScanEnded, &scanned, &QEventLoop::quit);
        form.ScanPath(tree.path());
        scanned.exec();
        TFolderData& top = *roots.Items().front()->RootFolder;
        TFolderData* many = ChildNamed(top, QStringLiteral("many"));
        TFolderData* few = ChildNamed(top, QStringLiteral("few"));
        if (!many || !few) {
            std::fprintf(stderr, "the scan did not find the folders\n");
            return 1;
        }
        form.SetCurrentFolder(few);
        app.processEvents();

        // The choice is made from inside the event loop, as a click would.
        QElapsedTimer clock;
        qint64 chosenAt = -1;
        qint64 filledAt = -1;
        qint64 lastTick = 0;
        qint64 longestGap = 0;
        double lastWork = ThreadMilliseconds();
        double longestGapWork = 0;
        QEventLoop measuring;
        QTimer ticks;
        ticks.setInterval(10);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            const double work = ThreadMilliseconds();
            if (now - lastTick > longestGap) {
                longestGap = now - lastTick;
                longestGapWork = work - lastWork;
            }
            lastTick = now;
            lastWork = work;
            if (filledAt < 0 && chosenAt >= 0 && form.DetailsModel()->rowCount() == files)
                filledAt = now;
            if (filledAt >= 0 && now - filledAt > 200)
                measuring.quit();
            if (now > 120000)
                measuring.quit();
        });
        QTimer::singleShot(100, [&] {
            chosenAt = clock.elapsed();
            form.SetCurrentFolder(many);
        });
        clock.start();
        ticks.start();
        measuring.exec();
        std::printf("details list of %d files filled after %lld ms; longest event-loop gap %lld ms (limit 50 ms), "
                    "the window's thread working %.1f ms of it\n",
                    files, filledAt < 0 ? -1LL : filledAt - chosenAt, longestGap, longestGapWork);
        roots.Clear();
        SetGlobalOptions(nullptr);
        return filledAt >= 0 && longestGap < 50 ? 0 : 1;
    }
}
