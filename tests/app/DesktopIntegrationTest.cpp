/*
 * Checks the desktop entries. The installed application entry and the per-user folder menu entry
 * must both pass desktop-file-validate and declare that they open folders. Registering writes one
 * exact file, and unregistering removes it, with each call repeatable and other entries left
 * alone. Exec lines built from argument lists must split back into the same lists. All writes land
 * under the temporary XDG_DATA_HOME that TestMain sets, never under the user's real folders.
 */
#include "app/FolderMenuEntry.h"
#include "lib/DesktopExec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace kelvane;

namespace {

QByteArray Contents(const QString& file)
{
    QFile f(file);
    // Returns an empty array when the file can't be opened, so a missing file fails the content
    // checks instead of stopping the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// desktop-file-validate's verdict: empty when the entry is valid (hints aside).
std::string Validate(const QString& file)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // A missing tool returns a message instead of an empty string, so the test fails with advice
    // on what to install instead of passing unchecked.
    if (tool.isEmpty())
        return "desktop-file-validate is not installed (package desktop-file-utils)";
    QProcess process;
    process.start(tool, {file});
    process.waitForFinished(30000);
    const QString output = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    QStringList problems;
    // Hint lines are ignored. Any other output line counts as a problem even when the exit code is
    // 0.
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.contains(QLatin1String(": hint: ")))
            problems.append(line);
    return process.exitCode() == 0 && problems.isEmpty() ? std::string() : problems.join(QLatin1Char('\n')).toStdString();
}

} // namespace

TEST(DesktopIntegration, InstalledEntryIsValidAndOpensFolders)
{
    EXPECT_EQ(Validate(QStringLiteral(DESKTOP_ENTRY_PATH)), "");
    // The newlines on both sides make the match exact, so the entry must list inode/directory and
    // nothing else.
    EXPECT_TRUE(Contents(QStringLiteral(DESKTOP_ENTRY_PATH)).contains("\nMimeType=inode/directory;\n"));
}

// The folder menu entry: one file of ours under $XDG_DATA_HOME/applications,
// written and removed once whatever the number of calls, nothing else touched.
TEST(DesktopIntegration, FolderMenuEntryIsRegisteredAndRemovedIdempotently)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications");
    ASSERT_TRUE(QDir().mkpath(folder));
    // An unrelated entry is written first so the test can show it is still byte-for-byte the same
    // after registering and unregistering.
    const QByteArray other = "[Desktop Entry]\nType=Application\nName=Other\nExec=other %f\nMimeType=inode/directory;\n";
    QFile otherFile(folder + QStringLiteral("/other.desktop"));
    ASSERT_TRUE(otherFile.open(QIODevice::WriteOnly));
    otherFile.write(other);
    otherFile.close();

    const TFolderMenuEntry entry(QStringLiteral("dromlet"));
    EXPECT_EQ(TFolderMenuEntry::FileName(), folder + QStringLiteral("/dromlet-folder.desktop"));
    EXPECT_FALSE(entry.IsRegistered());
    // Running twice shows that a second registration rewrites identical content and a second
    // unregistration is not an error.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(entry.SetRegistered(true), QString());
        EXPECT_TRUE(entry.IsRegistered());
        // A bare program name is used as it is in Exec and also serves as the icon name. NoDisplay
        // keeps the entry out of menus while it still handles folders.
        EXPECT_EQ(Contents(TFolderMenuEntry::FileName()),
                  "[Desktop Entry]\nType=Application\nName=Kelvane Professional\n"
                  "Comment=Show what fills the space of this folder\nIcon=dromlet\nExec=dromlet /CONTEXT %f\n"
                  "MimeType=inode/directory;\nNoDisplay=true\nTerminal=false\n");
    }
    EXPECT_EQ(Validate(TFolderMenuEntry::FileName()), "");
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(entry.SetRegistered(false), QString());
        EXPECT_FALSE(entry.IsRegistered());
        EXPECT_FALSE(QFileInfo::exists(TFolderMenuEntry::FileName()));
    }
    EXPECT_EQ(Contents(otherFile.fileName()), other);

    // A program outside the search path is named by its full path, quoted.
    const TFolderMenuEntry moved(QStringLiteral("/opt/my tools/dromlet"));
    ASSERT_EQ(moved.SetRegistered(true), QString());
    EXPECT_TRUE(Contents(TFolderMenuEntry::FileName()).contains("\nExec=\"/opt/my tools/dromlet\" /CONTEXT %f\n"));
    EXPECT_EQ(Validate(TFolderMenuEntry::FileName()), "");
    ASSERT_EQ(moved.SetRegistered(false), QString());
}

TEST(DesktopIntegration, ExecArgumentsSurviveQuoting)
{
    const QStringList cases[] = {
        {"/usr/bin/dromlet", "/XML", "/r/a b.xml"},
        {"dromlet", "/TITLE", "50% \"quoted\" $HOME `x` back\\slash"},
        {"dromlet", ""},
    };
    for (const QStringList& arguments : cases)
        EXPECT_EQ(SplitDesktopExec(DesktopExecLine(arguments)), arguments);
    // Inside double quotes, a percent sign is doubled, and double quotes and backslashes are
    // escaped with a backslash.
    EXPECT_EQ(DesktopExecLine({"dromlet", "/TITLE", "50% \"q\""}), "dromlet /TITLE \"50%% \\\"q\\\"\"");
}
