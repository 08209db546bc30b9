// The window half of dromlet, loaded only by runs that show a window or draw
// (charts, the clipboard): windowless scans start without the graphics
// libraries.
#include "lib/ApplicationInfo.h"
#include "lib/EventLog.h"
#include "app/ProgramMain.h"
#include "views/GraphicsRunActions.h"
#include "views/MainForm.h"
#include "views/PlainText.h"
#include "views/SearchForm.h"

#include <QApplication>
#include <QMessageBox>

using namespace kelvane;

extern "C" __attribute__((visibility("default"))) int KelvaneWindowMain(int argc, char** argv, const QStringList* arguments)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(ApplicationTitle());
    QCoreApplication::setOrganizationName(OrganizationName());
    QCoreApplication::setApplicationVersion(ProgramVersion());

    TWindowHooks hooks;
    hooks.Actions = GraphicsRunActions;
    hooks.ShowWindow = [](TGlobalOptions& options, TProgramRun& run, TRoots& roots) {
        auto form = std::make_unique<TMainForm>(options, run, &roots);
        TMainForm* shown = form.get();
        SetMessageSink([shown, &run](EEventType type, const QString& text) {
            if (!shown->isVisible() || run.Unattended())
                return WriteEventLog(type, text);
            // Messages name files and folders: shown as plain text.
            ShowPlainMessage(shown, type == EEventType::Error ? QMessageBox::Critical : QMessageBox::Information, ApplicationTitle(), text);
        });
        form->show();
        form->ProcessCommandLine();
        return std::unique_ptr<QObject>(std::move(form));
    };
    hooks.ShowSearchWindow = [](TGlobalOptions& options, const QStringList& searchArguments) {
        auto form = std::make_unique<TSearchForm>(options, searchArguments);
        form->show();
        return std::unique_ptr<QObject>(std::move(form));
    };
    return RunProgram(*arguments, hooks);
}
