/*
 * Runs the built program through TProgramRunner with command-line switches and checks the files,
 * messages and history it leaves behind. The fixture builds a small tree of three 1000-byte files
 * and an output folder in a temporary directory. One test walks a table of TPromise rows, each
 * naming its arguments, expected exit code, expected standard error lines and a check of the
 * written files. The other tests cover the unsorted listing order, names escaped byte by byte,
 * command-line paths that are not UTF-8, and the shared history file.
 */
#include "ProgramRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The content of a file named by its bytes.
QByteArray ReadLocal(const QByteArray& name)
{
    // Opens the name with POSIX open so its bytes reach the file system without passing through
    // Qt's text decoding. With AutoCloseHandle, the QFile closes the descriptor when it is
    // destroyed.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return "<missing>";
    return file.readAll();
}

QByteArray ReadBytes(const QString& name)
{
    QFile file(name);
    // An unreadable or absent file gives "<missing>", so contains and startsWith checks on it
    // fail.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The lines of a text export, without the line breaks.
QStringList Lines(const QString& name)
{
    // Exports end their lines with CRLF, so a file ending in a line break leaves one empty last
    // element. A missing file yields the single line "<missing>", and the size assertions that
    // follow then fail.
    return QString::fromUtf8(ReadBytes(name)).split("\r\n");
}

// The first cells of the folder rows of a tab-separated export whose
// header has been switched off or skipped: path, size, files.
QStringList Cells(const QString& row, QChar separator = '\t')
{
    const QStringList cells = row.split(separator);
    // A row with fewer than four cells is returned whole as a single item, so a failed comparison
    // prints the complete row.
    if (cells.size() < 4)
        return QStringList(row);
    QStringList first;
    // Keeps cells 0, 1 and 3 and skips cell 2, the Allocated column in the header checked below. A
    // row "root\t1000\t<allocated>\t1" gives {root, "1000", "1"}; the files cell is trimmed so
    // that padding does not break the comparison.
    first << cells[0] << cells[1] << cells[3].trimmed();
    return first;
}

// A tree with known sizes, under Dir/tree:
//   x.txt 1000, a/y.dat 1000, a/b/z.log 1000, c/ empty.
class PromisedBehaviourE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both folders live inside Dir, so TearDown removes them with everything the tests add.
        Root = Dir.path() + "/tree";
        Out = Dir.path() + "/out";
        for (const QString& folder : {Root + "/a/b", Root + "/c", Out})
            ASSERT_TRUE(QDir().mkpath(folder));
        for (const char* name : {"/x.txt", "/a/y.dat", "/a/b/z.log"}) {
            QFile file(Root + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // Known sizes give the expected totals: the root holds 3000 bytes in 3 files, a holds
            // 2000, a/b holds 1000 and c holds 0.
            file.write(QByteArray(1000, 'p'));
        }
    }

    void TearDown() override
    {
        // Names that are not UTF-8 cannot be removed through Qt's text paths.
        std::error_code ignored;
        // Errors are swallowed through the error_code, so a partly removed tree does not fail the
        // test.
        std::filesystem::remove_all(QFile::encodeName(Dir.path()).toStdString(), ignored);
    }

    // Matches the XDG_DATA_HOME that the runner sets inside its home.
    QString History() const { return Runner.Home() + "/data/Brask Software/Kelvane Professional/scanhistory.xml"; }

    QTemporaryDir Dir;
    TProgramRunner Runner;
    QString Root, Out;
};

// One row of the table test. Arguments and Err may hold the {R} and {O} placeholders, which the
// loop replaces before the run and before the comparison.
struct TPromise {
    const char* What;
    QStringList Arguments; // {R}: the tree, {O}: the output folder
    int ExitCode;
    QStringList Err; // the lines on standard error
    std::function<void(const QString& root, const QString& out, const QString& history)> Check;
};

