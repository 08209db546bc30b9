#include "SambaServer.h"
#include "lib/platform/DirectoryLister.h"
#include "lib/platform/SmbHelperPool.h"
#include "lib/platform/SmbSession.h"
#include "scan/FolderData.h"
#include "scan/Roots.h"
#include "scan/ScanSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <barrier>
#include <csignal>
#include <functional>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace kelvane;

namespace {

void WriteFile(const std::string& path, size_t size)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    const std::string data(size, 'k');
    ASSERT_EQ(::write(fd, data.data(), data.size()), ssize_t(data.size()));
    ::close(fd);
}

// Folders of the branch whose listing failed.
int FailedFolders(const TFolderData& folder)
{
    int failed = folder.Error != 0;
    for (const TFolderData* child : folder.Children())
        failed += FailedFolders(*child);
    return failed;
}

struct TScanOutcome {
    std::vector<TRoot*> Roots;
    QStringList Failed; // "path: message"
    bool Ended = false;
};

class SmbScan : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Server = new SambaServer;
        StartError = Server->Start();
        if (!StartError.isEmpty())
            return;
        const std::string pub = Server->PublicFolder(), sec = Server->SecureFolder();
        WriteFile(pub + "/top.txt", 100);
        WriteFile(pub + "/a/f1", 6);
        WriteFile(pub + "/a/b/f2", 10000);
        WriteFile(pub + "/a/b/odd%20name?.txt", 7); // escaped in URLs, kept in the tree
        std::filesystem::create_directories(pub + "/empty");
        WriteFile(sec + "/s1", 2);
        WriteFile(sec + "/deep/s2", 3);
    }
    static void TearDownTestSuite()
    {
        delete Server;
        Server = nullptr;
    }

    void SetUp() override
    {
        if (!StartError.isEmpty())
            GTEST_SKIP() << StartError.toStdString();
        QSettings().clear();
        TSmbSession::Instance().SetTimeout(10000);
        QString ignored;
        TSmbSession::Instance().SetCredentialsFile({}, &ignored);
        Roots = std::make_unique<TRoots>();
    }

    // Scans the server's public share, makes it fail as the scan starts and
    // checks that the scan ends, incomplete and saying so.
    void ExpectIncompleteScanOf(const SambaServer& server, const std::function<void()>& fail)
    {
        bool ended = false;
        QObject::connect(Roots.get(), &TRoots::ScanEnded, [&] { ended = true; });
        const std::vector<TRoot*> roots = Roots->ScanPath(server.Share("pub"), Settings);
        ASSERT_EQ(roots.size(), 1u);
        fail();
        QElapsedTimer timer;
        timer.start();
        while (!ended && timer.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_TRUE(ended) << "a failing server must not hang the scan";
        const TFolderData& top = *roots[0]->RootFolder;
        EXPECT_LT(top.SizeData().Files, 400);
        // What could not be listed says so: the share itself, or the folders
        // whose turn came after the server went.
        EXPECT_GT(FailedFolders(top), 0) << "a scan cut short by the server must not pass for a complete one";
    }

    // Scans the path and waits (bounded) until every root has ended.
    TScanOutcome Scan(const QString& path)
    {
        TScanOutcome outcome;
        auto failed = QObject::connect(Roots.get(), &TRoots::RootFailed,
                                       [&](const QString& p, const QString& m) { outcome.Failed.append(p + ": " + m); });
        outcome.Roots = Roots->ScanPath(path, Settings);
        QElapsedTimer timer;
        timer.start();
        while (Roots->IsAnyScanning() && timer.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
        outcome.Ended = !Roots->IsAnyScanning();
        QObject::disconnect(failed);
        return outcome;
    }

    static SambaServer* Server;
    static QString StartError;
    TScanSettings Settings;
    std::unique_ptr<TRoots> Roots;
};

SambaServer* SmbScan::Server = nullptr;
QString SmbScan::StartError;

TEST_F(SmbScan, ServerScanGivesEveryReadableShareAsARootWithLocalTotals)
{
    TScanOutcome local = Scan(QString::fromStdString(Server->PublicFolder()));
    ASSERT_EQ(local.Roots.size(), 1u);
    const TSizeData want = local.Roots[0]->RootFolder->SizeData();
    EXPECT_EQ(want.Files, 4);

    const TScanOutcome smb = Scan(Server->Server());
    ASSERT_TRUE(smb.Ended);
    ASSERT_EQ(smb.Roots.size(), 1u) << "only the guest share can be read without credentials" << smb.Failed.join("\n").toStdString();
    const TRoot& pub = *smb.Roots[0];
    EXPECT_EQ(pub.Path, Server->Share("pub") + "/");
    EXPECT_FALSE(pub.Aborted);
    const TSizeData got = pub.RootFolder->SizeData();
    EXPECT_EQ(got.Files, want.Files);
    EXPECT_EQ(got.Folders, want.Folders);
    EXPECT_EQ(got.Size, want.Size);
    EXPECT_EQ(got.Size, 100 + 6 + 10000 + 7);
    EXPECT_GT(pub.TotalBytes, 0);
    // The protected share fails on its own, with the reason.
    ASSERT_EQ(smb.Failed.size(), 1) << smb.Failed.join('\n').toStdString();
    EXPECT_TRUE(smb.Failed[0].startsWith(Server->Share("sec"))) << smb.Failed[0].toStdString();
    EXPECT_TRUE(smb.Failed[0].contains("denied", Qt::CaseInsensitive)) << smb.Failed[0].toStdString();
}

TEST_F(SmbScan, CredentialsFileOpensTheProtectedShareOnlyWhenPrivateAndRight)
{
    struct TCase {
        const char* Password;
        unsigned Mode;
        bool Accepted; // the file itself
        int Files;     // -1: the share is refused
    } cases[] = {
        {SambaServer::Password, 0600, true, 2},
        {SambaServer::Password, 0644, false, -1},
        {"wrong", 0600, true, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Password) + " mode " + std::to_string(c.Mode));
        Roots = std::make_unique<TRoots>();
        QString error;
        TSmbSession::Instance().SetCredentialsFile({}, &error);
        const bool accepted = TSmbSession::Instance().SetCredentialsFile(Server->WriteCredentialsFile(c.Password, c.Mode), &error);
        EXPECT_EQ(accepted, c.Accepted);
        if (!accepted) {
            EXPECT_TRUE(error.contains("chmod 600")) << error.toStdString();
        }
        const TScanOutcome smb = Scan("smb:" + Server->Share("sec"));
        ASSERT_TRUE(smb.Ended);
        if (c.Files < 0) {
            EXPECT_TRUE(smb.Roots.empty());
            EXPECT_EQ(smb.Failed.size(), 1);
            continue;
        }
        ASSERT_EQ(smb.Roots.size(), 1u);
        EXPECT_EQ(smb.Roots[0]->RootFolder->SizeData().Files, c.Files);
        EXPECT_EQ(smb.Roots[0]->RootFolder->SizeData().Size, 5);
    }
}

