/*
 * Runs the built program end to end on small temporary trees and checks exit codes, messages,
 * reports and the scan history it writes. Most tests use TProgramRunner, so each run gets a
 * private home and no display; ManyRootsTakeTurns and the concurrent history test start the
 * program with their own QProcess instead. Reports are compared across a write, open and write
 * round trip with StableLines, and SizeDataOf picks one folder's counters out of a written report.
 * Covered are several roots, report names numbered per root, refusal of inputs that are not
 * regular files, deep trees, unreadable folders, descriptor limits, restricted mode, concurrent
 * history writers, sparse files, comparison and failing outputs.
 */
#include "ProgramRunner.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

void MakeTree(const QString& root)
{
    // The mkpath results are not checked; a failure shows up when the files below cannot be
    // opened.
    QDir().mkpath(root + "/a/b");
    QDir().mkpath(root + "/c");
    for (const QString& f : {QString("/x.txt"), QString("/a/y.dat"), QString("/a/b/z.log")}) {
        QFile file(root + f);
        // An ASSERT here leaves only MakeTree, and the calling test goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Gives the totals the tests expect: 3000 bytes in 3 files, and 3 folders below the root
        // (a, a/b and c).
        file.write(QByteArray(1000, 'q'));
    }
}

// A report's lines without those that change from run to run.
QList<QByteArray> StableLines(const QByteArray& text)
{
    QList<QByteArray> kept;
    // Splitting on '\n' leaves any '\r' at the line ends, the same on both sides of a comparison.
    for (const QByteArray& line : text.split('\n'))
        if (!line.startsWith("<Date>") && !line.contains("BytesOnDrive>"))
            kept.append(line);
    return kept;
}

TEST(ScanE2E, WindowlessScanEndsByItself)
{
    TProgramRunner runner;
    QTemporaryDir tree;
    MakeTree(tree.path());
    const auto r = runner.Run({"/NOGUI", tree.path()}, 30000);
    ASSERT_TRUE(r.Finished) << "the run must end by itself";
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.isEmpty()) << r.Err.toStdString();
    // A windowless scan with no outputs prints nothing on either stream.
    EXPECT_TRUE(r.Out.isEmpty()) << r.Out.toStdString();
    QFile history(runner.Home() + "/data/Brask Software/Kelvane Professional/scanhistory.xml");
    ASSERT_TRUE(history.open(QIODevice::ReadOnly)) << "the finished scan is in the history";
    const QByteArray entries = history.readAll();
    EXPECT_EQ(entries.count("<Root path="), 1) << entries.toStdString();
    // The history stores the root path with a trailing slash.
    EXPECT_TRUE(entries.contains(QString("<Root path=\"%1/\">").arg(tree.path()).toUtf8())) << entries.toStdString();
    EXPECT_TRUE(entries.contains("<SizeData Size=\"3000\" ")) << entries.toStdString();
    EXPECT_TRUE(entries.contains(" Files=\"3\" Folders=\"3\" ")) << entries.toStdString();
}

TEST(ScanE2E, SeveralRootsAndOneMissing)
{
    TProgramRunner runner;
    QTemporaryDir tree;
    MakeTree(tree.path());
    const QString missing = tree.path() + "/no/such";
    // The lower-case switch with a dash is also accepted. The missing root sits between two good
    // ones.
    const auto r = runner.Run({"-nogui", tree.path() + "/a", missing, tree.path() + "/c"}, 30000);
    ASSERT_TRUE(r.Finished);
    EXPECT_EQ(r.ExitCode, 1) << "a root that fails makes the run fail";
    // The message names the failing root with a trailing slash, followed by the reason.
    EXPECT_TRUE(r.Err.contains(QString("Path \"%1/\": ").arg(missing))) << r.Err.toStdString();
}

