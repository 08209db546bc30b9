#include "app/GlobalOptions.h"
#include "app/ProgramRun.h"
#include "scan/Roots.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kelvane;

namespace {

// /CONTEXT without a folder: a window asks for one and scans it; nothing
// chosen ends the program; without a window it is a command-line error.
TEST(ProgramRun, ContextWithoutAFolderAsksForOne)
{
    QTemporaryDir folder;
    const struct {
        QStringList Arguments;
        QString Answer;
        size_t Roots;
        bool Quits;
        int Status;
    } cases[] = {
        {{"/CONTEXT"}, folder.path(), 1, false, 0},
        {{"/CONTEXT"}, QString(), 0, true, 0},
        {{"/NOGUI", "/CONTEXT"}, folder.path(), 0, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments.join(' ').toStdString() + " answered \"" + c.Answer.toStdString() + "\"");
        TGlobalOptions options;
        TRoots roots;
        TProgramRun run(options, c.Arguments, &roots);
        bool quits = false;
        QObject::connect(&run, &TProgramRun::QuitRequested, [&quits] { quits = true; });
        bool asked = false;
        TRunActions actions;
        actions.AskForFolder = [&] {
            asked = true;
            return c.Answer;
        };
        run.Execute(actions);
        EXPECT_EQ(asked, c.Status == 0);
        EXPECT_EQ(roots.Items().size(), c.Roots);
        QCoreApplication::processEvents(); // the end is sent as a queued call
        EXPECT_EQ(quits, c.Quits);
        EXPECT_EQ(run.ExitStatus(), c.Status);
        for (const auto& root : roots.Items())
            root->Stop();
    }
}

// Without a path to scan, the start-up choice decides what is scanned: the
// listed (or last) paths, the last entry first; a path or /CONTEXT folder
// given on the command line wins.
TEST(ProgramRun, StartupChoiceScansWithoutPaths)
{
    QTemporaryDir home;
    const QString a = home.filePath("a"), b = home.filePath("b"), c = home.filePath("c");
    for (const QString& p : {a, b, c})
        ASSERT_TRUE(QDir().mkpath(p));
    const struct {
        TGlobalOptions::TStartupBehaviour Behaviour;
        QStringList Arguments;
        QStringList Expected;
    } cases[] = {
        {TGlobalOptions::sbNothing, {}, {}},
        {TGlobalOptions::sbSpecifiedPaths, {}, {b, a}},
        {TGlobalOptions::sbLastPaths, {}, {b, a}},
        {TGlobalOptions::sbSpecifiedPaths, {c}, {c}},
        {TGlobalOptions::sbSpecifiedPaths, {"/CONTEXT", c}, {c}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(int(k.Behaviour));
        TGlobalOptions options;
        options.StartupBehaviour = k.Behaviour;
        options.StartupPaths = {a, b};
        TRoots roots;
        TProgramRun run(options, k.Arguments, &roots);
        run.Execute({});
        QStringList scanned;
        for (const auto& root : roots.Items()) {
            scanned.append(QDir::cleanPath(root->Path));
            root->Stop();
        }
        EXPECT_EQ(scanned, k.Expected);
    }
}

} // namespace
