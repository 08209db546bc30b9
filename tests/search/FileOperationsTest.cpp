/*
 * Runs the file operations (moving to a folder, into a zip archive or to the trash, deleting,
 * emptying the trash) on real files and checks both the disk and the returned report. In the
 * report, Done counts finished items, FreedBytes counts bytes of regular files taken away, and
 * Failures holds "path: reason" texts. Each test builds files, takes TFoundFile items from a fresh
 * stat, sometimes changes the files, and only then runs the operation. TempMount supplies small or
 * read-only file systems where mounting is allowed. ReadZip checks archives with Python's zipfile
 * module as a second reader.
 */
#include "FileFixture.h"

#include "lib/platform/LocalPath.h"
#include "search/FileOperations.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <fcntl.h>
#include <map>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvane;

namespace {

// Nanoseconds per second: Found stores seconds × Second + tv_nsec.
constexpr int64_t Second = 1000000000LL;

// A small file system of its own, when the test may mount one.
class TempMount {
public:
    // Mounts a fresh tmpfs with the given options, such as "size=1m", over a new temporary folder.
    // Ok stays false when the folder is invalid or mounting is not permitted, and callers then
    // skip.
    explicit TempMount(const std::string& options)
    {
        Ok = Dir.isValid() && ::mount("tmpfs", Dir.path().toLocal8Bit().constData(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~TempMount()
    {
        // MNT_DETACH unmounts even while something there is still open. This runs in the
        // destructor body, before the Dir member removes the folder.
        if (Ok)
            ::umount2(Dir.path().toLocal8Bit().constData(), MNT_DETACH);
    }
    std::string Path() const { return Dir.path().toStdString(); }
    QTemporaryDir Dir;
    bool Ok = false;
};

// The archive as an independent reader sees it: each entry's raw name,
// with its content's MD5 (or "dir"), and the Unix mode bits.
std::map<std::string, std::pair<std::string, unsigned>> ReadZip(const std::string& path)
{
    // When testzip finds a damaged entry, the assert fails the script and with it the exit-code
    // check. Each name is encoded back with the encoding zipfile decoded it with: UTF-8 when the
    // flag tested with 0x800 is set, cp437 otherwise. This recovers the stored bytes, which are
    // sent as hex so that bytes that are not text survive the JSON.
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import hashlib, json, sys, zipfile
out = []
with zipfile.ZipFile(sys.argv[1]) as z:
    assert z.testzip() is None
    for i in z.infolist():
        raw = i.filename.encode('utf-8' if i.flag_bits & 0x800 else 'cp437')
        data = 'dir' if i.is_dir() else hashlib.md5(z.read(i)).hexdigest()
        out.append([raw.hex(), data, i.external_attr >> 16])
print(json.dumps(out))
)"), QString::fromStdString(path)});
    // Only the exit code is checked; if no JSON array was printed, the loop sees an empty array
    // and the map stays empty.
    python.waitForFinished(60000);
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    std::map<std::string, std::pair<std::string, unsigned>> entries;
    for (const QJsonValue entry : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        const QJsonArray e = entry.toArray();
        entries[QByteArray::fromHex(e[0].toString().toLatin1()).toStdString()] = {e[1].toString().toStdString(),
                                                                                    unsigned(e[2].toInt())};
    }
    return entries;
}

// Lower-case hex, the same form as Python's hexdigest in ReadZip.
std::string ZipMd5(const std::string& content)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(content), QCryptographicHash::Md5).toHex().toStdString();
}

// Adds helpers that turn paths into TFoundFile items, plus a fixed tree with its expected content.
class FileOperationsTest : public FileFixture {
protected:
    // The item as the search would have found it.
    static TFoundFile Found(const std::string& path)
    {
        // Stat does not follow links, so a link item carries its own size; a folder gets size 0,
        // and the time is the modification time in nanoseconds.
        struct stat st;
        EXPECT_TRUE(Stat(path, st)) << path;
        return TFoundFile{FromLocalPath(path), S_ISDIR(st.st_mode) ? 0 : int64_t(st.st_size),
                          int64_t(st.st_mtim.tv_sec) * Second + st.st_mtim.tv_nsec, S_ISDIR(st.st_mode)};
    }
    TFoundFile FoundAt(const std::string& relative) const { return Found(Path(relative)); }

