#include "lib/ApplicationInfo.h"
#include "CommandLine.h"
#include "lib/EventLog.h"
#include "GlobalOptions.h"
#include "ProgramMain.h"
#include "lib/platform/LocalPath.h"
#include "lib/platform/Processor.h"
#include "lib/platform/ProgramModule.h"

#include <QCoreApplication>
#include <string>
#include <cstdio>

using namespace kelvane;

namespace {

bool IsAnyOf(const QString& argument, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (argument.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Charts, printing and the clipboard need the graphics system even without a window.
bool NeedsGraphics(const QStringList& arguments)
{
    for (const QString& a : arguments)
        if (IsAnyOf(a, {"/PIECHART", "/CHART", "/BARCHART", "/PRINT", "/PRINT1", "/FILELIST", "-PIECHART", "-CHART",
                        "-BARCHART", "-PRINT", "-PRINT1", "-FILELIST", "--PIECHART", "--CHART", "--BARCHART", "--PRINT",
                        "--PRINT1", "--FILELIST"}))
            return true;
    return false;
}

bool HasDisplay()
{
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

// Qt warns about a missing XDG_RUNTIME_DIR, which cron and SSH sessions
// usually lack; the warning says nothing a user can act on.
void FilterQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR")))
        return;
    qt_message_output(type, context, message);
}

// The window half lives beside the program; loading it costs the graphics
// libraries, which windowless scans never need.
int RunWindowModule(int argc, char** argv, const QStringList& arguments)
{
    using TWindowMain = int (*)(int, char**, const QStringList*);
    std::string why;
    auto start = reinterpret_cast<TWindowMain>(ProgramModuleFunction("libkelvane_window.so", "KelvaneWindowMain", &why));
    if (!start) {
        std::fprintf(stderr, "dromlet: cannot load the window module: %s\n", why.c_str());
        return 1;
    }
    return start(argc, argv, &arguments);
}

} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(FromLocalPath(argv[i])); // paths are bytes: any name survives

    for (const QString& a : arguments) {
        if (IsAnyOf(a, {"--help", "-help", "/help", "-h", "/?"})) {
            std::fputs(CommandLineHelp().toLocal8Bit().constData(), stdout);
            return 0;
        }
        if (IsAnyOf(a, {"--version", "-version", "/version"})) {
            std::printf("dromlet (%s) %s\n", ApplicationTitle().toUtf8().constData(), ProgramVersion().toUtf8().constData());
            return 0;
        }
    }

    // Runs from cron or over SSH have no display: nobody could see a window,
    // so they run exactly as with /NOGUI, and draw offscreen.
    if (!HasDisplay() && !HasNoGuiSwitch(arguments))
        arguments.append(QStringLiteral("/NOGUI"));
    const bool noGuiSwitch = HasNoGuiSwitch(arguments);
    if (noGuiSwitch)
        qputenv("QT_QPA_PLATFORM", "offscreen");

    TuneAllocatorForScanning();
    qInstallMessageHandler(FilterQtMessages);
    const bool search = HasSearchSwitch(arguments);
    // A windowless run that draws nothing needs no graphics system at all.
    if (search ? !noGuiSwitch && WantsSearchWindow(arguments) : !noGuiSwitch || NeedsGraphics(arguments))
        return RunWindowModule(argc, argv, arguments);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(ApplicationTitle());
    QCoreApplication::setOrganizationName(OrganizationName());
    QCoreApplication::setApplicationVersion(ProgramVersion());
    return RunProgram(arguments, {});
}
