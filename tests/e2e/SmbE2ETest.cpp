/*
 * Drives the built program against a Samba server the test starts, and checks what it reports over
 * SMB. The server gets a guest share with three files and a protected share with one. Each run
 * goes through TProgramRunner, and its exit code, error text and XML report are compared. All runs
 * share one temporary output folder, and later runs read reports the first run wrote, so their
 * order matters. If the server cannot start, the test is skipped with the reason Start returns.
 */
#include "ProgramRunner.h"
#include "smb/SambaServer.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Gives "<missing>" when the file cannot be opened, so a check on an absent report fails with a
// visible value instead of comparing empty bytes.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QByteArray Element(const QByteArray& text, const QByteArray& name)
{
    const qsizetype at = text.indexOf("<" + name + ">");
    if (at < 0)
        return "<none>";
    const qsizetype from = at + name.size() + 2;
    return text.mid(from, text.indexOf("</" + name + ">", from) - from);
}

// An unattended run over SMB: the guest share is reported, the protected
// share fails on its own and makes the run fail; with a credentials file it
// is read; reports of share roots load and write back unchanged.
TEST(SmbE2E, UnattendedServerScanReportsEachShare)
{
    SambaServer server;
    const QString started = server.Start();
    if (!started.isEmpty())
        GTEST_SKIP() << started.toStdString();
    // Three files in two nested folders of the guest share, of 300, 4000 and 12 bytes, make up the
    // Files="3" count checked in each report below. mkpath creates /a/b before the file is opened.
    for (const auto& [file, size] : {std::pair{"/a/x.bin", 300}, {"/a/b/y.bin", 4000}, {"/z.txt", 12}}) {
        const QString path = QString::fromStdString(server.PublicFolder()) + file;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'p'));
    }
    // One 5-byte file in the protected share, which the credentials run at the end must report as
    // Files="1".
    QFile secret(QString::fromStdString(server.SecureFolder()) + "/s.txt");
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("12345");
    secret.close();

    TProgramRunner runner;
    QTemporaryDir out;
    // Scanning the whole server as guest reads the open share and is refused on the protected one,
    // and that refusal alone sets exit code 1.
    const auto guest = runner.Run({"/NOGUI", "/XML", out.path() + "/r.xml", "smb:" + server.Server()}, 60000);
    ASSERT_TRUE(guest.Finished);
    EXPECT_EQ(guest.ExitCode, 1) << "the protected share failed";
    EXPECT_TRUE(guest.Err.contains(QString("Path \"%1/\": ").arg(server.Share("sec")))) << guest.Err.toStdString();
    EXPECT_TRUE(guest.Err.contains("denied", Qt::CaseInsensitive)) << guest.Err.toStdString();
    const QByteArray report = ReadAll(out.path() + "/r.xml");
    EXPECT_EQ(Element(report, "Path"), (server.Share("pub") + "/").toUtf8());
    EXPECT_TRUE(report.contains("Files=\"3\"")) << report.left(2000).toStdString();
    // Both shares come from one run, so a single report file is expected, with no numbered second
    // one beside it.
    EXPECT_FALSE(QFile::exists(out.path() + "/r_2.xml"));

    // Without its helper program beside it, the program lists the share in
    // its own process and reports the same tree.
    QTemporaryDir alone;
    // The copy runs from a folder holding nothing else, so its helper program cannot be found
    // there.
    ASSERT_TRUE(QFile::copy(DROMLET_PATH, alone.path() + "/dromlet"));
    const auto single = runner.RunProgram(alone.path() + "/dromlet", {"/NOGUI", "/XML", out.path() + "/alone.xml", server.Share("pub")});
    EXPECT_EQ(single.ExitCode, 0) << single.Err.toStdString();
    EXPECT_TRUE(single.Err.contains("SMB helper cannot start")) << single.Err.toStdString();
    const QByteArray aloneReport = ReadAll(out.path() + "/alone.xml");
    EXPECT_EQ(aloneReport.count("<Folder"), report.count("<Folder"));
    EXPECT_TRUE(aloneReport.contains("Files=\"3\"")) << aloneReport.left(2000).toStdString();

    // A report of a share root reads back and writes the same tree.
    const auto reread = runner.Run({"/NOGUI", "/OPEN", out.path() + "/r.xml", "/XML", out.path() + "/again.xml"}, 60000);
    EXPECT_EQ(reread.ExitCode, 0) << reread.Err.toStdString();
    const QByteArray again = ReadAll(out.path() + "/again.xml");
    EXPECT_EQ(Element(again, "Path"), Element(report, "Path"));
    EXPECT_EQ(again.count("<Folder"), report.count("<Folder"));
    EXPECT_TRUE(again.contains("Files=\"3\""));

    // Mode 0600 succeeds, while 0640 fails with exit code 1 and a message naming chmod 600. The
    // first case's empty message is contained in any error text.
    struct TCase {
        unsigned Mode;
        int ExitCode;
        const char* Message;
    } cases[] = {{0600, 0, ""}, {0640, 1, "chmod 600"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Mode);
        const QString credentials = server.WriteCredentialsFile(SambaServer::Password, c.Mode);
        const auto run = runner.Run({"/NOGUI", "/SmbCredentialsFile", credentials, "/XML", out.path() + "/sec.xml", server.Share("sec")}, 60000);
        EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(c.Message)) << run.Err.toStdString();
    }
    // Checked after both credentials runs, which both name sec.xml as their report.
    EXPECT_TRUE(ReadAll(out.path() + "/sec.xml").contains("Files=\"1\""));
    EXPECT_FALSE(ReadAll(runner.SettingsFile()).contains(SambaServer::Password)) << "no password in the settings";
}

} // namespace
