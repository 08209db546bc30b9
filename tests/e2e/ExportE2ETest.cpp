/*
 * Runs the program windowless on a small fixed tree and checks what its export switches write. The
 * outputs covered are text, CSV, HTML and XML reports, file lists on standard output, extension
 * and owner lists with their encodings, and chart images. Other tests cover expansion and sort
 * options, numbers that follow the locale, exclusion patterns, output naming across several roots
 * and outputs that fail alone. SetUp builds the tree and notes whether the volume uses 4096-byte
 * blocks. Run forces a locale and UTC and adds /NOGUI, and Read and Rows split written files at
 * "\r\n". The last test checks that a FIFO, a device, a symbolic link and appended standard output
 * are written into, not replaced.
 */
#include "ProgramRunner.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QStringDecoder>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/statvfs.h>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// A fixture with known sizes and dates:
//   big/data.bin 3 MiB, big/inner/a.log 1 MiB, small/s.txt 10000, top.txt 2048.
class ExportE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tree sits one level below the temporary folder, so outputs written into Dir stay
        // outside the scanned tree.
        Root = Dir.path() + "/tree";
        for (const char* folder : {"/big/inner", "/small"})
            ASSERT_TRUE(QDir().mkpath(Root + folder));
        Write("/big/data.bin", 3 << 20);
        Write("/big/inner/a.log", 1 << 20);
        Write("/small/s.txt", 10000);
        Write("/top.txt", 2048);
        struct statvfs vfs;
        ASSERT_EQ(statvfs(Root.toLocal8Bit().constData(), &vfs), 0);
        // Only the test with exact allocated figures depends on this flag and skips without it.
        FourKClusters = vfs.f_bsize == 4096;
    }

    // Writes size bytes of filler. The folder must already exist, so callers create subfolders
    // first.
    void Write(const QString& name, int size)
    {
        QFile file(Root + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'k'));
    }

    // Every file and folder changed and read on 5 March 2024, 12:00 UTC.
    void SetTimes()
    {
        const struct timespec when[2] = {{1709640000, 0}, {1709640000, 0}};
        // The empty string stands for the root itself, so every row, including the root's, carries
        // the same dates.
        for (const char* path : {"/big/data.bin", "/big/inner/a.log", "/small/s.txt", "/top.txt", "/big/inner", "/big", "/small", ""})
            ASSERT_EQ(utimensat(AT_FDCWD, (Root + path).toLocal8Bit().constData(), when, 0), 0);
    }

    TProgramResult Run(QStringList arguments, const char* locale = "en_US.UTF-8")
    {
        QProcessEnvironment env;
        // LC_ALL overrides every locale category, so number and date formats depend only on the
        // argument. TZ=UTC keeps the dates independent of the machine's zone.
        env.insert("LC_ALL", locale);
        env.insert("TZ", "UTC");
        arguments.prepend("/NOGUI");
        return Runner.Run(arguments, 60000, &env);
    }

    static QString Read(const QString& name)
    {
        QFile file(name);
        // "<missing>" instead of an empty string makes an unwritten file fail comparisons visibly.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString("<missing>");
    }

    // The rows of a text export: the lines after the column header.
    static QStringList Rows(const QString& text)
    {
        QStringList lines = text.split("\r\n");
        // The header line is the one starting "Full Path". Everything after it is returned,
        // including the empty string left by the final line end.
        const qsizetype header = lines.indexOf(QRegularExpression("^Full Path.*"));
        return header < 0 ? QStringList{"<no header>"} : lines.mid(header + 1);
    }

    QTemporaryDir Dir;
    TProgramRunner Runner;
    QString Root;
    bool FourKClusters = false;
};

// An excluded name with a blank is one pattern: "my docs" leaves
// "mystery.txt" alone.
TEST_F(ExportE2E, ExcludedNamesKeepTheirBlanks)
{
    ASSERT_TRUE(QDir().mkpath(Root + "/my docs"));
    Write("/my docs/x.bin", 500);
    Write("/mystery.txt", 300);
    Write("/old.bak", 200);
    // The list splits at the semicolon only, so "my docs" stays one pattern beside the glob
    // "*.bak".
    const TProgramResult r = Run({"/EXCLUDE", "my docs; *.bak", "/FILELIST", Root});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Out.contains("mystery.txt")) << r.Out.toStdString();
    EXPECT_TRUE(r.Out.contains("top.txt"));
    // x.bin is left out because its folder matches the pattern, while mystery.txt only shares a
    // prefix with it.
    EXPECT_FALSE(r.Out.contains("x.bin"));
    EXPECT_FALSE(r.Out.contains("old.bak"));
}