TEST_F(PromisedBehaviourE2E, SwitchesAndOptionsDoWhatTheyPromise)
{
    // Each row runs with the same runner and tree, and the history is deleted before every run.
    const TPromise promises[] = {
        {"/FILTER counts only the matching files; a filtered scan stays out of the history",
         {"/FILTER", "*.log", "/EXPAND", "3", "/UsePlainNumbers", "true", "/SAVE", "{O}/f.txt", "{R}"},
         0,
         {},
         [](const QString& root, const QString& out, const QString& history) {
             const QStringList lines = Lines(out + "/f.txt");
             ASSERT_GE(lines.size(), 10) << lines.join('\n').toStdString();
             EXPECT_EQ(lines[2], "  " + root + "/  Filter: *.LOG ");
             // Only z.log matches, so every folder above it counts 1000 bytes in 1 file and c
             // counts nothing.
             EXPECT_EQ(Cells(lines[6]), QStringList({root, "1000", "1"}));
             EXPECT_EQ(Cells(lines[7]), QStringList({root + "/a", "1000", "1"}));
             EXPECT_EQ(Cells(lines[8]), QStringList({root + "/a/b", "1000", "1"}));
             EXPECT_EQ(Cells(lines[9]), QStringList({root + "/c", "0", "0"}));
             // The history is deleted before each run, so a Root entry here could only come from
             // this filtered scan.
             EXPECT_FALSE(ReadBytes(history).contains("<Root path=")) << ReadBytes(history).toStdString();
         }},
        {"/EXCLUDE leaves the excluded files out of every folder",
         {"/EXCLUDE", "*.log", "/EXPAND", "1", "/UsePlainNumbers", "true", "/SAVE", "{O}/e.txt", "{R}"},
         0,
         {},
         [](const QString& root, const QString& out, const QString&) {
             const QStringList lines = Lines(out + "/e.txt");
             ASSERT_GE(lines.size(), 8) << lines.join('\n').toStdString();
             EXPECT_EQ(lines[2], "  " + root + "/");
             // Excluding z.log leaves x.txt and y.dat: the root counts 2000 bytes in 2 files, and
             // a counts 1000 bytes in 1 file.
             EXPECT_EQ(Cells(lines[6]), QStringList({root, "2000", "2"}));
             EXPECT_EQ(Cells(lines[7]), QStringList({root + "/a", "1000", "1"}));
         }},
        {"/LISTSEPARATOR sets the separator of a CSV file",
         {"/LISTSEPARATOR", ";", "/UsePlainNumbers", "true", "/SAVE", "{O}/s.csv", "{R}"},
         0,
         {},
         [](const QString& root, const QString& out, const QString&) {
             const QStringList lines = Lines(out + "/s.csv");
             ASSERT_GE(lines.size(), 7) << lines.join('\n').toStdString();
             // Each column title is padded to 15 characters and followed by the separator given.
             EXPECT_TRUE(lines[5].startsWith("Full Path      ;Size           ;Allocated      ;Files          ;")) << lines[5].toStdString();
             EXPECT_EQ(Cells(lines[6], ';'), QStringList({root, "3000", "3"}));
         }},
        {"/TITLE names the root in the text report's header",
         {"/TITLE", "Nightly tree", "/SAVE", "{O}/t.txt", "{R}"},
         0,
         {},
         [](const QString&, const QString& out, const QString&) {
             const QStringList lines = Lines(out + "/t.txt");
             ASSERT_GE(lines.size(), 6) << lines.join('\n').toStdString();
             EXPECT_EQ(lines[0], "");
             EXPECT_TRUE(lines[1].startsWith("Kelvane Professional Report, ")) << lines[1].toStdString();
             EXPECT_EQ(lines[2], "  Nightly tree");
             EXPECT_TRUE(lines[3].startsWith("Drive: ")) << lines[3].toStdString();
             EXPECT_EQ(lines[4], "");
             EXPECT_TRUE(lines[5].startsWith("Full Path      \tSize           \t")) << lines[5].toStdString();
         }},
        {"/CHART writes an image of the form its name asks for",
         {"/CHART", "{O}/c.png", "/CHART", "{O}/c.bmp", "/CHART", "{O}/c.chart", "{R}"},
         0,
         {},
         [](const QString&, const QString& out, const QString&) {
             // The checks use the format signatures: the PNG signature, "BM" for a bitmap, and FF
             // D8 FF at the start of a JPEG.
             EXPECT_TRUE(ReadBytes(out + "/c.png").startsWith("\x89PNG\r\n\x1a\n"));
             EXPECT_TRUE(ReadBytes(out + "/c.bmp").startsWith("BM"));
             EXPECT_TRUE(ReadBytes(out + "/c.chart").startsWith("\xff\xd8\xff")) << "any other name: a JPEG";
             // Only the PNG and BMP files are loaded, to check that the chart is at least 800 by
             // 800 pixels.
             for (const char* name : {"/c.png", "/c.bmp"}) {
                 const QImage image(out + name);
                 EXPECT_GE(image.width(), 800) << name;
                 EXPECT_GE(image.height(), 800) << name;
             }
         }},
        {"/Media2\\IncludeHeader false writes no header block and no column titles",
         {"/Media2\\IncludeHeader", "false", "/UsePlainNumbers", "true", "/SAVE", "{O}/n.txt", "{R}"},
         0,
         {},
         [](const QString& root, const QString& out, const QString&) {
             const QStringList lines = Lines(out + "/n.txt");
             ASSERT_GE(lines.size(), 2) << lines.join('\n').toStdString();
             // With the header switched off, the first line is empty and the root row comes
             // straight after it.
             EXPECT_EQ(lines[0], "");
             EXPECT_EQ(Cells(lines[1]), QStringList({root, "3000", "3"}));
             EXPECT_FALSE(lines.join('\n').contains("Kelvane Professional Report"));
             EXPECT_FALSE(lines.join('\n').contains("Full Path"));
         }},
        {"/HTMLStyleSheet is linked in the page",
         {"/HTMLStyleSheet", "{O}/x.css", "/HTML", "{O}/p.htm", "{R}"},
         0,
         {},
         [](const QString&, const QString& out, const QString&) {
             const QByteArray page = ReadBytes(out + "/p.htm");
             const QByteArray url = "file://" + out.toUtf8().replace(" ", "%20") + "/x.css"; // the temporary folder's name has a blank
             EXPECT_TRUE(page.contains("<link rel=\"stylesheet\" href=\"" + url + "\" type=\"text/css\">"))
                 << page.toStdString();
             // Exactly one link element: the given style sheet replaces the default one rather
             // than being added to it.
             EXPECT_EQ(page.count("<link "), 1);
         }},
        {"without /HTMLStyleSheet the page links dromlet.css beside the program",
         {"/HTML", "{O}/d.htm", "{R}"},
         0,
         {},
         [](const QString&, const QString& out, const QString&) {
             // The default style sheet is looked up in the folder of DROMLET_PATH and linked as a
             // file URL with blanks encoded as %20.
             const QByteArray css = QFileInfo(DROMLET_PATH).absolutePath().toUtf8().replace(" ", "%20") + "/dromlet.css";
             const QByteArray page = ReadBytes(out + "/d.htm");
             EXPECT_TRUE(page.contains("<link rel=\"stylesheet\" href=\"file://" + css + "\" type=\"text/css\">")) << page.toStdString();
         }},
        {"outputs that fail name themselves; the others are written",
         {"/EXCEL", "{O}/x.xls", "/EMAIL", "someone@example.org", "/XML", "{O}/r.xml", "/SAVE", "{O}/r.txt", "{R}"},
         1,
         {"Spreadsheets are written as .xlsx workbooks: \"{O}/x.xls\" is written as \"{O}/x.xlsx\"",
          "Sending the report of \"{R}/\" by e-mail failed: No mail server is set: name one with the option SmtpServer"},
         [](const QString& root, const QString& out, const QString&) {
             // The XML report and the text export are still written although two other outputs
             // fail, and the run ends with exit code 1.
             EXPECT_TRUE(ReadBytes(out + "/r.xml").contains("<Path>" + root.toUtf8() + "/</Path>"));
             const QStringList lines = Lines(out + "/r.txt");
             // The root row, the root path followed by a tab, appears exactly once in the text
             // export.
             EXPECT_EQ(lines.filter(QRegularExpression("^" + QRegularExpression::escape(root) + "\t")).size(), 1) << lines.join('\n').toStdString();
             // The .xls name is written as an .xlsx workbook, which is a ZIP archive and starts
             // with PK 03 04.
             EXPECT_TRUE(ReadBytes(out + "/x.xlsx").startsWith("PK\x03\x04"));
         }},
    };
    for (const TPromise& p : promises) {
        // Labels every failure inside the loop with the row's description.
        SCOPED_TRACE(p.What);
        // Every row runs windowless, before its own arguments.
        QStringList arguments{"/NOGUI"};
        // The copy is needed because replace changes the string in place.
        for (QString a : p.Arguments)
            arguments.append(a.replace("{R}", Root).replace("{O}", Out));
        // Removing the history first lets each check see only the entries of its own run.
        QFile::remove(History());
        const auto r = Runner.Run(arguments, 60000);
        // An ASSERT here leaves the whole test, so later rows are not run after a hang.
        ASSERT_TRUE(r.Finished) << arguments.join(' ').toStdString();
        EXPECT_EQ(r.ExitCode, p.ExitCode) << r.Err.toStdString();
        QStringList err;
        for (QString line : p.Err)
            err.append(line.replace("{R}", Root).replace("{O}", Out));
        // SkipEmptyParts drops the empty piece after the last newline; the lines are compared in
        // order.
        EXPECT_EQ(r.Err.split('\n', Qt::SkipEmptyParts), err) << r.Err.toStdString();
        // An ASSERT inside a Check leaves only that lambda, so the loop goes on with the next row.
        p.Check(Root, Out, History());
    }
}

