#include "ProgramRunner.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Exports of the real ncdu and of ours, read by both. The fixture:
//   top.txt 2048, big/data.bin 3 MiB, big/inner/a.log 1 MiB, small/s.txt
//   10000 and its hard link small/s-link.txt, holes/hole.img 1 GiB without
//   blocks, and two files with hostile names: q"uo\te<01><7f> (7 bytes) and
//   bad<ff>.txt (9 bytes).
class NcduE2E : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Names that are not UTF-8 cannot be removed through Qt's text paths.
        std::error_code ignored;
        std::filesystem::remove_all(Dir.path().toStdString(), ignored);
    }

    void SetUp() override
    {
        Ncdu = QStandardPaths::findExecutable("ncdu");
        if (Ncdu.isEmpty())
            GTEST_SKIP() << "ncdu is not installed (scripts/install-deps.sh installs it)";
        Root = Dir.path() + "/tree";
        for (const char* folder : {"/big/inner", "/small", "/holes"})
            ASSERT_TRUE(QDir().mkpath(Root + folder));
        Write("/top.txt", 2048);
        Write("/big/data.bin", 3 << 20);
        Write("/big/inner/a.log", 1 << 20);
        Write("/small/s.txt", 10000);
        ASSERT_EQ(::link(Bytes("/small/s.txt").c_str(), Bytes("/small/s-link.txt").c_str()), 0);
        Write("/holes/hole.img", 0);
        ASSERT_EQ(::truncate(Bytes("/holes/hole.img").c_str(), 1 << 30), 0);
        Write(std::string("/q\"uo\\te\x01\x7f"), 7);
        Write(std::string("/bad\xff.txt"), 9);
        struct statvfs vfs;
        ASSERT_EQ(statvfs(Root.toLocal8Bit().constData(), &vfs), 0);
        FourKClusters = vfs.f_bsize == 4096;
    }

    std::string Bytes(const std::string& relative) const { return Root.toStdString() + relative; }

    void Write(const std::string& relative, int size)
    {
        const int fd = ::open(Bytes(relative).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << relative;
        const std::string data(size_t(size), 'k');
        ASSERT_EQ(::write(fd, data.data(), data.size()), ssize_t(data.size()));
        ::close(fd);
    }

    // Runs ncdu; the export it writes goes to output.
    int RunNcdu(const QStringList& arguments, const QString& output = {})
    {
        QProcess process;
        if (!output.isEmpty())
            process.setStandardOutputFile(output);
        process.start(Ncdu, QStringList{"--ignore-config", "-0"} + arguments);
        if (!process.waitForFinished(60000))
            return -1;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // Runs a shell pipeline (compressing an export as an administrator would).
    static int Shell(const QString& command)
    {
        QProcess process;
        process.start("/bin/sh", {"-c", command});
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    TProgramResult Run(QStringList arguments)
    {
        arguments.prepend("/NOGUI");
        return Runner.Run(arguments);
    }

    // The rows of a text report with plain numbers, without the two date
    // columns (an export without times has none): path, size, allocated,
    // files, folders, percent.
    // source: a folder to scan, or a file to open.
    std::string Rows(const QString& source, bool open = true)
    {
        const QString out = Dir.path() + "/rows.txt";
        QFile::remove(out);
        const QStringList output{"/SAVE", out};
        const TProgramResult r = Run(QStringList{"/UsePlainNumbers", "true", "/EXPAND", "9"}
                                     + (open ? QStringList{"/OPEN", source} + output : output + QStringList{source}));
        EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
        QFile file(out);
        if (!file.open(QIODevice::ReadOnly))
            return "<missing>";
        QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n");
        const qsizetype header = lines.indexOf(QRegularExpression("^Full Path.*"));
        QStringList rows;
        for (const QString& line : lines.mid(header + 1)) {
            QStringList cells = line.split('\t');
            for (QString& cell : cells)
                cell = cell.trimmed();
            rows.append(cells.mid(0, 6).join('|'));
        }
        rows.sort();
        return rows.join('\n').toStdString();
    }

    static QByteArray Read(const QString& name)
    {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir Dir;
    TProgramRunner Runner;
    QString Ncdu;
    QString Root;
    bool FourKClusters = false;
};

// The figures of the fixture with 4 KiB clusters: 8 files, 4 folders.
const char* const RootRow = "|1077958192|4247552|8|4|100.0";

TEST_F(NcduE2E, ExportsOfTheRealNcduLoadWithTheTotalsOfOurScan)
{
    const std::string scanned = Rows(Root, false);
    if (FourKClusters) {
        EXPECT_NE(scanned.find((Root + RootRow).toStdString()), std::string::npos) << scanned;
    }
    const QString plain = Dir.path() + "/plain.ncdu";
    const QString extended = Dir.path() + "/extended.ncdu";
    ASSERT_EQ(RunNcdu({"-o", plain, Root}), 0);
    ASSERT_EQ(RunNcdu({"-e", "-o", extended, Root}), 0);
    // As an administrator sends it from a server: compressed on the way.
    const QString zstd = Dir.path() + "/host.ncdu.zst";
    const QString gzip = Dir.path() + "/host.gz";
    ASSERT_EQ(Shell(QString("'%1' --ignore-config -0 -o- '%2' | zstd -q > '%3'").arg(Ncdu, Root, zstd)), 0);
    ASSERT_EQ(Shell(QString("'%1' --ignore-config -0 -o- '%2' | gzip > '%3'").arg(Ncdu, Root, gzip)), 0);
    for (const QString& file : {plain, extended, zstd, gzip})
        EXPECT_EQ(Rows(file), scanned) << file.toStdString();
}

TEST_F(NcduE2E, OurExportOpensInNcduAndComesBackWithTheSameTotals)
{
    const std::string scanned = Rows(Root, false);
    const QString ours = Dir.path() + "/ours.ncdu";
    const TProgramResult r = Run({"/NCDU", ours, Root});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_EQ(Rows(ours), scanned);
    // ncdu reads it and writes it again: names, sizes and links survive.
    const QString again = Dir.path() + "/again.ncdu";
    ASSERT_EQ(RunNcdu({"-f", ours, "-o", again}), 0);
    const QByteArray text = Read(again);
    EXPECT_TRUE(text.contains(R"({"name":"q\"uo\\te\u0001\u007f","asize":7,"dsize":4096})") || !FourKClusters) << text.toStdString();
    EXPECT_TRUE(text.contains("{\"name\":\"bad\xff.txt\",\"asize\":9")) << text.toStdString();
    EXPECT_TRUE(text.contains(R"("name":"s-link.txt","asize":10000,"dsize":12288,"ino":)") || !FourKClusters);
    EXPECT_EQ(Rows(again), scanned);
}

// With /KEEPFILES the export writes what the scan listed instead of listing
// the disk again: the same file, to the byte, with filters or without.
TEST_F(NcduE2E, KeptFilesWriteTheExportTheDiskWould)
{
    const QRegularExpression stamp(R"("timestamp":\d+)");
    for (const QStringList& filters : {QStringList{}, QStringList{"/EXCLUDE", "inner *.txt"}, QStringList{"/FILTER", "*.bin"}}) {
        SCOPED_TRACE(filters.join(' ').toStdString());
        const QString listed = Dir.path() + "/listed.ncdu";
        const QString kept = Dir.path() + "/kept.ncdu";
        TProgramResult r = Run(filters + QStringList{"/NCDU", listed, Root});
        ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
        r = Run(filters + QStringList{"/KEEPFILES", "/NCDU", kept, Root});
        ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
        const QString fromDisk = QString::fromLatin1(Read(listed)).replace(stamp, "");
        const QString fromScan = QString::fromLatin1(Read(kept)).replace(stamp, "");
        EXPECT_EQ(fromScan.toStdString(), fromDisk.toStdString());
        EXPECT_TRUE(fromScan.contains(R"({"name":"data.bin","asize":3145728,)")) << fromScan.toStdString();
    }
}

TEST_F(NcduE2E, ALoadedExportWrittenAgainKeepsItsSizesInNcdu)
{
    const QString first = Dir.path() + "/first.ncdu";
    const QString summary = Dir.path() + "/summary.ncdu";
    ASSERT_EQ(RunNcdu({"-o", first, Root}), 0);
    const TProgramResult r = Run({"/OPEN", first, "/NCDU", summary});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    // ncdu adds the folders' own sizes up to ours.
    const QString again = Dir.path() + "/again.ncdu";
    ASSERT_EQ(RunNcdu({"-f", summary, "-o", again}), 0);
    const QByteArray text = Read(again);
    const QRegularExpression top(R"(\[\{"name":"[^"]*","asize":(\d+),"dsize":(\d+))");
    const QRegularExpressionMatch m = top.match(QString::fromUtf8(text));
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    if (FourKClusters) {
        // The root's own files: top.txt and the two hostile names.
        EXPECT_EQ(m.captured(1), "2064");
        EXPECT_EQ(m.captured(2), QString::number(3 * 4096 + 3 * 4096)) << "its three files and its three subfolders' clusters";
    }
}

TEST_F(NcduE2E, ABrokenExportFailsWithItsPlace)
{
    const QString bad = Dir.path() + "/bad.ncdu";
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[1,2,{},\n[{\"name\":\"/srv\"},\n{\"name\":\"f\",\"asize\":-5}]]\n");
    file.close();
    const QString out = Dir.path() + "/out.xml";
    const TProgramResult r = Run({"/OPEN", bad, "/XML", out});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(r.Err.contains(QString("Path \"%1\": Line 3, byte 21: \"asize\" must be a whole number from 0 to 9223372036854775807").arg(bad)))
        << r.Err.toStdString();
    EXPECT_FALSE(QFile::exists(out));
}

} // namespace