// The header block of a CSV file is quoted like its cells: a title with the
// separator, a quote or a line break stays one cell.
TEST_F(ExportE2E, CsvHeaderLinesAreQuotedCells)
{
    const QString csv = Dir.path() + "/t.csv";
    // The title holds the separator, quotes and a bare line break, all of which must stay inside
    // one cell.
    const TProgramResult r = Run({"/TITLE", "Weekly, \"big\"\nreport", "/SAVE", csv, Root});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    const QStringList lines = Read(csv).split("\r\n");
    ASSERT_GE(lines.size(), 4);
    // Inner quotes are doubled. The bare "\n" inside the cell does not split the line, because
    // lines end with "\r\n".
    EXPECT_EQ(lines[2].toStdString(), "\"  Weekly, \"\"big\"\"\nreport\"") << "the line break stays inside the quoted cell";
}

TEST_F(ExportE2E, TextExportRowsFollowTheExpandedTreeInSizeOrder)
{
    if (!FourKClusters)
        GTEST_SKIP() << "the expected figures assume 4096-byte clusters";
    SetTimes();
    const QString out = Dir.path() + "/out.txt";
    // Plain numbers make the size columns exact byte counts.
    const auto r = Run({"/UsePlainNumbers", "true", "/SAVE", out, Root});
    ASSERT_TRUE(r.Finished);
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    const QString text = Read(out);
    const QStringList lines = text.split("\r\n");
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0], "") << "the text starts with an empty line";
    EXPECT_TRUE(lines[1].startsWith("Kelvane Professional Report, ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("  " + Root)) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith("Drive: ")) << lines[3].toStdString();
    // section('(', -1) takes the text after the last '(', so this checks only that the cluster
    // size stands just before the final bracket.
    EXPECT_TRUE(lines[3].endsWith("4096 Bytes per Cluster (" + lines[3].section('(', -1))) << lines[3].toStdString();
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5],
              "Full Path      \tSize           \tAllocated      \tFiles          \tFolders        \t% of Parent    \t"
              "Last Change    \tLast Access    ");
    // Subfolders charge one cluster to their parent; the files item shares
    // its folder's own file counters.
    const QStringList expected = {
        Root + "\t4206352\t4222976\t4 \t3 \t100.0\t3/5/24\t3/5/24",
        Root + "/big\t4194304\t4198400\t2 \t1 \t99.7\t3/5/24\t3/5/24",
        Root + "/small\t10000\t12288\t1 \t0 \t0.2\t3/5/24\t3/5/24",
        Root + "/*.*\t2048\t4096\t1 \t2 \t0.0\t\t",
        "",
    };
    // The files total 3145728 + 1048576 + 10000 + 2048 = 4206352 bytes. Their clusters take
    // 4210688 bytes, and three subfolders add one cluster each, giving 4222976. big is 4194304 /
    // 4206352 = 99.7 %. The "*.*" row carries the root's own 1 file and 2 subfolders.
    EXPECT_EQ(Rows(text), expected);
}