// The folder names of a folder in the order the file system lists them.
QStringList FoldersAsListed(const QString& path)
{
    QStringList names;
    // An unopenable folder gives an empty list, which the caller's size assertion then catches.
    DIR* dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        // Skips the "." and ".." entries and keeps only directories, in readdir order.
        if (name != "." && name != ".." && QFileInfo(path + "/" + name).isDir())
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

// /SortType stNone keeps the folders in the order the disk lists them,
// neither by size nor by name; the files item comes after them.
TEST_F(PromisedBehaviourE2E, UnsortedTreeKeepsTheListedOrder)
{
    const QString tree = Dir.path() + "/unsorted";
    // The sizes follow neither the k0 to k7 name order nor any size order, so a listing sorted by
    // size would not come out in the expected order.
    const int sizes[] = {300, 9000, 10, 5000, 70, 800, 40000, 2};
    for (int i = 0; i < 8; ++i) {
        const QString folder = tree + "/k" + QString::number(i);
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(folder + "/f");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(sizes[i], 's'));
    }
    QFile loose(tree + "/loose.txt");
    ASSERT_TRUE(loose.open(QIODevice::WriteOnly));
    loose.write("1");
    loose.close();

    const QStringList listed = FoldersAsListed(tree);
    ASSERT_EQ(listed.size(), 8);
    const auto r = Runner.Run({"/NOGUI", "/SortType", "stNone", "/Media2\\IncludeHeader", "false", "/SAVE", Out + "/n.txt", tree});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    QStringList rows;
    for (const QString& line : Lines(Out + "/n.txt"))
        if (!line.isEmpty())
            rows.append(line.section('\t', 0, 0));
    // Expected order: the root, then its folders exactly as readdir listed them, then the files
    // row.
    QStringList expected{tree};
    for (const QString& name : listed)
        expected.append(tree + "/" + name);
    expected.append(tree + "/*.*");
    EXPECT_EQ(rows, expected);
}