TEST(ScanE2E, XmlReportsForSeveralRootsInANewFolder)
{
    TProgramRunner runner;
    QTemporaryDir tree;
    MakeTree(tree.path());
    const QString out = tree.path() + "/reports/nightly/r.xml";
    // The folder reports/nightly does not exist yet, so the run has to create it.
    const auto r = runner.Run({"/NOGUI", "/XML", out, tree.path() + "/a", tree.path() + "/c"}, 30000);
    ASSERT_TRUE(r.Finished);
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    QFile first(out), second(tree.path() + "/reports/nightly/r_2.xml");
    ASSERT_TRUE(first.open(QIODevice::ReadOnly)) << "the first root writes the name as given";
    ASSERT_TRUE(second.open(QIODevice::ReadOnly)) << "later roots add _2, _3 ...";
    EXPECT_TRUE(first.readAll().contains(QString("<Path>%1/a/</Path>").arg(tree.path()).toUtf8()));
    EXPECT_TRUE(second.readAll().contains(QString("<Path>%1/c/</Path>").arg(tree.path()).toUtf8()));
    QFile history(runner.Home() + "/data/Brask Software/Kelvane Professional/scanhistory.xml");
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    // Only root a holds a file; the empty root c gets no history entry.
    EXPECT_EQ(history.readAll().count("<Root path="), 1) << "the empty folder c counted no file: no history entry";
}

TEST(ScanE2E, OpenAndWriteAReportRoundTrip)
{
    TProgramRunner runner;
    QTemporaryDir tree;
    MakeTree(tree.path());
    const QString first = tree.path() + "/r.xml", second = tree.path() + "/r2.xml";
    ASSERT_EQ(runner.Run({"/NOGUI", "/XML", first, tree.path() + "/a"}).ExitCode, 0);
    // With a loaded report /XML writes at once, and the run ends by itself even with a window.
    const auto r = runner.Run({"/OPEN", first, "/XML", second}, 30000);
    ASSERT_TRUE(r.Finished);
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    QFile a(first), b(second);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    // The round trip must reproduce the report, except for the lines StableLines drops.
    EXPECT_EQ(StableLines(a.readAll()), StableLines(b.readAll()));

    // x.txt holds 1000 plain bytes, not XML, so opening it fails on the first line.
    const auto broken = runner.Run({"/NOGUI", "/OPEN", tree.path() + "/x.txt"}, 30000);
    EXPECT_EQ(broken.ExitCode, 1);
    EXPECT_TRUE(broken.Err.contains("Line: 1")) << broken.Err.toStdString();
    // The error is reported once, prefixed with the path; a second "Line: " would mean the parser
    // printed its own message too.
    EXPECT_TRUE(broken.Err.startsWith("Path \"")) << "the parser itself prints nothing: " << broken.Err.toStdString();
    EXPECT_EQ(broken.Err.count("Line: "), 1) << broken.Err.toStdString();
}

// Reports are read from regular files only: a FIFO would block for ever and
// /dev/zero never ends.
TEST(ScanE2E, ReportsThatAreNotRegularFilesAreRefused)
{
    TProgramRunner runner;
    QTemporaryDir tree;
    MakeTree(tree.path());
    const QString fifo = tree.path() + "/fifo";
    // A FIFO without a writer would block a reader that opens it.
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    // The fourth case uses a directory; each case must be refused before anything is read, within
    // 15 seconds.
    const QStringList cases[] = {
        {"/OPEN", fifo},
        {"/COMPARE", fifo, tree.path() + "/a"},
        {"/OPEN", "/dev/zero"},
        {"/COMPARE", "/dev/urandom", tree.path() + "/a"},
        {"/OPEN", tree.path() + "/c"},
    };
    for (const QStringList& arguments : cases) {
        const auto r = runner.Run(QStringList{"/NOGUI"} + arguments, 15000);
        ASSERT_TRUE(r.Finished) << arguments.join(' ').toStdString() << " hangs";
        EXPECT_EQ(r.ExitCode, 1) << arguments.join(' ').toStdString();
        // arguments[1] is the report path in every case, for /OPEN and for /COMPARE alike.
        EXPECT_TRUE(r.Err.contains(arguments[1] + " is not a regular file")) << r.Err.toStdString();
    }
}