TEST_F(ExportE2E, ExpandLevelsAndSortTypesShapeTheExport)
{
    const QString out = Dir.path() + "/out.txt";
    // Collects the first cell of each non-empty row with the root prefix cut off, so "" stands for
    // the root itself.
    auto shownAfter = [&](const QStringList& arguments) {
        const auto r = Run(arguments);
        EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
        QStringList shown;
        for (const QString& row : Rows(Read(out)))
            if (!row.isEmpty())
                shown.append(row.section('\t', 0, 0).mid(Root.size()));
        return shown;
    };
    auto names = [&](const QStringList& arguments) { return shownAfter(arguments + QStringList{"/SAVE", out, Root}); };
    // Level 2 opens the root and big; rows follow size order, so big's files (3 MiB) come before
    // inner (1 MiB).
    EXPECT_EQ(names({"/EXPAND", "2"}), QStringList({"", "/big", "/big/*.*", "/big/inner", "/small", "/*.*"}));
    // Under a size threshold, only folders at or above it open: the root (4206352) and big
    // (4194304) do, while inner and small stay closed.
    EXPECT_EQ(names({"/EXPAND", "3MB"}), QStringList({"", "/big", "/big/*.*", "/big/inner", "/small", "/*.*"}))
        << "only folders over 3 MB open";
    EXPECT_EQ(names({"/EXPAND", "4MB"}), QStringList({"", "/big", "/big/*.*", "/big/inner", "/small", "/*.*"}))
        << "exactly 4 MB is not below the threshold";
    // 5 MB is above even the root's total, so only the root row appears.
    EXPECT_EQ(names({"/EXPAND", "5MB"}), QStringList({""}));
    EXPECT_EQ(names({"/EXPAND", "9", "/SortType", "stName"}),
              QStringList({"", "/big", "/big/inner", "/big/*.*", "/small", "/*.*"}))
        << "by name, the files item comes after the subfolders";

    const QString report = Dir.path() + "/r.xml";
    // The XML report is loaded with /OPEN and no path to scan. /SAVE then writes from the loaded
    // tree.
    ASSERT_EQ(Run({"/XML", report, Root}).ExitCode, 0);
    EXPECT_EQ(shownAfter({"/OPEN", report, "/EXPAND", "2", "/SAVE", out}),
              QStringList({"", "/big", "/big/*.*", "/big/inner", "/small", "/*.*"}))
        << "a loaded report opens the same levels";
}

TEST_F(ExportE2E, NumbersFollowTheLocale)
{
    const QString out = Dir.path() + "/out.txt";
    const struct {
        const char* Locale;
        const char* Size;
        const char* Percent;
    } cases[] = {
        {"en_US.UTF-8", "4,107.8 KB", "100.0 %"},
        {"de_DE.UTF-8", "4.107,8 KB", "100,0 %"},
    };
    for (const auto& c : cases) {
        const auto r = Run({"/SizeUnit", "Kilo", "/SAVE", out, Root}, c.Locale);
        ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
        const QStringList cells = Rows(Read(out)).value(0).split('\t');
        ASSERT_GE(cells.size(), 6) << c.Locale;
        EXPECT_EQ(cells[1], c.Size) << c.Locale;
        // The sixth cell is "% of Parent"; the root row is always 100 %.
        EXPECT_EQ(cells[5], c.Percent) << c.Locale;
    }
}

TEST_F(ExportE2E, CsvUsesTheListSeparatorAndQuotesWhereNeeded)
{
    // A folder name with the separator and quotes forces quoting in the CSV.
    ASSERT_TRUE(QDir().mkpath(Root + "/odd, \"name\""));
    Write("/odd, \"name\"/f", 5);
    const QString out = Dir.path() + "/out.CSV";
    const struct {
        const char* Locale;
        const char* Separator;
        const char* Size; // grouping is dropped where it would clash
    } cases[] = {
        {"en_US.UTF-8", ",", "4107.8 KB"},
        {"de_DE.UTF-8", ";", "4.107,8 KB"},
    };
    for (const auto& c : cases) {
        const auto r = Run({"/SizeUnit", "Kilo", "/SAVE", out, Root}, c.Locale);
        ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
        const QString text = Read(out);
        // In English the separator is a comma, so the grouping comma is dropped. In German the
        // separator is ';', so grouping with '.' stays.
        EXPECT_TRUE(text.contains(Root + c.Separator + c.Size + c.Separator)) << c.Locale << "\n" << text.toStdString();
        // The whole path is quoted and its inner quotes doubled, while paths without special
        // characters stay unquoted.
        EXPECT_TRUE(text.contains("\"" + Root + "/odd, \"\"name\"\"\"" + c.Separator)) << c.Locale << "\n" << text.toStdString();
    }
}