// Names that are not UTF-8 or hold a literal "\x" are written byte for byte
// as \xNN, a backslash before "x" as \x5C.
TEST_F(PromisedBehaviourE2E, OddNamesAreWrittenAsByteEscapes)
{
    const QByteArray tree = QFile::encodeName(Dir.path() + "/odd");
    // The folders are made with raw bytes through mkdir, since names holding FF are not valid
    // UTF-8 text for Qt.
    ASSERT_EQ(::mkdir(tree.constData(), 0755), 0);
    ASSERT_EQ(::mkdir((tree + "/bad\xff").constData(), 0755), 0);
    ASSERT_EQ(::mkdir((tree + "/lit\\xb").constData(), 0755), 0);
    ASSERT_EQ(::mkdir((tree + "/tab\there").constData(), 0755), 0);
    const QString report = Out + "/odd.xml";
    const auto r = Runner.Run({"/NOGUI", "/XML", report, QFile::decodeName(tree)});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    const QByteArray text = ReadBytes(report);
    // Expected forms: FF becomes \xFF, the backslash of the literal \x becomes \x5C, and a tab
    // becomes the character reference &#9;; each Folder element is followed by CRLF and its Name
    // element.
    for (const QByteArray& written : {QByteArray("<Folder fullpath=\"" + tree + "/bad\\xFF/\" IsFilesNode=\"0\">\r\n<Name>bad\\xFF</Name>"),
                                      QByteArray("<Folder fullpath=\"" + tree + "/lit\\x5Cxb/\" IsFilesNode=\"0\">\r\n<Name>lit\\x5Cxb</Name>"),
                                      QByteArray("<Folder fullpath=\"" + tree + "/tab&#9;here/\" IsFilesNode=\"0\">\r\n<Name>tab&#9;here</Name>")})
        EXPECT_TRUE(text.contains(written)) << written.toStdString() << "\n" << text.toStdString();

    // Loaded again, the names are the bytes on disk: a copy writes the same.
    const QString copy = Out + "/copy.xml";
    // Reopening the report and writing it again must turn the escapes back into the same bytes and
    // escape them the same way.
    ASSERT_EQ(Runner.Run({"/NOGUI", "/OPEN", report, "/XML", copy}).ExitCode, 0);
    const QByteArray copied = ReadBytes(copy);
    EXPECT_TRUE(copied.contains("<Name>bad\\xFF</Name>")) << copied.toStdString();
    EXPECT_TRUE(copied.contains("<Name>lit\\x5Cxb</Name>")) << copied.toStdString();
}

