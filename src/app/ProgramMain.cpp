#include "ProgramMain.h"

#include "lib/EventLog.h"
#include "GlobalOptions.h"
#include "SearchRun.h"
#include "scan/Roots.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

namespace kelvane {

namespace {

// The file search process: without its window the whole search runs
// unattended and ends by itself.
int RunSearch(TGlobalOptions& options, const QStringList& arguments)
{
    options.SetSearchProcess(true);
    TSearchRun run(options, arguments);
    QObject::connect(&run, &TSearchRun::QuitRequested, QCoreApplication::instance(), &QCoreApplication::quit);
    run.Execute();
    const int status = QCoreApplication::exec();
    SetGlobalOptions(nullptr);
    return std::max(status, run.ExitStatus());
}

int RunSearchWindow(TGlobalOptions& options, const QStringList& arguments, const TWindowHooks& hooks)
{
    options.SetSearchProcess(true);
    std::unique_ptr<QObject> window = hooks.ShowSearchWindow(options, arguments);
    const int status = QCoreApplication::exec();
    window.reset();
    SetGlobalOptions(nullptr);
    return status;
}

} // namespace

bool WantsSearchWindow(const QStringList& arguments)
{
    const TSearchCommandLine line = InterpretSearchCommandLine(arguments, [](const QString& p) {
        const QFileInfo info(p);
        return info.exists() || info.isSymLink();
    });
    return line.Errors.isEmpty() && !line.NoWindow && line.ResultsFile.isEmpty() && line.MoveTarget.isEmpty()
        && line.Mode != TSearchCommandLine::Internet;
}

int RunProgram(const QStringList& arguments, const TWindowHooks& hooks)
{
    TGlobalOptions options(arguments);
    SetGlobalOptions(&options);
    for (const QString& error : options.TakeLoadErrors())
        WriteEventLog(EEventType::Warning, error);

    if (HasSearchSwitch(arguments)) {
        if (hooks.ShowSearchWindow && !options.NoWindow() && WantsSearchWindow(arguments))
            return RunSearchWindow(options, arguments, hooks);
        return RunSearch(options, arguments);
    }

    TRoots roots;
    TProgramRun run(options, arguments, &roots);
    // A windowless run works on the same roots and exports without a window.
    std::unique_ptr<QObject> window;
    if (!run.NoWindow() && hooks.ShowWindow)
        window = hooks.ShowWindow(options, run, roots);
    QObject::connect(&run, &TProgramRun::QuitRequested, QCoreApplication::instance(), [&window] {
        if (window)
            QMetaObject::invokeMethod(window.get(), "close");
        QCoreApplication::quit();
    });
    if (!window)
        run.Execute(hooks.Actions ? hooks.Actions() : TRunActions{});
    const int status = QCoreApplication::exec();
    const int exitStatus = std::max(status, run.ExitStatus());
    if (!window) {
        // A windowless run has written everything it writes and saves no
        // settings: freeing a tree of millions of nodes one by one would only
        // delay the end.
        std::fflush(nullptr);
        std::_Exit(exitStatus);
    }
    window.reset();
    roots.Closing = true;
    roots.Clear();
    SetMessageSink({});
    SetGlobalOptions(nullptr);
    return exitStatus;
}

} // namespace kelvane