TEST_F(SmbScan, FolderOfAShareScansAsItsOwnRoot)
{
    const TScanOutcome smb = Scan("smb:" + Server->Share("pub") + "/a");
    ASSERT_EQ(smb.Roots.size(), 1u);
    const TFolderData& a = *smb.Roots[0]->RootFolder;
    EXPECT_EQ(a.SizeData().Files, 3);
    EXPECT_EQ(a.SizeData().Folders, 1);
    EXPECT_EQ(a.SizeData().Size, 6 + 10000 + 7);
    const TFolderData* b = nullptr;
    for (const TFolderData* child : a.Children())
        if (child->Name == "b")
            b = child;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetFullPath(), Server->Share("pub") + "/a/b/");
    EXPECT_EQ(b->Error, 0);
    EXPECT_EQ(b->SizeData().Files, 2) << "a name with % and ? is listed like any other";
}

// Ends this process's SMB helpers (SIGKILL), as an out-of-memory kill would;
// returns how many there were.
int KillOwnHelpers()
{
    int killed = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        QFile stat(QString::fromStdString(entry.path().string() + "/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (text.contains("(dromlet-smb)") && fields.size() > 1 && fields[1].toInt() == ::getpid())
            killed += ::kill(std::stoi(pid), SIGKILL) == 0;
    }
    return killed;
}

// Listings asked for at once go to several helper processes; a share's
// folders add up like the same folders on the local disk; connections the
// server drops and helpers that die between two scans are replaced instead
// of failing folders.
TEST_F(SmbScan, HelpersListAtOnceAndAreReplacedWhenTheyOrTheirConnectionsGo)
{
    const std::string many = Server->PublicFolder() + "/many";
    for (int i = 0; i < 40; ++i)
        WriteFile(many + "/d" + std::to_string(i) + "/e/f", size_t(i + 1));

    constexpr int AtOnce = 4;
    std::barrier start(AtOnce);
    std::vector<std::thread> listers;
    int32_t errors[AtOnce] = {};
    int entries[AtOnce] = {};
    for (int i = 0; i < AtOnce; ++i)
        listers.emplace_back([&, i] {
            TDirectoryLister lister;
            TFindRecord known;
            known.Attributes = faDirectory;
            start.arrive_and_wait();
            errors[i] = lister.Open((Server->Share("pub") + "/many/d" + QString::number(i) + "/").toStdString(), &known);
            for (TFindRecord entry; lister.Next(entry);)
                entries[i] += entry.Name == "e";
        });
    for (std::thread& t : listers)
        t.join();
    for (int i = 0; i < AtOnce; ++i) {
        EXPECT_EQ(errors[i], 0);
        EXPECT_EQ(entries[i], 1);
    }
    EXPECT_GE(TSmbHelperPool::Instance().Running(), 2) << TSmbHelperPool::Instance().Why();

    const TScanOutcome local = Scan(QString::fromStdString(many));
    ASSERT_EQ(local.Roots.size(), 1u);
    const TSizeData want = local.Roots[0]->RootFolder->SizeData();
    struct TCase {
        const char* Name;
        std::function<void()> Before;
    } cases[] = {
        {"first scan", [] {}},
        {"after the server dropped every connection", [] { ASSERT_GT(Server->DropConnections(), 1); }},
        {"after the helpers were killed", [] { ASSERT_GE(KillOwnHelpers(), 2); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Before();
        QThread::msleep(100);
        Roots = std::make_unique<TRoots>();
        const TScanOutcome smb = Scan(Server->Share("pub") + "/many");
        ASSERT_EQ(smb.Roots.size(), 1u) << smb.Failed.join('\n').toStdString();
        const TFolderData& top = *smb.Roots[0]->RootFolder;
        EXPECT_EQ(FailedFolders(top), 0);
        EXPECT_EQ(top.SizeData().Files, want.Files);
        EXPECT_EQ(top.SizeData().Folders, want.Folders);
        EXPECT_EQ(top.SizeData().Size, want.Size);
    }
    std::filesystem::remove_all(many);
}

// A server that stops answering holds up the listings asked of it, not
// those of other servers meanwhile.
TEST_F(SmbScan, FrozenServerHoldsUpOnlyItsOwnListings)
{
    SambaServer frozen(QStringLiteral("localhost"));
    ASSERT_EQ(frozen.Start(), QString());
    constexpr int TimeoutMs = 12000;
    TSmbSession::Instance().SetTimeout(TimeoutMs);
    frozen.Freeze();
    int32_t frozenError = 0;
    std::thread waiting([&] {
        TDirectoryLister lister;
        TFindRecord known;
        known.Attributes = faDirectory;
        frozenError = lister.Open((frozen.Share("pub") + "/").toStdString(), &known);
    });
    // Its request is on its way once its helper runs.
    for (int i = 0; i < 200 && TSmbHelperPool::Instance().Running() == 0; ++i)
        QThread::msleep(50);
    QThread::msleep(300);
    QElapsedTimer timer;
    timer.start();
    const TScanOutcome smb = Scan(Server->Share("pub"));
    const qint64 took = timer.elapsed();
    waiting.join();
    ASSERT_EQ(smb.Roots.size(), 1u) << smb.Failed.join('\n').toStdString();
    EXPECT_EQ(FailedFolders(*smb.Roots[0]->RootFolder), 0);
    EXPECT_LT(took, TimeoutMs * 2 / 3) << "the other server's scan waited for the frozen one";
    EXPECT_NE(frozenError, 0);
}

// A server that dies or stops answering mid-scan ends the scan instead of
// hanging it, and the scan says it is incomplete.
TEST_F(SmbScan, ServerThatFailsMidScanEndsTheScanWithAnError)
{
    for (const bool freeze : {false, true}) {
        SCOPED_TRACE(freeze ? "frozen server" : "killed server");
        SambaServer failing(QStringLiteral("localhost"));
        ASSERT_EQ(failing.Start(), QString());
        for (int i = 0; i < 400; ++i)
            WriteFile(failing.PublicFolder() + "/d" + std::to_string(i) + "/e/f", 1);
        TSmbSession::Instance().SetTimeout(1000); // also forgets the connections of the case before
        Roots = std::make_unique<TRoots>();
        ExpectIncompleteScanOf(failing, [&] { freeze ? failing.Freeze() : failing.Kill(); });
    }
}

// While a server that stopped answering is asked for its shares, the
// caller's events keep being handled (a window keeps drawing); the answer
// that never comes ends as the root's failure once the timeout has passed.
TEST_F(SmbScan, FrozenServerKeepsTheCallersEventsFlowingUntilItsTimeout)
{
    SambaServer frozen(QStringLiteral("localhost"));
    ASSERT_EQ(frozen.Start(), QString());
    TSmbSession::Instance().SetTimeout(1500);
    frozen.Freeze();
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(50);
    QStringList failed;
    QObject::connect(Roots.get(), &TRoots::RootFailed, [&](const QString& path, const QString&) { failed.append(path); });
    const std::vector<TRoot*> roots = Roots->ScanPath(frozen.Server(), Settings);
    EXPECT_TRUE(roots.empty());
    EXPECT_EQ(failed, QStringList{frozen.Server()});
    EXPECT_GE(ticks, 10) << "the wait for the server must not stop the caller's timers";
}

} // namespace

// libsmbclient keeps a few small allocations of its own (its server cache)
// until the process ends; they are not ours to free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libsmbclient.so\n";
}