// Command-line paths are bytes: a root whose name is not UTF-8 is found, and
// every output is written under exactly the name typed, also in a folder
// that the run creates.
TEST_F(PromisedBehaviourE2E, PathsThatAreNotUtf8AreTakenAsTheirBytes)
{
    const QByteArray base = QFile::encodeName(Dir.path());
    // A root name whose byte EF is not valid UTF-8, with a folder whose name ends in E9 below it.
    const QByteArray root = base + "/r\xef" "oot";
    ASSERT_EQ(::mkdir(root.constData(), 0755), 0);
    ASSERT_EQ(::mkdir((root + "/sub\xe9").constData(), 0755), 0);
    {
        // The file is made under a plain name and then renamed to its byte name with rename,
        // because the file name ends in FF and is not valid UTF-8.
        QFile file(QString::fromUtf8(base) + "/plain");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::rename((base + "/plain").constData(), (root + "/sub\xe9/f\xff.dat").constData()), 0);
    // truncate gives the file 5000 bytes without writing any.
    ASSERT_EQ(::truncate((root + "/sub\xe9/f\xff.dat").constData(), 5000), 0);

    const QByteArray xml = base + "/r\xef.xml";
    // The folder "new" plus FE does not exist yet, so the run has to create it for the text
    // export.
    const QByteArray text = base + "/new\xfe/r\xef.txt";
    const QByteArray html = base + "/r\xef.html";
    // RunBytes hands these arguments over as exact bytes through a shell script; a QStringList
    // would encode them as UTF-8.
    const auto r = Runner.RunBytes({"/NOGUI", "/XML", xml, "/SAVE", text, "/HTML", html, root});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Err, "");

    struct stat st;
    for (const QByteArray& written : {xml, text, html})
        EXPECT_EQ(::stat(written.constData(), &st), 0) << written.toStdString() << " was not written";
    // No name was changed on the way (a replacement character is EF BF BD).
    DIR* folder = ::opendir(base.constData());
    ASSERT_NE(folder, nullptr);
    // Any name that was decoded and encoded again on the way would contain the replacement
    // character's bytes.
    while (const dirent* entry = ::readdir(folder))
        EXPECT_FALSE(QByteArray(entry->d_name).contains("\xef\xbf\xbd")) << entry->d_name;
    ::closedir(folder);

    // The report holds the root and its folder, names escaped byte by byte.
    const QByteArray content = ReadLocal(xml);
    EXPECT_TRUE(content.contains("<Name>sub\\xE9</Name>")) << content.left(2000).toStdString();
    EXPECT_TRUE(content.contains("r\\xEFoot/")) << content.left(2000).toStdString();

    // Opened again by its byte name, the report gives the same tree.
    const QByteArray copy = base + "/c\xef.xml";
    // Opens the report by its byte name and writes a copy, which must hold the same escaped folder
    // name.
    const auto again = Runner.RunBytes({"/NOGUI", "/OPEN", xml, "/XML", copy});
    ASSERT_EQ(again.ExitCode, 0) << again.Err.toStdString();
    EXPECT_TRUE(ReadLocal(copy).contains("<Name>sub\\xE9</Name>"));
}