TEST_F(ExportE2E, HtmlEscapesEveryTextAndPadsTheTitles)
{
    // The name holds every character HTML needs escaped: &, <, > and ".
    ASSERT_TRUE(QDir().mkpath(Root + "/a&<b>\"c"));
    const QString out = Dir.path() + "/page.html";
    const auto r = Run({"/HTML", out, Root});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    const QStringList lines = Read(out).split("\r\n");
    ASSERT_GE(lines.size(), 14);
    EXPECT_EQ(lines[0], "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\" >");
    EXPECT_EQ(lines[3], "<TITLE>Kelvane Professional Report, " + Root + "/</TITLE>");
    EXPECT_TRUE(lines[5].startsWith("<link rel=\"stylesheet\" href=\"file:///")) << lines[5].toStdString();
    // Each header title is padded with blanks to 15 characters, as in the text export.
    EXPECT_TRUE(lines.contains("<table border=1 cellpadding=2><tr><th>Full Path      </th><th>Size           </th><th>Allocated      "
                               "</th><th>Files          </th><th>Folders        </th><th>% of Parent    </th><th>Last Change    "
                               "</th><th>Last Access    </th></tr>"));
    EXPECT_TRUE(Read(out).contains("<tr><td>" + Root + "/a&amp;&lt;b&gt;&quot;c</td>"));
    // The file ends with a line break, so the last element is empty and the closing tags are the
    // two before it.
    EXPECT_EQ(lines.value(lines.size() - 2), "</BODY></HTML>");
    EXPECT_EQ(lines.value(lines.size() - 3), "</TABLE>");
}

TEST_F(ExportE2E, ExtensionAndOwnerListsWithTheirEncodings)
{
    // README has no extension and .qqq is unknown, which tests the "(none)" row and a description
    // made from the extension.
    Write("/small/README", 7);
    Write("/big/x.qqq", 1);
    // The "lists" folder does not exist yet, so the run must create it before writing.
    const QString extensions = Dir.path() + "/lists/ext.csv", owners = Dir.path() + "/lists/own.txt";
    const auto r = Run({"/EXTENSIONSLIST", extensions, "/USERSLIST", owners, Root});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();

    QFile csv(extensions);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray csvBytes = csv.readAll();
    ASSERT_TRUE(csvBytes.startsWith("\xEF\xBB\xBF")) << "UTF-8 with its byte-order mark";
    const QStringList csvLines = QString::fromUtf8(csvBytes.mid(3)).split("\r\n");
    EXPECT_EQ(csvLines.value(0), "\"Extension\",\"Size\",\"Allocated\",\"Percent\",\"Files\",\"Description\"");
    // Rows are largest first: .bin holds 3145728 of 4206360 bytes, which is 74.8 %.
    EXPECT_TRUE(csvLines.value(1).startsWith("\".bin\",\"3.0 MB\",\"3.0 MB\",\"74.8 %\",\"1 \",")) << "largest first";
    EXPECT_TRUE(csvLines.contains("\"(none)\",\"0.0 MB\",\"0.0 MB\",\"0.0 %\",\"1 \",\"No file extension\"")) << csvBytes.toStdString();
    EXPECT_TRUE(csvLines.contains("\".qqq\",\"0.0 MB\",\"0.0 MB\",\"0.0 %\",\"1 \",\"QQQ File\"")) << csvBytes.toStdString();

    QFile txt(owners);
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
    const QByteArray txtBytes = txt.readAll();
    ASSERT_TRUE(txtBytes.startsWith("\xFF\xFE")) << "UTF-16 little-endian with its byte-order mark";
    QStringDecoder utf16(QStringDecoder::Utf16LE);
    const QStringList txtLines = QString(utf16(txtBytes.mid(2))).split("\r\n");
    EXPECT_EQ(txtLines.value(0), "Name\tSize\tAllocated\tPercent\tFiles");
    // All six files share one owner, who holds 100 % of the roughly 4.0 MB.
    EXPECT_TRUE(txtLines.value(1).endsWith("\t4.0 MB\t4.0 MB\t100.0 %\t6 ")) << txtLines.value(1).toStdString();
}

TEST_F(ExportE2E, FileListGoesToStandardOutputWithoutAWindow)
{
    const auto r = Run({"/FILELIST", Root});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    const QStringList lines = r.Out.split("\r\n");
    ASSERT_GE(lines.size(), 7) << r.Out.toStdString();
    EXPECT_EQ(lines[0], "Kelvane Professional - File List of " + Root + "/");
    EXPECT_EQ(lines[2], "File\tSize in Bytes\tLast Access\tLast Change\tCreation Date");
    // The root's own file is listed before anything in its subfolders.
    EXPECT_TRUE(lines[3].startsWith(Root + "/top.txt\t2048\t")) << "a folder's files come before its subfolders";
    QStringList files;
    for (const QString& line : lines.mid(3))
        if (!line.isEmpty())
            files.append(line.section('\t', 0, 0).mid(Root.size()));
    // Sorted, because the order across subfolders is not what this test checks.
    files.sort();
    EXPECT_EQ(files, QStringList({"/big/data.bin", "/big/inner/a.log", "/small/s.txt", "/top.txt"}));
}

