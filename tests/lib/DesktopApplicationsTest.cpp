#include "lib/DesktopApplications.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kelvane;

namespace {

// The Exec line's field codes become the file, its URL, the icon and the
// name; a line without a file code gets the file at its end.
TEST(DesktopApplications, CommandReplacesTheFieldCodes)
{
    const QString path = "/data/my $file \"1\".txt";
    const QString url = "file:///data/my%20$file%20%221%22.txt";
    struct {
        const char* Exec;
        QStringList Command;
    } cases[] = {
        {"editor %f", {"editor", path}},
        {"\"/opt/my app/run\" --open=%u %i", {"/opt/my app/run", "--open=" + url, "--icon", "ic"}},
        {"viewer --title %c %U", {"viewer", "--title", "Viewer", url}},
        {"player 100%% %d", {"player", "100%", path}},
        {"sh -c \"echo \\\"x\\\"\"", {"sh", "-c", "echo \"x\"", path}},
    };
    for (const auto& c : cases) {
        const TDesktopApplication application{"viewer.desktop", "/x/viewer.desktop", "Viewer", "ic", c.Exec, false};
        EXPECT_EQ(ApplicationCommand(application, path), c.Command) << c.Exec;
    }
}

class TEnvironment {
public:
    TEnvironment(const char* name, const QString& value) : FName(name), FOld(qgetenv(name)), FHad(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value.toUtf8());
    }
    ~TEnvironment()
    {
        if (FHad)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }

private:
    const char* FName;
    QByteArray FOld;
    bool FHad;
};

void WriteText(const QString& path, const QString& text)
{
    QDir().mkpath(path.section('/', 0, -2));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

QString Entry(const QString& name, const QString& types, const QString& more = {})
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + name.toLower() + " %f\nMimeType=" + types + "\n" + more;
}

// Defaults and added associations come first, then the entries naming the
// type, then those of the types it derives from; removed associations,
// hidden entries and programs that are not there are left out, and the
// user's entry of an id replaces the system's.
TEST(DesktopApplications, ApplicationsOfAType)
{
    QTemporaryDir dir;
    const TEnvironment data("XDG_DATA_HOME", dir.filePath("home"));
    // The system's own folder stays for the type database.
    const TEnvironment system("XDG_DATA_DIRS", dir.filePath("system") + ":/usr/local/share:/usr/share");
    const TEnvironment config("XDG_CONFIG_HOME", dir.filePath("config"));
    const TEnvironment configs("XDG_CONFIG_DIRS", dir.filePath("etc"));
    const TEnvironment desktop("XDG_CURRENT_DESKTOP", "");
    WriteText(dir.filePath("system/applications/viewer.desktop"), Entry("Viewer", "text/plain;"));
    WriteText(dir.filePath("system/applications/pager.desktop"), Entry("Pager", "text/plain;"));
    WriteText(dir.filePath("system/applications/tools/coder.desktop"), Entry("Coder", "text/x-csrc;"));
    WriteText(dir.filePath("system/applications/gone.desktop"), Entry("Gone", "text/x-csrc;", "TryExec=/nonexistent/gone\n"));
    WriteText(dir.filePath("system/applications/editor.desktop"), Entry("Editor", "text/plain;"));
    WriteText(dir.filePath("home/applications/editor.desktop"), Entry("My Editor", "application/pdf;"));
    WriteText(dir.filePath("home/applications/secret.desktop"), Entry("Secret", "text/x-csrc;", "Hidden=true\n"));
    WriteText(dir.filePath("config/mimeapps.list"),
              "[Default Applications]\ntext/x-csrc=editor.desktop;missing.desktop\n[Removed Associations]\ntext/plain=viewer.desktop;\n");
    QStringList names;
    const QStringList ours{"Viewer", "Pager", "Coder", "Gone", "Editor", "My Editor", "Secret"};
    for (const TDesktopApplication& application : DesktopApplicationsFor("text/x-csrc"))
        if (ours.contains(application.Name))
            names.append(application.Name);
    EXPECT_EQ(names, QStringList({"My Editor", "Coder", "Pager"}));
}

} // namespace