    // A tree with nested folders, an empty folder, a link and odd names.
    void MakeTree(const std::string& base)
    {
        // The distinct write times let ExpectTree check that two.bin keeps 1500000001. The link's
        // target is relative, so it still points at one.txt after the whole tree has moved.
        Write(base + "/one.txt", "first file", 1500000000);
        Write(base + "/sub/two.bin", Pattern(300000, 11), 1500000001);
        Write(base + "/sub/deeper/three \"q\"\n.txt", "third", 1500000002);
        std::filesystem::create_directories(Path(base + "/empty"));
        ASSERT_EQ(::symlink("../one.txt", Path(base + "/sub/link").c_str()), 0);
    }
    // What MakeTree wrote, by path below the base, with the link's target as content.
    static std::map<std::string, std::string> TreeContent()
    {
        return {{"one.txt", "first file"},
                {"sub/two.bin", Pattern(300000, 11)},
                {"sub/deeper/three \"q\"\n.txt", "third"},
                {"sub/link", "../one.txt"}};
    }
    // Only regular file contents count: 10 bytes of "first file", 300,000 of two.bin and 5 of
    // "third". The link's 10-byte target and the folders add nothing to FreedBytes.
    static constexpr int64_t TreeBytes = 10 + 300000 + 5;

    // Checks every byte, the link and the empty folder of a tree made by MakeTree.
    static void ExpectTree(const std::string& base)
    {
        for (const auto& [relative, content] : TreeContent()) {
            if (relative == "sub/link") {
                // Zeroed because readlink adds no terminator; reading at most 63 bytes keeps the
                // last byte zero. The expected 10 is the length of "../one.txt".
                char target[64] = {};
                EXPECT_EQ(::readlink((base + "/sub/link").c_str(), target, sizeof target - 1), 10);
                EXPECT_EQ(std::string(target), content);
            } else {
                // Compared with ==, so a failure prints the path instead of 300,000 bytes.
                EXPECT_TRUE(Read(base + "/" + relative) == content) << base << "/" << relative;
            }
        }
        struct stat st;
        EXPECT_TRUE(Stat(base + "/empty", st) && S_ISDIR(st.st_mode));
        EXPECT_TRUE(Stat(base + "/sub/two.bin", st));
        EXPECT_EQ(st.st_mtim.tv_sec, 1500000001);
    }
};

TEST_F(FileOperationsTest, EmptyListIsSuccess)
{
    // Every operation given no items must succeed with zero counts and must not create its target
    // folder or archive.
    for (const auto& report : {MoveToFolder({}, QString::fromStdString(Path("t"))), MoveToZip({}, QString::fromStdString(Path("a.zip"))),
                               MoveToTrash({}), DeleteFiles({})}) {
        EXPECT_TRUE(report.Ok());
        EXPECT_EQ(report.Done, 0);
        EXPECT_EQ(report.FreedBytes, 0);
    }
    EXPECT_FALSE(Exists(Path("t")));
    EXPECT_FALSE(Exists(Path("a.zip")));
}

TEST_F(FileOperationsTest, MoveToFolderKeepsTheStructureWithinOneFileSystem)
{
    MakeTree("src/tree");
    Write("src/a/b.log", "log line", 1500000000);
    const std::string target = Path("target");
    // Each source's absolute path is recreated below the target, so target + Path("src/tree")
    // holds the tree. FreedBytes is TreeBytes plus the 8 bytes of "log line".
    const auto report = MoveToFolder({FoundAt("src/tree"), FoundAt("src/a/b.log")}, QString::fromStdString(target));
    EXPECT_TRUE(report.Ok()) << report.Failures.join('\n').toStdString();
    EXPECT_EQ(report.Done, 2);
    EXPECT_EQ(report.FreedBytes, TreeBytes + 8);
    ExpectTree(target + Path("src/tree"));
    EXPECT_EQ(Read(target + Path("src/a/b.log")), "log line");
    EXPECT_FALSE(Exists(Path("src/tree")));
    EXPECT_FALSE(Exists(Path("src/a/b.log")));
}

// Folders below the target: the path without its leading "/", and "_UNC_"
// for a server path.
TEST_F(FileOperationsTest, MoveToFolderMirrorsServerPaths)
{
    Write("x/b.log", "unc");
    // A server path "//host/share/..." names, on Linux, the same file as "/host/share/...".
    const std::string local = Path("x/b.log");
    TFoundFile item = Found(local);
    // One more leading "/" makes the path a server path. For example "/tmp/x/b.log" becomes
    // "//tmp/x/b.log" and is expected at t/_UNC_/tmp/x/b.log.
    item.Path = QStringLiteral("/") + item.Path;
    const auto report = MoveToFolder({item}, QString::fromStdString(Path("t")));
    EXPECT_TRUE(report.Ok()) << report.Failures.join('\n').toStdString();
    EXPECT_EQ(Read(Path("t/_UNC_") + local), "unc");
}

TEST_F(FileOperationsTest, MoveToFolderAcrossFileSystemsCopiesAndVerifies)
{
    QTemporaryDir shm(QStringLiteral("/dev/shm/kelvane-test-XXXXXX"));
    struct stat a, b;
    // The move must cross devices, so the test runs only when /dev/shm and the fixture folder
    // report different st_dev values.
    if (!shm.isValid() || ::stat("/dev/shm", &a) != 0 || ::stat(Path().c_str(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "/dev/shm is not a second file system here";
    const std::string source = shm.path().toStdString();
    // The fixture writes relative to its own folder: build the tree there and move it over.
    MakeTree("tree");
    // cp -a keeps the link, the modes and the times, so the copy holds what ExpectTree checks.
    ASSERT_EQ(std::system(("cp -a '" + Path("tree") + "' '" + source + "/tree'").c_str()), 0);
    // A mode that the copy across file systems must carry to the target.
    ASSERT_EQ(::chmod((source + "/tree/one.txt").c_str(), 0640), 0);
    const std::string odd = source + "/odd \xff name\n";
    // printf without a newline writes 11 bytes, which is where TreeBytes + 11 below comes from;
    // the name holds 0xFF and ends in a newline.
    ASSERT_EQ(std::system(("printf 'odd content' > '" + odd + "'").c_str()), 0);
    const std::string target = Path("target");
    const auto report = MoveToFolder({Found(source + "/tree"), Found(odd)}, QString::fromStdString(target));
    EXPECT_TRUE(report.Ok()) << report.Failures.join('\n').toStdString();
    EXPECT_EQ(report.Done, 2);
    EXPECT_EQ(report.FreedBytes, TreeBytes + 11);
    ExpectTree(target + source + "/tree");
    EXPECT_EQ(Read(target + odd), "odd content");
    struct stat st;
    // Across file systems, one.txt keeps its mode 0640 and its write time 1500000000.
    ASSERT_TRUE(Stat(target + source + "/tree/one.txt", st));
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1500000000);
    EXPECT_FALSE(Exists(source + "/tree"));
    EXPECT_FALSE(Exists(odd));
}

// Nothing at a destination is replaced: the item stays and is reported.
TEST_F(FileOperationsTest, MoveToFolderNeverReplacesWhatExists)
{
    QTemporaryDir shm(QStringLiteral("/dev/shm/kelvane-test-XXXXXX"));
    std::vector<std::string> sources = {Path("src")};
    if (shm.isValid())
        sources.push_back(shm.path().toStdString()); // across file systems too
    // Runs once on the fixture's own file system and, when /dev/shm is usable, once across file
    // systems; each pass has its own source path below the same target.
    for (const std::string& source : sources) {
        std::filesystem::create_directories(source + "/folder");
        // The shell writes the sources because Write only takes paths relative to the fixture
        // folder.
        ASSERT_EQ(std::system(("printf original > '" + source + "/a.log' && printf inner > '" + source + "/folder/x'").c_str()), 0);
        const std::string target = Path("target");
        Write("target" + source + "/a.log", "already there");
        // The destination folder already exists with other content, so the whole folder item is
        // refused, not merged: folder/x stays at the source and never appears at the target.
        Write("target" + source + "/folder/other", "already there too");
        const auto report = MoveToFolder({Found(source + "/a.log"), Found(source + "/folder")}, QString::fromStdString(target));
        ASSERT_EQ(report.Failures.size(), 2) << source;
        EXPECT_EQ(report.Failures[0].toStdString(), source + "/a.log: already exists at the destination");
        EXPECT_EQ(report.Failures[1].toStdString(), source + "/folder: already exists at the destination");
        EXPECT_EQ(report.Done, 0);
        EXPECT_EQ(Read(source + "/a.log"), "original");
        EXPECT_EQ(Read(source + "/folder/x"), "inner");
        EXPECT_EQ(Read(target + source + "/a.log"), "already there");
        EXPECT_FALSE(Exists(target + source + "/folder/x"));
    }
}

TEST_F(FileOperationsTest, MoveToFolderRefusesATargetInsideTheFolder)
{
    Write("data/a.txt", "a");
    const auto report = MoveToFolder({FoundAt("data")}, QString::fromStdString(Path("data/backup")));
    // Path("data: the target...") appends the text to the fixture folder, which builds the
    // expected "absolute path: reason" string; the expected failures further down are formed the
    // same way.
    EXPECT_EQ(report.Failures, QStringList{QString::fromStdString(Path("data: the target folder lies inside it"))});
    EXPECT_EQ(Read(Path("data/a.txt")), "a");
}

TEST_F(FileOperationsTest, MoveToAFullFileSystemKeepsTheOriginal)
{
    // A 1 MiB tmpfs takes neither 3 MiB file but takes the 4-byte "fits".
    TempMount small("size=1m");
    if (!small.Ok)
        GTEST_SKIP() << "a small file system cannot be mounted here (needs root)";
    const std::string big = Pattern(3 * 1024 * 1024, 12);
    Write("src/folder/small", "fits");
    Write("src/folder/big", big);
    Write("src/alone", big);
    const auto report = MoveToFolder({FoundAt("src/folder"), FoundAt("src/alone")}, QString::fromStdString(small.Path()));
    // Failures come in path order, src/alone before src/folder/big, although the folder item was
    // given first. The folder item is not counted as done even though part of it moved.
    ASSERT_EQ(report.Failures.size(), 2);
    EXPECT_EQ(report.Failures[0].toStdString(), Path("src/alone") + ": No space left on device");
    EXPECT_EQ(report.Failures[1].toStdString(), Path("src/folder/big") + ": No space left on device");
    EXPECT_EQ(report.Done, 0);
    EXPECT_EQ(report.FreedBytes, 4); // the small file moved
    EXPECT_TRUE(Read(Path("src/alone")) == big);
    EXPECT_TRUE(Read(Path("src/folder/big")) == big);
    EXPECT_FALSE(Exists(Path("src/folder/small")));
    EXPECT_EQ(Read(small.Path() + Path("src/folder/small")), "fits");
    // No partial copy is left behind.
    EXPECT_FALSE(Exists(small.Path() + Path("src/folder/big")));
    EXPECT_FALSE(Exists(small.Path() + Path("src/alone")));
}

TEST_F(FileOperationsTest, MoveToAReadOnlyTargetKeepsTheOriginal)
{
    TempMount readOnly("size=1m");
    if (readOnly.Ok)
        ::mount(nullptr, readOnly.Path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr);
    // Root ignores permission bits, so for root the target is the tmpfs remounted read-only, and
    // for anyone else it is a folder with mode 0555.
    const bool root = ::geteuid() == 0;
    if (root && !readOnly.Ok)
        GTEST_SKIP() << "root writes everywhere and cannot mount a read-only file system here";
    std::string target = readOnly.Path();
    if (!root) {
        target = Path("locked");
        std::filesystem::create_directories(target);
        ::chmod(target.c_str(), 0555);
    }
    Write("src/a.txt", "keep me");
    const auto report = MoveToFolder({FoundAt("src/a.txt")}, QString::fromStdString(target));
    // Whatever the kind of refusal, exactly one failure is reported and the source keeps its
    // content.
    ASSERT_EQ(report.Failures.size(), 1);
    EXPECT_EQ(report.Done, 0);
    EXPECT_EQ(Read(Path("src/a.txt")), "keep me");
}

// Size or time different from what was found: every operation leaves the
// file alone and says so.
TEST_F(FileOperationsTest, ChangedFilesAreSkippedAndReported)
{
    using TOperation = std::function<TFileOperationReport(const std::vector<TFoundFile>&)>;
    // The same three changed items must be refused by all four operations alike.
    const std::vector<std::pair<const char*, TOperation>> operations = {
        {"folder", [&](const auto& items) { return MoveToFolder(items, QString::fromStdString(Path("t"))); }},
        {"zip", [&](const auto& items) { return MoveToZip(items, QString::fromStdString(Path("t.zip"))); }},
        {"trash", [](const auto& items) { return MoveToTrash(items); }},
        {"delete", [](const auto& items) { return DeleteFiles(items); }},
    };
    for (const auto& [name, operation] : operations) {
        // The previous pass left now-folder as a folder, which must go before Write can make it a
        // file again.
        std::filesystem::remove_all(Path("now-folder"));
        Write("grown", "before", 1500000000);
        Write("touched", "before", 1500000000);
        Write("now-folder", "x");
        const TFoundFile grown = FoundAt("grown");
        const TFoundFile touched = FoundAt("touched");
        const TFoundFile nowFolder = FoundAt("now-folder");
        // The write time stays the same but the size goes from 6 to 16 bytes, so only the size
        // differs. The next line keeps 6 bytes but moves the time 5 seconds, so only the time
        // differs. now-folder goes from a 1-byte file to a folder.
        Write("grown", "before and after", 1500000000);
        Write("touched", "BEFORE", 1500000005);
        std::filesystem::remove(Path("now-folder"));
        std::filesystem::create_directories(Path("now-folder"));
        const auto report = operation({grown, touched, nowFolder});
        EXPECT_EQ(report.Done, 0) << name;
        EXPECT_EQ(report.FreedBytes, 0) << name;
        // Path order again: grown, now-folder, touched, not the item order grown, touched,
        // now-folder.
        EXPECT_EQ(report.Failures, QStringList({QString::fromStdString(Path("grown: changed since it was found")),
                                                QString::fromStdString(Path("now-folder: changed since it was found")),
                                                QString::fromStdString(Path("touched: changed since it was found"))}))
            << name;
        EXPECT_EQ(Read(Path("grown")), "before and after");
        EXPECT_EQ(Read(Path("touched")), "BEFORE");
        EXPECT_TRUE(Exists(Path("now-folder")));
        EXPECT_FALSE(Exists(Path("t.zip"))) << "nothing stored, no archive";
    }
}

TEST_F(FileOperationsTest, DeleteRemovesFoldersWithoutFollowingLinks)
{
    MakeTree("tree");
    Write("outside/keep.txt", "outside");
    // An absolute link from inside the tree to a folder outside it; deleting the tree must remove
    // the link without entering it.
    ASSERT_EQ(::symlink(Path("outside").c_str(), Path("tree/sub/to-outside").c_str()), 0);
    Write("single", "12345");
    // A file more than 4,300 characters deep, longer than the 4,096 bytes Linux takes as one path.
    const std::string deep = WriteDeep("deepfolder", 4300, "leaf", "deep content", 1500000000);
    const auto report = DeleteFiles({FoundAt("tree"), FoundAt("single"), FoundAt("deepfolder")});
    EXPECT_TRUE(report.Ok()) << report.Failures.join('\n').toStdString();
    EXPECT_EQ(report.Done, 3);
    // TreeBytes, then 5 for "12345" and 12 for "deep content"; the link to outside adds nothing.
    EXPECT_EQ(report.FreedBytes, TreeBytes + 5 + 12);
    EXPECT_FALSE(Exists(Path("tree")));
    EXPECT_FALSE(Exists(Path("single")));
    EXPECT_FALSE(Exists(Path("deepfolder")));
    EXPECT_EQ(Read(Path("outside/keep.txt")), "outside");
}

// A folder item takes what lies inside it: a file below it is not a second
// item, while a sibling whose name starts alike is.
TEST_F(FileOperationsTest, ItemsInsideAFolderItemGoWithIt)
{
    Write("a/inner", "1");
    Write("a b", "22");
    Write("a-c", "333");
    // Worked count: a/inner lies inside item a, and "a b" is given twice. So 3 items are done: a
    // with its 1-byte inner, "a b" with 2 bytes and a-c with 3, which is 6 bytes in all.
    const auto report = DeleteFiles({FoundAt("a/inner"), FoundAt("a b"), FoundAt("a"), FoundAt("a-c"), FoundAt("a b")});
    EXPECT_TRUE(report.Ok()) << report.Failures.join('\n').toStdString();
    EXPECT_EQ(report.Done, 3);
    EXPECT_EQ(report.FreedBytes, 6);
    for (const char* gone : {"a", "a b", "a-c"})
        EXPECT_FALSE(Exists(Path(gone))) << gone;
}

// Names with any bytes and paths longer than the system takes at once
// survive every operation that can reach them.
TEST_F(FileOperationsTest, HostileNamesSurviveMovesAndDeletion)
{
    // The last name is 255 bytes, Linux's NAME_MAX for one name.
    const std::vector<std::string> names = {"new\nline", "quote\"s' and \\", "not utf8 \xff\xfe", std::string(255, 'L')};
    for (const char* operation : {"folder", "zip", "trash", "delete"}) {
        std::vector<TFoundFile> items;
        std::vector<std::string> paths;
        for (size_t i = 0; i < names.size(); ++i) {
            // Each pass writes the files again, because the pass before moved or removed them.
            Write("h/" + names[i], "content " + std::to_string(i));
            paths.push_back(Path("h/" + names[i]));
        }
        paths.push_back(WriteDeep("h/deep", 4200, "deep\x80", "content 4", 1500000000));
        for (const auto& path : paths)
            items.push_back(Found(path));
        const std::string op = operation;
        const auto report = op == "folder" ? MoveToFolder(items, QString::fromStdString(Path("t")))
                          : op == "zip"    ? MoveToZip(items, QString::fromStdString(Path("h.zip")))
                          : op == "trash"  ? MoveToTrash(items)
                                           : DeleteFiles(items);
        // The trash keeps an index file named after each item, and takes
        // paths as one piece: the longest name and path stay where they are.
        const size_t kept = op == "trash" ? 2 : 0;
        // For the trash, kept is 2, so Done is 5 - 2 = 3; the refused items are paths[3], the long
        // name, and paths[4], the deep path.
        EXPECT_EQ(report.Done, int(paths.size() - kept)) << op;
        if (kept) {
            EXPECT_EQ(report.Failures, QStringList({FromLocalPath(paths[3] + ": the name is too long for the trash"),
                                                    FromLocalPath(paths[4] + ": the path is too long for the trash")}));
        } else {
            EXPECT_TRUE(report.Ok()) << op << report.Failures.join('\n').toStdString();
        }
        // decltype does not evaluate ReadZip(""), so the other operations get an empty map without
        // starting Python.
        const auto entries = op == "zip" ? ReadZip(Path("h.zip")) : decltype(ReadZip(""))();
        for (size_t i = 0; i < paths.size(); ++i) {
            const std::string content = "content " + std::to_string(i);
            // Selects the last kept paths, the ones the trash refused, which must still hold their
            // content.
            if (i + kept >= paths.size()) {
                EXPECT_EQ(Read(paths[i]), content);
                continue;
            }
            EXPECT_FALSE(Exists(paths[i])) << op;
            if (op == "folder") {
                EXPECT_EQ(Read(Path("t") + paths[i]), content);
            } else if (op == "zip") {
                // Zip entries are named by the absolute path without its leading "/", and names
                // with any bytes must come back byte for byte.
                EXPECT_EQ(entries.at(paths[i].substr(1)).first, ZipMd5(content));
            }
        }
    }
}

// The home trash lives in the data folder the tests point elsewhere.
TEST_F(FileOperationsTest, MoveToTrashUsesTheFreedesktopTrash)
{
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
    // Stops before anything is trashed unless the trash lies below XDG_DATA_HOME.
    ASSERT_TRUE(trash.startsWith(qEnvironmentVariable("XDG_DATA_HOME"))) << "the user's own trash would be used";
    MakeTree("tree");
    Write("plain.txt", "plain");
    Write("odd \xff.txt", "odd");
    const auto report = MoveToTrash({FoundAt("tree"), FoundAt("plain.txt"), FoundAt("odd \xff.txt")});
    EXPECT_TRUE(report.Ok()) << report.Failures.join('\n').toStdString();
    EXPECT_EQ(report.Done, 3);
    // TreeBytes, then 5 for "plain" and 3 for "odd".
    EXPECT_EQ(report.FreedBytes, TreeBytes + 5 + 3);
    const std::string files = trash.toStdString() + "/files/";
    EXPECT_EQ(Read(files + "plain.txt"), "plain");
    ExpectTree(files + "tree");
    // A name that is not text is trashed under its escaped form.
    EXPECT_EQ(Read(files + "odd %FF.txt"), "odd");
    // Each item gets a description in info named after it with .trashinfo appended.
    EXPECT_TRUE(Exists(trash.toStdString() + "/info/plain.txt.trashinfo"));
    EXPECT_FALSE(Exists(Path("plain.txt")));

    // Emptying deletes the items and their descriptions, and nothing else.
    ASSERT_TRUE(TrashFolders().contains(trash));
    Write("beside.txt", "stays");
    const auto emptied = EmptyTrash({trash});
    EXPECT_TRUE(emptied.Ok()) << emptied.Failures.join('\n').toStdString();
    EXPECT_EQ(emptied.Done, 3);
    EXPECT_EQ(emptied.FreedBytes, TreeBytes + 5 + 3);
    EXPECT_TRUE(std::filesystem::is_empty(files));
    EXPECT_TRUE(std::filesystem::is_empty(trash.toStdString() + "/info"));
    EXPECT_EQ(Read(Path("beside.txt")), "stays");
    // The trash lies outside the fixture folder, so TearDown would not remove it.
    std::filesystem::remove_all(trash.toStdString());
}

// A move the trash refuses never becomes a deletion: on a file system
// without room, the file stays.
TEST_F(FileOperationsTest, RefusedTrashKeepsTheFile)
{
    TempMount full("size=64k");
    if (!full.Ok)
        GTEST_SKIP() << "a small file system cannot be mounted here (needs root)";
    // head writes until the 64 KiB file system is full and then fails. Only a shell that could not
    // run at all (-1) stops the test, so the file system ends up full.
    const std::string path = full.Path() + "/filler";
    ASSERT_NE(std::system(("head -c 1M /dev/zero > '" + path + "' 2>/dev/null").c_str()), -1);
    const auto report = MoveToTrash({Found(path)});
    EXPECT_EQ(report.Failures, QStringList{FromLocalPath(path + ": the trash has no room")});
    EXPECT_EQ(report.Done, 0);
    EXPECT_TRUE(Exists(path));
}

class ZipFileOperationsTest : public FileOperationsTest {
protected:
    // The name an item gets in the archive: its absolute path without the leading "/".
    static std::string Stored(const std::string& path) { return path.substr(1); }
};

TEST_F(ZipFileOperationsTest, MovesFilesAndFolderContentIntoTheArchive)
{
    MakeTree("tree");
    Write("a \xff\n.log", "odd name");
    const std::string zip = Path("out/archive.zip");
    std::vector<int> progress;
    const auto report = MoveToZip({FoundAt("tree"), FoundAt("a \xff\n.log")}, QString::fromStdString(zip),
                                  [&](int percent) { progress.push_back(percent); });
    EXPECT_TRUE(report.Ok()) << report.Failures.join('\n').toStdString();
    EXPECT_EQ(report.Done, 2);
    EXPECT_EQ(report.FreedBytes, TreeBytes + 8);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    const auto entries = ReadZip(zip);
    const std::string tree = Stored(Path("tree"));
    for (const auto& [relative, content] : TreeContent())
        EXPECT_EQ(entries.at(tree + "/" + relative).first, ZipMd5(content)) << relative;
    // The link is stored as a link: its mode bits carry S_IFLNK and its data is the target text
    // "../one.txt", as TreeContent lists.
    EXPECT_EQ(entries.at(tree + "/sub/link").second & S_IFMT, unsigned(S_IFLNK));
    // The empty folder becomes an entry of its own, named with a trailing "/".
    EXPECT_EQ(entries.at(tree + "/empty/").first, "dir");
    EXPECT_EQ(entries.at(Stored(Path("a \xff\n.log"))).first, ZipMd5("odd name"));
    // The folder item stays, empty; its content is gone.
    EXPECT_TRUE(Exists(Path("tree")));
    EXPECT_TRUE(std::filesystem::is_empty(Path("tree")));
    EXPECT_FALSE(Exists(Path("a \xff\n.log")));
}

// An existing archive is extended; a name already in it is never replaced,
// and its original stays.
TEST_F(ZipFileOperationsTest, ExtendsAnArchiveWithoutReplacingEntries)
{
    const std::string zip = Path("archive.zip");
    Write("d/first.txt", "first");
    // The first run stores "first"; the file is then rewritten so that a replaced entry would show
    // in the archive.
    ASSERT_TRUE(MoveToZip({FoundAt("d/first.txt")}, QString::fromStdString(zip)).Ok());
    Write("d/first.txt", "first again, other content");
    Write("d/second.txt", "second");
    const auto report = MoveToZip({FoundAt("d/first.txt"), FoundAt("d/second.txt")}, QString::fromStdString(zip));
    EXPECT_EQ(report.Failures, QStringList{QString::fromStdString(Path("d/first.txt: already in the archive"))});
    EXPECT_EQ(report.Done, 1);
    // Only second.txt's 6 bytes are freed. The archive holds 2 entries, and first.txt keeps its
    // first content in the archive as well as its new content on disk.
    EXPECT_EQ(report.FreedBytes, 6);
    const auto entries = ReadZip(zip);
    EXPECT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.at(Stored(Path("d/first.txt"))).first, ZipMd5("first"));
    EXPECT_EQ(entries.at(Stored(Path("d/second.txt"))).first, ZipMd5("second"));
    EXPECT_EQ(Read(Path("d/first.txt")), "first again, other content");
    EXPECT_FALSE(Exists(Path("d/second.txt")));
}

// The archive inside the folder being stored stays out of itself.
TEST_F(ZipFileOperationsTest, ArchiveInsideTheFolderItemStays)
{
    Write("f/a.txt", "a");
    const std::string zip = Path("f/self.zip");
    // This run creates f/self.zip inside f and moves a.txt away, so the folder item given next
    // holds the archive itself and b.txt.
    ASSERT_TRUE(MoveToZip({FoundAt("f/a.txt")}, QString::fromStdString(zip)).Ok());
    Write("f/b.txt", "b");
    const auto report = MoveToZip({FoundAt("f")}, QString::fromStdString(zip));
    EXPECT_TRUE(report.Ok()) << report.Failures.join('\n').toStdString();
    const auto entries = ReadZip(zip);
    EXPECT_EQ(entries.count(Stored(zip)), 0u);
    EXPECT_EQ(entries.at(Stored(Path("f/b.txt"))).first, ZipMd5("b"));
    EXPECT_TRUE(Exists(zip));
    EXPECT_FALSE(Exists(Path("f/b.txt")));
}

TEST_F(ZipFileOperationsTest, UnwritableArchiveDeletesNothing)
{
    TempMount full("size=64k");
    if (!full.Ok)
        GTEST_SKIP() << "a small file system cannot be mounted here (needs root)";
    Write("big", Pattern(1024 * 1024, 13)); // does not compress
    Write("small", "small");
    // The archive on the 64 KiB file system cannot be written, so neither item is deleted, not
    // even the 5-byte small.
    const auto report = MoveToZip({FoundAt("big"), FoundAt("small")}, QString::fromStdString(full.Path() + "/a.zip"));
    EXPECT_EQ(report.Failures.size(), 2);
    EXPECT_EQ(report.Done, 0);
    EXPECT_EQ(report.FreedBytes, 0);
    EXPECT_TRUE(Read(Path("big")) == Pattern(1024 * 1024, 13));
    EXPECT_EQ(Read(Path("small")), "small");
}

} // namespace

// An archive written with ZIP64 records (as archives of more than 65,535
// entries or 4 GiB are) is extended like any other.
TEST_F(ZipFileOperationsTest, ExtendsAZip64Archive)
{
    const std::string zip = Path("zip64.zip");
    QProcess python;
    // Python writes a one-entry archive with force_zip64, so its records are in ZIP64 form; the
    // entry is named old.txt with no leading "/".
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    with z.open('old.txt', 'w', force_zip64=True) as f:
        f.write(b'old content')
)"), QString::fromStdString(zip)});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    Write("new.txt", "new content");
    const auto report = MoveToZip({FoundAt("new.txt")}, QString::fromStdString(zip));
    ASSERT_TRUE(report.Ok()) << report.Failures.join('\n').toStdString();
    const auto entries = ReadZip(zip);
    EXPECT_EQ(entries.size(), 2u);
    // The old entry must survive unchanged next to the new one, which is stored under the usual
    // name without the leading "/".
    EXPECT_EQ(entries.at("old.txt").first, ZipMd5("old content"));
    EXPECT_EQ(entries.at(Stored(Path("new.txt"))).first, ZipMd5("new content"));
    EXPECT_FALSE(Exists(Path("new.txt")));
}