TEST_F(ExportE2E, OutputsApplyToLaterPathsAndEachRootWritesItsOwnFile)
{
    const QString out = Dir.path() + "/o.txt";
    // An output switch applies only to paths after it. small writes o.txt under the name given,
    // inner writes o_2.txt and the earlier big writes nothing.
    auto r = Run({Root + "/big", "/SAVE", out, Root + "/small", Root + "/big/inner"});
    ASSERT_TRUE(r.Finished) << "the run ends by itself";
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_TRUE(Read(out).contains(Root + "/small\t")) << "the first path after the switch writes the name as given";
    EXPECT_TRUE(Read(Dir.path() + "/o_2.txt").contains(Root + "/big/inner\t"));
    EXPECT_FALSE(QFile::exists(Dir.path() + "/o_3.txt")) << "the path before the switch writes nothing";

    // /DATE adds a time stamp to each output name, and the two kinds of output use different stamp
    // patterns. Sorting by name puts e_ first.
    r = Run({"/DATE", "/SAVE", Dir.path() + "/stamped/s.txt", "/EXTENSIONSLIST", Dir.path() + "/stamped/e.txt", Root});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    const QStringList stamped = QDir(Dir.path() + "/stamped").entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(stamped.size(), 2) << stamped.join(' ').toStdString();
    EXPECT_TRUE(QRegularExpression("^e_\\d\\d-\\d\\d-\\d\\d_\\d{4}\\.txt$").match(stamped[0]).hasMatch()) << stamped[0].toStdString();
    EXPECT_TRUE(QRegularExpression("^s_\\d{6}-\\d{4}\\.txt$").match(stamped[1]).hasMatch()) << stamped[1].toStdString();
}

TEST_F(ExportE2E, AFailedOutputFailsTheRunAndTheOthersAreWritten)
{
    // A plain file named "file" makes any path below it impossible to open.
    QFile blocker(Dir.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString html = Dir.path() + "/ok.html", xml = Dir.path() + "/ok.xml";
    const auto r = Run({"/SAVE", Dir.path() + "/file/not-a-folder/x.txt", "/HTML", html, "/XML", xml, Root});
    ASSERT_TRUE(r.Finished);
    // A failed output gives status 1, apart from the 2 of command-line errors, while the other
    // outputs are still written.
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(r.Err.contains("An error occurred while opening the file: " + Dir.path() + "/file/not-a-folder/x.txt")) << r.Err.toStdString();
    EXPECT_TRUE(Read(html).contains("</TABLE>"));
    EXPECT_TRUE(Read(xml).contains("<Path>" + Root + "/</Path>"));
}

TEST_F(ExportE2E, AMediumWithoutColumnsIsReportedAndStillExported)
{
    QDir().mkpath(Runner.Home() + "/config/Brask Software");
    QFile settings(Runner.SettingsFile());
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    QByteArray ini;
    // Hiding these columns for Media2 leaves the text export no column to show. The run reports
    // that on standard error but still writes the header.
    for (int column : {1, 2, 3, 4, 7, 8, 9, 10})
        ini += QString("[Column%1/Media2]\nColumnVisible=false\n").arg(column).toUtf8();
    settings.write(ini);
    settings.close();
    const QString out = Dir.path() + "/none.txt";
    const auto r = Run({"/SAVE", out, Root});
    EXPECT_TRUE(r.Err.contains("No column activated for Text Export!!")) << r.Err.toStdString();
    EXPECT_TRUE(Read(out).contains("Kelvane Professional Report, "));
}

TEST_F(ExportE2E, ChartImagesWithoutADisplay)
{
    const QString pie = Dir.path() + "/pie.png", bars = Dir.path() + "/bars.PNG", page = Dir.path() + "/page.html";
    auto r = Run({"/HTML", page, "/PIECHART", pie, Root});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    QImage image(pie);
    // Charts are drawn at 800 by 800 even without a display.
    ASSERT_EQ(image.size(), QSize(800, 800));
    // "big" holds almost everything: right of the centre the pie shows the
    // first palette colour (red).
    EXPECT_EQ(image.pixelColor(450, 420).rgb() & 0xFFFFFF, 0xFF0000u) << std::hex << image.pixelColor(450, 420).rgb();
    // The page refers to the chart by its bare file name, since both are saved side by side.
    EXPECT_TRUE(Read(page).contains("<p align=\"center\"><img src=\"pie.png\"></p>")) << "the page shows the chart beside it";

    // The upper-case .PNG extension is still taken as a PNG image.
    r = Run({"/BARCHART", bars, Root});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    image = QImage(bars);
    ASSERT_EQ(image.size(), QSize(800, 800));
    int silver = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); x += 4)
            silver += (image.pixel(x, y) & 0xFFFFFF) == 0xC0C0C0 ? 1 : 0;
    EXPECT_GT(silver, 1000) << "the size bars are silver";
}

} // namespace

