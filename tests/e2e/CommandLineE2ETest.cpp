/*
 * Runs the built program as a child process through TProgramRunner and checks its command-line
 * handling. It covers the help and version output, exit status 2 with a message for each kind of
 * bad argument, a windowless run that ends by itself, and overrides given on the command line
 * staying out of the settings file. Each run reports whether the process finished, its exit code,
 * and its standard output and error as text.
 */
#include "ProgramRunner.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(ProgramE2E, HelpAndVersion)
{
    TProgramRunner runner;
    const auto help = runner.Run({"--help"});
    EXPECT_EQ(help.ExitCode, 0);
    // The help text must list the slash-style switches, such as /XML and /EXPAND.
    EXPECT_TRUE(help.Out.contains("/XML file")) << help.Out.toStdString();
    EXPECT_TRUE(help.Out.contains("/EXPAND"));
    const auto version = runner.Run({"--version"});
    EXPECT_EQ(version.ExitCode, 0);
    EXPECT_TRUE(version.Out.startsWith("dromlet")) << version.Out.toStdString();
}

// A command line with an error scans nothing and writes nothing: the run
// stops at once with status 2 and a message naming the argument.
TEST(ProgramE2E, CommandLineErrorsStopBeforeAnyWork)
{
    TProgramRunner runner;
    QTemporaryDir tree;
    const QString out = tree.filePath("out.xml");
    const struct {
        QStringList Arguments;
        const char* Message;
    } cases[] = {
        {{"/NoSuchOption"}, "Error: Property NoSuchOption does not exist"},
        {{"/MaximumThreads", "100"}, "out of range"},
        {{"--frobnicate"}, "Unknown switch --frobnicate"},
        {{"/EXPAND", "abc"}, "Invalid value \"abc\" for /EXPAND"},
        {{"/EXPAND", "-1"}, "Invalid value \"-1\" for /EXPAND"},
        {{"/SAVE", ""}, "Missing value for /SAVE"},
        {{"/LISTSEPARATOR", "ab"}, "Invalid value \"ab\" for /LISTSEPARATOR"},
        {{"/LISTSEPARATOR", "\""}, "for /LISTSEPARATOR"},
        {{""}, "An empty path was given"},
        {{"--xml"}, "Missing value for /XML"},
    };
    // Each case starts from a valid command line and adds one bad argument, so the error comes
    // from that argument alone.
    for (const auto& c : cases) {
        // The output is removed first, so a file present afterwards can only have been written by
        // this run.
        QFile::remove(out);
        QStringList arguments = {"/NOGUI", "/XML", out, tree.path()};
        arguments.append(c.Arguments);
        // A 30-second limit; Finished is false if the program hung instead of stopping.
        const auto r = runner.Run(arguments, 30000);
        ASSERT_TRUE(r.Finished) << arguments.join(' ').toStdString();
        EXPECT_EQ(r.ExitCode, 2) << arguments.join(' ').toStdString();
        // Only part of the message is matched, so the wording around the argument may change.
        EXPECT_TRUE(r.Err.contains(QString::fromUtf8(c.Message))) << r.Err.toStdString();
        EXPECT_FALSE(QFile::exists(out)) << arguments.join(' ').toStdString() << ": nothing is written";
    }
}

TEST(ProgramE2E, WindowlessRunWithoutDisplayEndsByItself)
{
    TProgramRunner runner;
    // Without a display the program draws offscreen; /NOGUI ends when idle.
    const auto r = runner.Run({"/NOGUI"}, 30000);
    ASSERT_TRUE(r.Finished);
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    // The run must leave standard error empty, with no warnings about the missing display.
    EXPECT_TRUE(r.Err.isEmpty()) << r.Err.toStdString();
}

TEST(ProgramE2E, OverridesAreNeverSaved)
{
    TProgramRunner runner;
    {
        // The seed is written in its own scope, so QSettings has flushed it to the file before the
        // program starts.
        QSettings seed(runner.SettingsFile(), QSettings::IniFormat);
        seed.setValue("MaximumThreads", 6);
    }
    const auto r = runner.Run({"/NOGUI", "/MaximumThreads", "4", "/GroupUsers"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    QSettings after(runner.SettingsFile(), QSettings::IniFormat);
    // The run used 4, but the stored value stays 6, and the flag /GroupUsers is not added either.
    EXPECT_EQ(after.value("MaximumThreads").toInt(), 6);
    EXPECT_FALSE(after.contains("GroupUsers"));
}

TEST(ProgramE2E, OutOfRangeOverrideIsRefused)
{
    TProgramRunner runner;
    // The out-of-range override on its own, without an output switch, is still refused with status
    // 2.
    const auto r = runner.Run({"/NOGUI", "/MaximumThreads", "100"});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_TRUE(r.Err.contains("out of range")) << r.Err.toStdString();
}

} // namespace