// Removes a folder the test made outside its own, also when an assertion
// stops the test early.
struct TRemoveFolder {
    QString Path;
    // Cleans up in the destructor, so the folder goes away also when an assertion returns early.
    // An empty Path removes nothing.
    ~TRemoveFolder()
    {
        if (!Path.isEmpty())
            QDir(Path).removeRecursively();
    }
};

// With ShareHistroyFile on, every user's scans go into one history file in
// /var/lib/kelvane, not into the user's data folder.
TEST_F(PromisedBehaviourE2E, SharedHistoryGoesToVarLib)
{
    const QString shared = "/var/lib/kelvane";
    // Both skips come before the cleanup object exists, so a folder that was already there is
    // never removed.
    if (QFileInfo::exists(shared))
        GTEST_SKIP() << "/var/lib/kelvane exists already; it is left alone";
    if (::access("/var/lib", W_OK) != 0)
        GTEST_SKIP() << "/var/lib is not writable here";
    // From here on the destructor removes the shared folder when the test ends.
    const TRemoveFolder cleanUp{shared};
    const auto r = Runner.Run({"/NOGUI", "/ShareHistroyFile", "true", Root});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    // The history path in the runner's home must stay absent; only the shared file gets the entry.
    EXPECT_FALSE(QFile::exists(History())) << "nothing in the user's data folder";
    const QByteArray entries = ReadBytes(shared + "/scanhistory.xml");
    EXPECT_EQ(entries.count("<Root path="), 1) << entries.toStdString();
    EXPECT_TRUE(entries.contains("<Root path=\"" + Root.toUtf8() + "/\">")) << entries.toStdString();
    // The entry counts the whole tree: 3 files of 1000 bytes.
    EXPECT_TRUE(entries.contains("<SizeData Size=\"3000\" ")) << entries.toStdString();
}

} // namespace