// An output that is not a regular file is written into, never replaced: a
// device stays a device, a FIFO's reader gets the report, a log that standard
// output is appended to keeps its earlier lines, and a symbolic link stays a
// link to the file that now holds the report.
TEST_F(ExportE2E, OutputsThatAreNotRegularFilesAreWrittenIntoInPlace)
{
    const QString fifo = Dir.path() + "/fifo", log = Dir.path() + "/log", link = Dir.path() + "/link", linked = Dir.path() + "/linked.xml";
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(linked, link));
    // A null device of the test's own where it may make one: a program that
    // replaced /dev/null would harm the machine when run by root.
    QString device = Dir.path() + "/null";
    // Making a device node needs privilege; otherwise the test falls back to the system's null
    // device.
    if (mknod(device.toLocal8Bit().constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        device = "/dev/null";
    // The earlier line shows whether a file was appended to or replaced.
    for (const QString& file : {log, linked}) {
        QFile earlier(file);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier line\n");
    }
    // The name's own inode and kind: a link is not followed.
    auto inodeOf = [](const QString& path) {
        struct stat st {};
        // A missing path gives (0, 0), so a target that vanishes or is recreated shows up as a
        // change.
        return lstat(path.toLocal8Bit().constData(), &st) == 0 ? std::pair(st.st_ino, st.st_mode & S_IFMT) : std::pair(ino_t(0), mode_t(0));
    };
    const auto logInode = inodeOf(log);
    // A child reads the FIFO: should the FIFO be replaced, it is killed
    // instead of waiting for ever.
    QProcess reader;
    // cat must already be reading the FIFO, or the program's open for writing would block.
    reader.start("cat", {fifo});
    ASSERT_TRUE(reader.waitForStarted());
    struct TCase {
        QString Switch, Target;
    };
    const TCase cases[] = {
        {"/XML", device},
        {"/SAVE", fifo},
        {"/SAVE", "/dev/stdout"},
        {"/XML", link},
    };
    // Standard output of the following runs is appended to the log, so the /dev/stdout case writes
    // through it.
    Runner.AppendStandardOutputTo(log);
    for (const TCase& c : cases) {
        const auto before = inodeOf(c.Target);
        const auto r = Run({c.Switch, c.Target, Root});
        EXPECT_EQ(r.ExitCode, 0) << c.Target.toStdString() << ": " << r.Err.toStdString();
        // An unchanged inode and file type mean the target was written into, not replaced by a new
        // file.
        EXPECT_EQ(inodeOf(c.Target), before) << c.Target.toStdString() << " was replaced";
    }
    // A bounded wait: cat is killed if it never sees the end of the FIFO.
    if (!reader.waitForFinished(10000))
        reader.kill();
    const QByteArray fromFifo = reader.readAllStandardOutput();
    EXPECT_TRUE(fromFifo.contains("Kelvane Professional Report, ")) << fromFifo.left(200).toStdString();
    // The log is still the same file and, as the next checks show, keeps its earlier line ahead of
    // the report.
    EXPECT_EQ(inodeOf(log), logInode);
    const QString logText = Read(log);
    EXPECT_TRUE(logText.startsWith("earlier line\n")) << logText.left(200).toStdString();
    EXPECT_TRUE(logText.contains("Kelvane Professional Report, ")) << logText.left(200).toStdString();
    EXPECT_TRUE(Read(linked).contains("<Path>" + Root + "/</Path>")) << "the link's target holds the report";
}