// Whatever depth the writer writes, the reader reads: a chain of 5,000
// folders (its paths far beyond PATH_MAX) is written, opened and written again.
TEST(ScanE2E, ADeepChainRoundTrips)
{
    TProgramRunner runner;
    QTemporaryDir tree;
    // Works through descriptors with mkdirat and openat, so no path the test itself uses grows
    // beyond PATH_MAX.
    int fd = open(tree.path().toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < 5000 && fd >= 0; ++level) {
        ASSERT_EQ(mkdirat(fd, "d", 0755), 0) << level;
        // Every 1000 levels (0, 1000 up to 4000) a file f is made, so the chain holds some files.
        if (level % 1000 == 0)
            close(openat(fd, "f", O_WRONLY | O_CREAT, 0644));
        // Descends into the new folder and closes the parent; a failed openat ends the loop with
        // fd negative, which the ASSERT below catches.
        const int below = openat(fd, "d", O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = below;
    }
    ASSERT_GE(fd, 0);
    close(fd);
    const QString first = tree.path() + "/r.xml", second = tree.path() + "/r2.xml";
    const auto scanned = runner.Run({"/NOGUI", "/XML", first, tree.path() + "/d"}, 120000);
    ASSERT_EQ(scanned.ExitCode, 0) << scanned.Err.toStdString();
    const auto r = runner.Run({"/OPEN", first, "/XML", second}, 120000);
    ASSERT_TRUE(r.Finished);
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    QFile a(first), b(second);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    const QByteArray written = a.readAll();
    // The scanned root is the first d, with 4999 levels below it.
    EXPECT_TRUE(written.contains("Folders=\"4999\"")) << "every level is counted";
    EXPECT_EQ(StableLines(written), StableLines(b.readAll()));
    // QTemporaryDir gives up on paths beyond PATH_MAX; rm does not.
    EXPECT_EQ(QProcess::execute("rm", {"-rf", tree.path() + "/d"}), 0);
}

// Every output belongs to the root it was given for: outputs after an /OPEN
// to that report, outputs before a path to that path's scan; a kind asked
// for twice is written twice, and a root given twice writes both names.
TEST(ScanE2E, EveryOutputGoesToItsOwnRoot)
{
    TProgramRunner runner;
    QTemporaryDir tree;
    MakeTree(tree.path());
    const QString a = tree.path() + "/a", c = tree.path() + "/c";
    const QString ra = tree.path() + "/ra.xml", rc = tree.path() + "/rc.xml";
    ASSERT_EQ(runner.Run({"/NOGUI", "/XML", ra, a}).ExitCode, 0);
    ASSERT_EQ(runner.Run({"/NOGUI", "/XML", rc, c}).ExitCode, 0);
    auto pathOf = [](const QString& report) {
        QFile file(report);
        if (!file.open(QIODevice::ReadOnly))
            return std::string("<missing>");
        const QByteArray text = file.readAll();
        // The 6 skips the length of "<Path>"; the text up to "</Path>" is the root path the report
        // was written for.
        const qsizetype at = text.indexOf("<Path>") + 6;
        return text.mid(at, text.indexOf("</Path>") - at).toStdString();
    };
    const QString out = tree.path() + "/out";
    ASSERT_TRUE(QDir().mkpath(out));
    // Walked in order: x.xml follows /OPEN ra, and y.xml follows /OPEN rc. The bare c is a scan
    // with no outputs of its own, scan.xml belongs to the scan of a, and the /SAVE and chart
    // outputs belong to the first of the two c roots; the second c repeats them under _2 names.
    const auto r = runner.Run({"/NOGUI", "/OPEN", ra, "/XML", out + "/x.xml", "/OPEN", rc, "/XML", out + "/y.xml", c,
                               "/XML", out + "/scan.xml", a, "/SAVE", out + "/t.csv", "/SAVE", out + "/t.txt",
                               "/PIECHART", out + "/pie.png", "/BARCHART", out + "/bars.png", c, c},
                              60000);
    ASSERT_TRUE(r.Finished);
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_EQ(pathOf(out + "/x.xml"), (a + "/").toStdString());
    EXPECT_EQ(pathOf(out + "/y.xml"), (c + "/").toStdString());
    EXPECT_EQ(pathOf(out + "/scan.xml"), (a + "/").toStdString()) << "a scanned path gets the outputs before it";
    // Both /SAVE outputs are written, one per name, and the second c adds _2 to every name.
    for (const char* name : {"t.csv", "t.txt", "pie.png", "bars.png", "t_2.csv", "t_2.txt", "pie_2.png", "bars_2.png"})
        EXPECT_TRUE(QFile::exists(out + "/" + name)) << name;
    QFile pie(out + "/pie.png"), bars(out + "/bars.png");
    ASSERT_TRUE(pie.open(QIODevice::ReadOnly) && bars.open(QIODevice::ReadOnly));
    // The pie and bar charts of the same root must differ in content.
    EXPECT_NE(pie.readAll(), bars.readAll()) << "each chart keeps its own form";
}

// Folders that cannot be listed keep their error: exports mark them, and a
// windowless run ends with one line about them.
TEST(ScanE2E, UnreadableFoldersAreMarkedAndSummed)
{
    TProgramRunner runner;
    // Under root, permissions would not stop a scan, so the program runs as the unprivileged user.
    runner.RunUnprivileged();
    QTemporaryDir tree;
    // The unprivileged user must be able to enter the temporary folder and read the tree.
    QFile::setPermissions(tree.path(), QFileDevice::Permissions(0x7777));
    MakeTree(tree.path());
    for (const char* name : {"/locked", "/listed-only"}) {
        ASSERT_TRUE(QDir().mkpath(tree.path() + name));
        QFile secret(tree.path() + name + "/secret");
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    }
    // locked has no permissions at all; listed-only can be read but not entered, so its names can
    // be listed but not examined.
    QFile::setPermissions(tree.path() + "/locked", {});
    QFile::setPermissions(tree.path() + "/listed-only", QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const QString text = tree.path() + "/t.txt";
    const auto r = runner.Run({"/NOGUI", "/EXPAND", "2", "/SAVE", text, tree.path()}, 30000);
    // Permissions are restored before any assertion, so the temporary folder can still be removed
    // when one fails.
    QFile::setPermissions(tree.path() + "/locked", QFileDevice::Permissions(0x7755));
    QFile::setPermissions(tree.path() + "/listed-only", QFileDevice::Permissions(0x7755));
    ASSERT_TRUE(r.Finished);
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    // Both folders are summed into one line that names an example path.
    EXPECT_TRUE(r.Err.contains("2 folders could not be read, e.g. \"" + tree.path())) << r.Err.toStdString();
    EXPECT_EQ(r.Err.count('\n'), 1) << r.Err.toStdString();
    QFile report(text);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString rows = QString::fromUtf8(report.readAll());
    // In the text export, a folder that could not be read carries the marker after its path,
    // before the first tab.
    EXPECT_TRUE(rows.contains(tree.path() + "/locked [Access Denied!]\t")) << rows.toStdString();
    EXPECT_TRUE(rows.contains(tree.path() + "/listed-only [Access Denied!]\t")) << rows.toStdString();
    EXPECT_TRUE(rows.contains(tree.path() + "/a\t"));
}

// Many roots under a small descriptor limit: they take turns, and every one
// is scanned and writes its output.
TEST(ScanE2E, ManyRootsTakeTurns)
{
    QTemporaryDir tree;
    // prlimit caps open descriptors at 256 for the program, fewer than the 300 roots, so the roots
    // cannot all hold a descriptor at once.
    QStringList arguments = {"--nofile=256:256", "--", DROMLET_PATH, "/NOGUI", "/SAVE", tree.path() + "/out/t.txt"};
    const int roots = 300;
    for (int i = 0; i < roots; ++i) {
        const QString root = tree.path() + QString("/r%1").arg(i);
        ASSERT_TRUE(QDir().mkpath(root + "/inner"));
        arguments.append(root);
    }
    QProcess program;
    // Without TProgramRunner, the history and settings folders are pointed into the tree by hand.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", tree.path() + "/data");
    env.insert("XDG_CONFIG_HOME", tree.path() + "/config");
    program.setProcessEnvironment(env);
    program.start("prlimit", arguments);
    ASSERT_TRUE(program.waitForFinished(120000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(tree.path() + "/out/t.txt"));
    // The first root writes t.txt and every later one t_2 to t_300; the ASSERT stops at the first
    // missing name.
    for (int i = 2; i <= roots; ++i)
        ASSERT_TRUE(QFile::exists(tree.path() + QString("/out/t_%1.txt").arg(i))) << i;
}

// Restricted mode holds for the command line too, judged by real paths.
TEST(ScanE2E, RestrictedModeScansOnlyTheAllowedFolders)
{
    TProgramRunner runner;
    QTemporaryDir tree;
    MakeTree(tree.path());
    // A link inside the allowed folder a that points to c, which lies outside it.
    ASSERT_TRUE(QFile::link(tree.path() + "/c", tree.path() + "/a/way-out"));
    QProcessEnvironment env;
    // Allowed folders separated by ';'; the second does not exist. This is merged over the
    // caller's environment in Start.
    env.insert("KELVANE", tree.path() + "/a;/nonexistent");
    const QString out = tree.path() + "/out.txt";
    const auto r = runner.Run({"/NOGUI", "/RESTRICTED", "/SAVE", out, tree.path() + "/a/b", tree.path() + "/c",
                               tree.path() + "/a/../c", tree.path() + "/a/way-out"},
                              30000, &env);
    ASSERT_TRUE(r.Finished);
    EXPECT_EQ(r.ExitCode, 1);
    // Three roots are refused: c, a/../c which resolves to c, and the link that leads to c. Only
    // a/b, inside a, is scanned.
    EXPECT_EQ(r.Err.count("Restricted mode: only the folders named in KELVANE may be scanned"), 3) << r.Err.toStdString();
    EXPECT_TRUE(QFile::exists(out)) << "the allowed folder is scanned";
    // Refused roots write nothing, so no numbered second export appears.
    EXPECT_FALSE(QFile::exists(tree.path() + "/out_2.txt"));
}

TEST(ScanE2E, ProgramsAppendingToTheHistoryAtOnceLoseNothing)
{
    TProgramRunner runner;
    QTemporaryDir tree;
    MakeTree(tree.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Shares the runner's home folders, so all eight programs append to the same history file.
    env.insert("XDG_CONFIG_HOME", runner.Home() + "/config");
    env.insert("XDG_DATA_HOME", runner.Home() + "/data");
    std::vector<std::unique_ptr<QProcess>> programs;
    for (int i = 0; i < 8; ++i) {
        programs.push_back(std::make_unique<QProcess>());
        programs.back()->setProcessEnvironment(env);
        // All eight are started before any is waited for, so their scans and history writes
        // overlap.
        programs.back()->start(DROMLET_PATH, {"/NOGUI", tree.path()});
    }
    for (auto& p : programs) {
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0);
    }
    QFile history(runner.Home() + "/data/Brask Software/Kelvane Professional/scanhistory.xml");
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    // One entry per program; a lost concurrent append would leave fewer.
    EXPECT_EQ(history.readAll().count("<Root path="), 8);
}

// A root whose name holds a control character and a literal "\\x" keeps the
// history well-formed: the name is escaped as reports escape names.
TEST(ScanE2E, HistoryKeepsARootNameWithAControlCharacter)
{
    TProgramRunner runner;
    QTemporaryDir tree;
    // The literal is split so that the hex escape ends after 01; written as one string, the a of
    // "and" would be read as part of the escape.
    const QString root = tree.path() + QString("/bell\x01" "and\\x41");
    MakeTree(root);
    // The second run must also read the history written by the first, and may print no error about
    // it.
    for (int run = 0; run < 2; ++run) {
        const auto r = runner.Run({"/NOGUI", root}, 30000);
        EXPECT_EQ(r.ExitCode, 0) << "run " << run << ": " << r.Err.toStdString();
        EXPECT_TRUE(r.Err.isEmpty()) << "run " << run << ": " << r.Err.toStdString();
    }
    QFile history(runner.Home() + "/data/Brask Software/Kelvane Professional/scanhistory.xml");
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    const QByteArray text = history.readAll();
    // The control character is written as \x01 and the literal backslash as \x5C, so "\x41"
    // becomes "\x5Cx41".
    const QByteArray escaped = "<Root path=\"" + tree.path().toUtf8() + "/bell\\x01and\\x5Cx41/\"";
    EXPECT_EQ(text.count(escaped), 2) << text.toStdString();
}

// A sparse file of 8 TiB has 2^32 sectors of 2048 bytes: counted in 64 bits.
TEST(ScanE2E, ASparseFileOfEightTebibytesIsCountedWhole)
{
    TProgramRunner runner;
    QTemporaryDir tree;
    QDir().mkpath(tree.path() + "/s");
    QFile sparse(tree.path() + "/s/huge");
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    // 8LL << 40 is 8796093022208 bytes; resize makes the file sparse without writing data.
    if (!sparse.resize(8LL << 40))
        GTEST_SKIP() << "the file system refuses a file of 8 TiB";
    sparse.close();
    const QString report = tree.path() + "/r.xml";
    const auto r = runner.Run({"/NOGUI", "/XML", report, tree.path() + "/s"}, 30000);
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    QFile written(report);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("<SizeData Size=\"8796093022208\"")) << "the root's counters";
    const auto reopened = runner.Run({"/NOGUI", "/OPEN", report, "/XML", tree.path() + "/again.xml"}, 30000);
    EXPECT_EQ(reopened.ExitCode, 0) << reopened.Err.toStdString();
    QFile again(tree.path() + "/again.xml");
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    const QByteArray text = again.readAll();
    // The size must survive writing and reading the report again without being cut to 32 bits.
    EXPECT_TRUE(text.contains(" CDRom=\"8796093022208\" Files=\"1\"")) << text.left(3000).toStdString();
}

// The SizeData line of a folder in a written report.
QByteArray SizeDataOf(const QByteArray& report, const QString& folder)
{
    // The exact fullpath with a trailing slash finds a folder element, never a files node.
    const qsizetype at = report.indexOf("<Folder fullpath=\"" + folder.toUtf8() + "\" IsFilesNode=\"0\">");
    if (at < 0)
        return "<no folder " + folder.toUtf8() + ">";
    const qsizetype line = report.indexOf("<SizeData ", at);
    // Takes the first SizeData line after the folder, up to the newline; trimmed drops the '\r'.
    return report.mid(line, report.indexOf('\n', line) - line).trimmed();
}

// A compared report shows each folder's growth: a new file adds to its
// folders, a deleted folder shows what it held as negative values.
TEST(ScanE2E, CompareComesBeforeTheReport)
{
    TProgramRunner runner;
    QTemporaryDir tree;
    MakeTree(tree.path());
    const QString a = tree.path() + "/a";
    const QString old = tree.path() + "/old.xml", now = tree.path() + "/now.xml";
    // The baseline of a: y.dat and b/z.log, 2000 bytes in 2 files and 1 folder.
    ASSERT_EQ(runner.Run({"/NOGUI", "/XML", old, a}).ExitCode, 0);
    QFile grown(a + "/more.bin");
    ASSERT_TRUE(grown.open(QIODevice::WriteOnly));
    // The tree changes in both directions: 4321 bytes added in a new file and folder b removed.
    grown.write(QByteArray(4321, 'm'));
    grown.close();
    ASSERT_TRUE(QDir(a + "/b").removeRecursively()); // held z.log, 1000 bytes
    const QString rows = tree.path() + "/now.txt";
    // The /COMPARE before the outputs makes both exports show differences against old.xml.
    const auto r = runner.Run({"/NOGUI", "/COMPARE", old, "/XML", now, "/SAVE", rows, a}, 30000);
    ASSERT_TRUE(r.Finished);
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.isEmpty()) << r.Err.toStdString();
    QFile report(now);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QByteArray text = report.readAll();
    EXPECT_TRUE(text.contains("<IsCompared>-1</IsCompared>"));
    const QByteArray root = SizeDataOf(text, a + "/"), gone = SizeDataOf(text, a + "/b/");
    // 4321 minus 1000 is 3321; one file added and one removed leaves Files 0, and losing b gives
    // Folders -1.
    EXPECT_TRUE(root.startsWith("<SizeData Size=\"3321\" ")) << "4321 bytes more, 1000 less: " << root.toStdString();
    EXPECT_TRUE(root.contains(" Files=\"0\" Folders=\"-1\" ")) << root.toStdString();
    // The removed folder keeps its row with everything it held as negative numbers: 1000 bytes and
    // 1 file.
    EXPECT_TRUE(gone.startsWith("<SizeData Size=\"-1000\" ")) << "the deleted folder: " << gone.toStdString();
    EXPECT_TRUE(gone.contains(" Files=\"-1\" Folders=\"0\" ")) << gone.toStdString();
    EXPECT_TRUE(gone.contains(" Allocated=\"-")) << gone.toStdString();
    QFile table(rows);
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    // The comparison is named in the first four CRLF-separated lines of the text export.
    const QString header = QString::fromUtf8(table.readAll()).section("\r\n", 0, 3);
    EXPECT_TRUE(header.contains(" - Comparison with \"" + a + "/\"")) << header.toStdString();
}

TEST(ScanE2E, UnwritableReportFailsTheRun)
{
    TProgramRunner runner;
    QTemporaryDir tree;
    MakeTree(tree.path());
    const QString written = tree.path() + "/r.xml";
    // The first /XML names a folder that cannot be created; the second must still be written.
    const auto r = runner.Run({"/NOGUI", "/XML", "/proc/forbidden/r.xml", "/XML", written, tree.path()}, 30000);
    ASSERT_TRUE(r.Finished);
    EXPECT_EQ(r.ExitCode, 1);
    // Three lines in this order: the folder failure, the write failure and the error detail. The
    // trimmed text is split on LF with an optional CR.
    EXPECT_EQ(r.Err.trimmed().split(QRegularExpression("\r?\n")),
              QStringList({"Path \"/proc/forbidden\": Unable to create directory",
                           "An error occurred while writing to the file: /proc/forbidden/r.xml", "Error: Unable to create directory"}))
        << r.Err.toStdString();
    EXPECT_TRUE(QFile::exists(written)) << "the other outputs are still written";
}

// Without a display nobody could see a window: every run behaves as with
// /NOGUI, whether it asks for outputs or not.
TEST(ScanE2E, WithoutADisplayRunsAreWindowless)
{
    // The runner removes the display variables, so these runs without /NOGUI must still end by
    // themselves.
    TProgramRunner runner;
    QTemporaryDir tree;
    MakeTree(tree.path());
    const struct {
        QStringList Arguments;
        const char* Printed;
    } cases[] = {
        {{tree.path() + "/a"}, ""},
        {{"/SAVE", tree.path() + "/out.txt", tree.path() + "/a"}, ""},
        {{"/FILELIST", tree.path() + "/a"}, "y.dat"},
    };
    for (const auto& c : cases) {
        const auto r = runner.Run(c.Arguments, 30000);
        ASSERT_TRUE(r.Finished) << c.Arguments.join(' ').toStdString() << ": the run must end by itself";
        EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
        EXPECT_TRUE(r.Err.isEmpty()) << r.Err.toStdString();
        EXPECT_TRUE(r.Out.contains(c.Printed)) << r.Out.toStdString();
    }
    QFile text(tree.path() + "/out.txt");
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    // In the text export the root row holds the path without a trailing slash, followed by a tab.
    EXPECT_TRUE(text.readAll().contains(("\r\n" + tree.path() + "/a\t").toUtf8())) << "the root's row";
}

} // namespace
