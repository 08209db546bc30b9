/*
 * Tests reading and writing ncdu JSON exports against the scan's own counting rules. The fixture
 * loads export bytes into Roots with its Settings. Outline turns a folder tree into sorted lines
 * of counters, so two trees compare as text. The tests cover a sample export, hard-link and
 * exclude settings, zstd and gzip input, unusual name bytes, and round trips from a scan through
 * SaveNcduExport. They also cover a 100000-level tree and a table of malformed inputs; each
 * malformed input must fail with a given message and leave Roots empty.
 */
#include "../scan/ScanFixture.h"
#include "FileBytes.h"
#include "reports/NcduExportReader.h"
#include "reports/NcduExportWriter.h"
#include "reports/XMLReportReader.h"
#include "scan/FileAggregates.h"
#include "scan/FolderData.h"

#include <QFile>
#include <QRegularExpression>
#include <sys/stat.h>
#include <fcntl.h>
#include <zlib.h>
#include <zstd.h>

using namespace kelvane;

namespace {

class NcduExport : public ScanFixture {
protected:
    // When the caller wants no error text, Load passes a local string, so LoadNcduExportData
    // always has somewhere to write its error.
    TRoot* Load(const QByteArray& data, QString* error = nullptr)
    {
        QString ignored;
        return LoadNcduExportData(*Roots, data, Settings, error ? error : &ignored);
    }

    // Only direct children that are folders are searched. The first one with the name wins, and
    // null means there is none.
    static const TFolderData* Child(const TFolderData& folder, const std::string& name)
    {
        for (const TFolderData* child : folder.Children())
            if (child->IsFolder() && child->Name == name)
                return child;
        return nullptr;
    }

    // The folders below top with their names and counters, in a fixed order.
    static std::string Outline(const TFolderData& top)
    {
        // The walk uses an explicit stack, not recursion. Each folder's line starts with its path
        // from ".", and sorting the lines at the end makes the text independent of the order of
        // the children.
        std::vector<std::string> lines;
        std::vector<std::pair<const TFolderData*, std::string>> pending{{&top, "."}};
        while (!pending.empty()) {
            auto [node, path] = pending.back();
            pending.pop_back();
            const TSizeData& s = node->SizeData();
            // Error is reduced to 0 or 1, so only whether a folder failed is compared, not its
            // code.
            lines.push_back(path + " size=" + std::to_string(s.Size) + " alloc=" + std::to_string(s.Allocated) + " wasted="
                            + std::to_string(s.Wasted) + " files=" + std::to_string(s.Files) + " folders=" + std::to_string(s.Folders)
                            + " error=" + std::to_string(node->Error != 0));
            for (const TFolderData* child : node->Children())
                if (child->IsFolder())
                    pending.emplace_back(child, path + "/" + child->Name);
        }
        std::sort(lines.begin(), lines.end());
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        return text;
    }
};

// What ncdu 1.18 writes for a small tree (a root that does not exist here,
// so 4 KiB clusters): sparse files, hard links, an excluded file, an
// unreadable folder, another file system, a special file.
const QByteArray Sample = R"([1,2,{"progname":"ncdu","progver":"1.18","timestamp":1700000000},
[{"name":"/no-such-kelvane-root/srv","asize":4096,"dsize":4096,"dev":2049},
{"name":"a.txt","asize":5,"dsize":4096},
{"name":"sparse.img","asize":1073741824,"dsize":8192},
[{"name":"sub","asize":4096,"dsize":4096},
{"name":"b.bin","asize":10000,"dsize":12288,"ino":77,"hlnkc":true,"nlink":2},
{"name":"skip.tmp","excluded":"pattern"},
[{"name":"deny","asize":4096,"dsize":4096,"read_error":true}]],
[{"name":"proc","excluded":"othfs"}],
{"name":"h2","asize":10000,"dsize":12288,"ino":77,"hlnkc":true,"nlink":2},
{"name":"fifo","notreg":true}]]
)";

TEST_F(NcduExport, AnExportIsCountedByTheScansRules)
{
    TRoot* root = Load(Sample);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->IsLoadedReport);
    EXPECT_EQ(root->Path, "/no-such-kelvane-root/srv/");
    // The root line below adds up as follows. Size is 5 + 1073741824 + 10000 + 10000 = 1073761829.
    // Allocated is 4096 + 8192 + 12288 + 12288 for the files plus 3 × 4096 for the folders, or
    // 49152. Wasted is 4091 + 2288 + 2288 plus those 12288 bytes of folder clusters, or 20955. For
    // sub, 12288 + 4096 = 16384 allocated and 2288 + 4096 = 6384 wasted.
    EXPECT_EQ(root->BytesPerCluster, 4096u);
    // Files: a.txt 5 (4096 allocated, 4091 wasted), sparse.img 1 GiB in
    // 8192 bytes of blocks, b.bin and h2 10000 (12288, 2288 wasted each),
    // fifo 0; three subfolders cost a cluster each.
    EXPECT_EQ(Outline(*root->RootFolder),
              ". size=1073761829 alloc=49152 wasted=20955 files=5 folders=3 error=0\n"
              "./proc size=0 alloc=0 wasted=0 files=0 folders=0 error=0\n"
              "./sub size=10000 alloc=16384 wasted=6384 files=1 folders=1 error=0\n"
              "./sub/deny size=0 alloc=0 wasted=0 files=0 folders=0 error=1\n");
    EXPECT_TRUE(Child(*root->RootFolder, "proc")->IsLink()) << "another file system stands as a mount point";
    // Only skip.tmp counts as excluded. proc, excluded as another file system, stays in the tree
    // as a link.
    EXPECT_EQ(root->ExcludedObjects.load(), 1);
    ASSERT_GE(root->GetTopFiles().Count(), 1);
    // sparse.img comes first by its 1 GiB size. Its Path is the folder that holds it, which here
    // is the root.
    EXPECT_EQ(root->GetTopFiles().Files().front().Name, "sparse.img");
    EXPECT_EQ(root->GetTopFiles().Files().front().Path, "/no-such-kelvane-root/srv/");
    const TFileAggregates all = root->RootFolder->SubtreeAggregates();
    // Extensions are looked up with their leading dot.
    EXPECT_EQ(all.Extensions.Lookup(QStringLiteral(".bin")).Files, 1);
    EXPECT_EQ(all.Extensions.Lookup(QStringLiteral(".img")).Size, 1073741824);
    EXPECT_NE(root->RootFolder->FindFilesItem(), nullptr) << "files beside subfolders show as a files item";
}

TEST_F(NcduExport, HardLinksShareTheirSizeWhenTheSettingsSaySo)
{
    Settings.RegardHardLinks = true;
    TRoot* root = Load(Sample);
    ASSERT_NE(root, nullptr);
    // b.bin and h2 share inode 77 with nlink 2, so each counts 10000 / 2 = 5000. That takes sub
    // down to 5000 and the root to 1073761829 − 10000 = 1073751829.
    EXPECT_EQ(Child(*root->RootFolder, "sub")->SizeData().Size, 5000);
    EXPECT_EQ(root->RootFolder->SizeData().Size, 1073751829);
}

TEST_F(NcduExport, FiltersOfTheSettingsApply)
{
    Settings.ExcludePatterns.SetPatternArray({"sub", "*.txt"});
    TRoot* root = Load(Sample);
    ASSERT_NE(root, nullptr);
    // Excluding sub removes it together with b.bin and deny, and *.txt drops a.txt. That leaves
    // sparse.img, h2 and fifo: 1073741824 + 10000 + 0 = 1073751824.
    EXPECT_EQ(Child(*root->RootFolder, "sub"), nullptr);
    EXPECT_EQ(root->RootFolder->SizeData().Files, 3);
    EXPECT_EQ(root->RootFolder->SizeData().Size, 1073751824);
}

TEST_F(NcduExport, CompressedExportsReadTheSame)
{
    // The plain sample's outline is the reference that both compressed forms must match.
    const std::string expected = Outline(*Load(Sample)->RootFolder);
    // ZSTD_compressBound gives the largest possible output. The buffer is then cut to the size
    // ZSTD_compress returns, at level 3.
    QByteArray zstd(int(ZSTD_compressBound(size_t(Sample.size()))), 0);
    zstd.resize(int(ZSTD_compress(zstd.data(), size_t(zstd.size()), Sample.data(), size_t(Sample.size()), 3)));
    // compressBound is sized for a zlib stream, so 32 bytes are added on top for the larger gzip
    // header and trailer.
    uLongf gzipSize = compressBound(uLong(Sample.size())) + 32;
    QByteArray gzip(int(gzipSize), 0);
    z_stream z{};
    // A window of 15 + 16 makes deflate write a gzip wrapper instead of a zlib one.
    ASSERT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Sample.data()));
    z.avail_in = uInt(Sample.size());
    z.next_out = reinterpret_cast<Bytef*>(gzip.data());
    z.avail_out = uInt(gzip.size());
    // With all the input given and enough output room, a single Z_FINISH call must complete the
    // stream.
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    gzip.resize(int(z.total_out));
    deflateEnd(&z);
    for (const QByteArray& data : {zstd, gzip}) {
        QString error;
        TRoot* root = Load(data, &error);
        ASSERT_NE(root, nullptr) << error.toStdString();
        EXPECT_EQ(Outline(*root->RootFolder), expected);
    }
    QString error;
    // Cutting the last six bytes off the zstd frame, or half off the gzip stream, must fail. Only
    // the zstd message is checked word for word.
    EXPECT_EQ(Load(zstd.left(zstd.size() - 6), &error), nullptr);
    EXPECT_EQ(error.toStdString(), "The compressed data ends before its end");
    EXPECT_EQ(Load(gzip.left(gzip.size() / 2), &error), nullptr);
}

TEST_F(NcduExport, HostileNamesKeepTheirBytes)
{
    const QByteArray data = "[1,2,{},[{\"name\":\"/no-such-kelvane-root\"},"
                            "[{\"name\":\"q\\\"uo\\\\te\\u0001\\u007f\\t\"}],"
                            "[{\"name\":\"bad\xff\xfe\xc3\"}],"
                            "[{\"name\":\"\\u00e9\\ud83d\\ude00\"}]]]";
    QString error;
    TRoot* root = Load(data, &error);
    ASSERT_NE(root, nullptr) << error.toStdString();
    EXPECT_NE(Child(*root->RootFolder, "q\"uo\\te\x01\x7f\t"), nullptr);
    EXPECT_NE(Child(*root->RootFolder, "bad\xff\xfe\xc3"), nullptr);
    EXPECT_NE(Child(*root->RootFolder, "\xc3\xa9\xf0\x9f\x98\x80"), nullptr);
}

// A scan written as an export and read back gives the same tree.
TEST_F(NcduExport, AScanWrittenAndReadBackKeepsItsTotals)
{
    // The names below include quotes, a tab, a backslash, DEL, bytes that are not valid UTF-8 and
    // a newline, so the writer's escaping is checked when the file is read back.
    MakeFolder("a");
    MakeFolder("a/b");
    MakeFolder("weird \"names\"");
    MakeFile("a/x.txt", 100);
    MakeFile("a/b/y.LOG", 5000);
    MakeFile("weird \"names\"/tab\there \\ \x7f", 7);
    MakeFile(std::string("bad\xff\xfe-name\nline"), 9);
    MakeFile("top.dat", 12345);
    MakeFile("hole.img", 1 << 30, true);
    // A second name for a/x.txt gives the export a hard link to carry.
    ASSERT_EQ(::link(Path("a/x.txt").c_str(), Path("a/b/x-again.txt").c_str()), 0);
    // GroupUsers makes the scan collect owners, so the Users comparison below has something to
    // compare.
    Settings.GroupUsers = true;
    TRoot* scanned = Scan(Dir.path());
    ASSERT_NE(scanned, nullptr);
    // The export is written outside the scanned folder, with the process id in its name.
    const QString file = Dir.path() + "/../export-" + QString::number(::getpid()) + ".ncdu";
    ASSERT_EQ(SaveNcduExport(*scanned, file), QString());
    QString error;
    // The reader counts the export with the same Settings the scan used.
    Roots->ExportCountingSettings = [this] { return Settings; };
    TRoot* loaded = LoadXMLReport(*Roots, file, &error);
    // The file is removed before any assertion, so a failed check cannot leave it behind.
    QFile::remove(file);
    ASSERT_NE(loaded, nullptr) << error.toStdString();
    EXPECT_EQ(Outline(*loaded->RootFolder), Outline(*scanned->RootFolder));
    const TFileAggregates loadedAll = loaded->RootFolder->SubtreeAggregates();
    const TFileAggregates scannedAll = scanned->RootFolder->SubtreeAggregates();
    EXPECT_TRUE(loadedAll.Extensions == scannedAll.Extensions);
    EXPECT_TRUE(loadedAll.Users == scannedAll.Users);
    EXPECT_FALSE(scannedAll.Users.IsEmpty()) << "the owners are compared, not two empty lists";
    EXPECT_EQ(loaded->GetTopFiles().Files().front().Name, "hole.img");
}

// A scan asked to keep its files writes, from them, the export a second
// listing of the disk gives; once the tree changes, the disk is listed again.
TEST_F(NcduExport, KeptFilesWriteWhatTheDiskWould)
{
    // Each of the 40 folders gets a skip subfolder and five files, the odd-numbered ones ending in
    // .tmp. Sizes of 100 × i + j never repeat.
    for (int i = 0; i < 40; ++i) {
        const std::string folder = "f" + std::to_string(i);
        MakeFolder(folder);
        MakeFolder(folder + "/skip");
        for (int j = 0; j < 5; ++j)
            MakeFile(folder + "/file" + std::to_string(j) + (j % 2 ? ".tmp" : ".dat"), 100 * i + j);
    }
    Settings.ExcludePatterns.SetPatternsText("skip; *.tmp");
    TPostProcessInformation outputs;
    outputs.Flags = TPostProcessInformation::ppNcdu;
    outputs.KeepFiles = true;
    TRoot* scanned = Scan(Dir.path(), 4, &outputs);
    ASSERT_NE(scanned, nullptr);
    // With KeepFiles set, the scan holds on to its files, and SaveNcduExport writes from them.
    ASSERT_NE(scanned->KeptFiles, nullptr);
    auto written = [&] {
        const QString file = Dir.path() + "/../kept-" + QString::number(::getpid()) + ".ncdu";
        EXPECT_EQ(SaveNcduExport(*scanned, file), QString());
        const QString text = QString::fromLatin1(FileBytes(file));
        QFile::remove(file);
        // The timestamp differs between writes, so it is cut out before the texts are compared.
        return QString(text).remove(QRegularExpression(R"("timestamp":\d+)"));
    };
    const QString fromKept = written();
    // Excluded entries are still written, each marked with the pattern reason.
    EXPECT_TRUE(fromKept.contains(R"({"name":"file3.tmp","excluded":"pattern"})")) << fromKept.toStdString();
    EXPECT_TRUE(fromKept.contains(R"({"name":"skip","excluded":"pattern"})"));

    // A file joins f7; the folder keeps its time, which the export writes.
    struct stat before;
    ASSERT_EQ(::stat(Path("f7").c_str(), &before), 0);
    MakeFile("f7/new.dat", 4242);
    // Putting back the folder's access and modification times after adding the file keeps its
    // written time unchanged. The two exports then differ only by the new entry.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path("f7").c_str(), times, 0), 0);
    TFolderData* f7 = scanned->FindFolder(Path("f7/"));
    ASSERT_NE(f7, nullptr);
    f7->Refresh(false);
    // Refreshing a folder drops the kept files, so the next export lists the disk again.
    EXPECT_EQ(scanned->KeptFiles, nullptr);
    const QString fromDisk = written();
    EXPECT_TRUE(fromDisk.contains(R"({"name":"new.dat","asize":4242,)"));
    // Removing the new.dat entry, together with the comma before it, must give back exactly the
    // text written from the kept files.
    EXPECT_EQ(QString(fromDisk).remove(QRegularExpression(R"(,\{"name":"new\.dat"[^}]*\})")).toStdString(), fromKept.toStdString());
}

// A loaded report has no files to list: each folder carries what it adds
// itself, so the sizes ncdu adds up are the report's.
TEST_F(NcduExport, ALoadedReportIsWrittenWithItsFoldersOwnShares)
{
    TRoot* loaded = Load(Sample);
    ASSERT_NE(loaded, nullptr);
    const QString file = Dir.path() + "/summary.ncdu";
    ASSERT_EQ(SaveNcduExport(*loaded, file), QString());
    const QByteArray text = FileBytes(file);
    // The root line holds only its own share. asize is 1073761829 − 10000 for sub = 1073751829,
    // and dsize is 49152 − 16384 = 32768.
    EXPECT_TRUE(text.contains(R"([{"name":"/no-such-kelvane-root/srv","asize":1073751829,"dsize":32768},)")) << text.toStdString();
    EXPECT_TRUE(text.contains(R"([{"name":"sub","asize":10000,"dsize":16384},[{"name":"deny","asize":0,"dsize":0,"read_error":true}]])")) << text.toStdString();
}

TEST_F(NcduExport, DeepTreesLoadWithoutRecursion)
{
    // Each level opens a folder d holding a one-byte file f, and every bracket closes only at the
    // end, so the folders nest 100000 deep.
    constexpr int depth = 100000;
    QByteArray data = "[1,2,{},[{\"name\":\"/deep\"}";
    for (int i = 0; i < depth; ++i)
        data += ",[{\"name\":\"d\"},{\"name\":\"f\",\"asize\":1}";
    // The depth closing brackets end the d folders, and the last two close the top folder and the
    // document.
    data += QByteArray(depth, ']') + "]]";
    QString error;
    TRoot* root = Load(data, &error);
    ASSERT_NE(root, nullptr) << error.toStdString();
    // Files and folders both equal depth, because the top folder is not counted among the folders.
    EXPECT_EQ(root->RootFolder->SizeData().Files, depth);
    EXPECT_EQ(root->RootFolder->SizeData().Folders, depth);
}

// One malformed input: a label for failure output, the bytes, and text that the error message must
// contain.
struct TBadCase {
    const char* What;
    QByteArray Data;
    const char* Error;
};

TEST_F(NcduExport, BadExportsGiveAClearErrorAndChangeNothing)
{
    const QByteArray head = "[1,2,{\"progname\":\"ncdu\"},\n[{\"name\":\"/srv\"},\n";
    const QByteArray tail = "]]";
    // 2 << 20 is 2 MiB, beyond the 1048576-byte value limit in the expected message.
    const QByteArray bigName(2 << 20, 'n');
    // nested puts 70 levels of arrays under an unknown field, more than the 64 allowed.
    QByteArray nested = head + "{\"name\":\"f\",\"x\":";
    nested += QByteArray(70, '[') + QByteArray(70, ']') + "}" + tail;
    // The expected text is matched as a substring, so some entries give only part of the message,
    // without the line and byte prefix.
    const TBadCase cases[] = {
        {"not JSON", "just text", "Line 1, byte 1: Invalid value."},
        {"XML", "<Root/>", "Line 1, byte 1: Invalid value."},
        {"an object", "{}", "Line 1, byte 1: The export must be a JSON array"},
        {"another major version", "[2,0,{},[{\"name\":\"/\"}]]", "Line 1, byte 2: The export has format version 2; only version 1 is known"},
        {"a minor version out of range", "[1,10001,{},[{\"name\":\"/\"}]]", "The format's minor version must lie between 0 and 10000"},
        {"metadata not an object", "[1,2,[],[{\"name\":\"/\"}]]", "The metadata must be an object"},
        {"no folder", "[1,2,{}]", "The export holds no folder"},
        {"a file as the top", "[1,2,{},{\"name\":\"/\"}]", "The top folder must be an array"},
        {"a folder without info", head + "[]" + tail, "Line 3, byte 2: A folder must start with its info object"},
        {"no name", head + "{\"asize\":1}" + tail, "Line 3, byte 11: An entry without a \"name\""},
        {"a number for a name", head + "{\"name\":7}" + tail, "\"name\" must not be a number"},
        {"a string for a size", head + "{\"name\":\"f\",\"asize\":\"7\"}" + tail, "\"asize\" must not be a string"},
        {"a negative size", head + "{\"name\":\"f\",\"asize\":-1}" + tail, "\"asize\" must be a whole number from 0 to 9223372036854775807"},
        {"a fraction", head + "{\"name\":\"f\",\"dsize\":1.5}" + tail, "\"dsize\" must be a whole number"},
        {"a huge number", head + "{\"name\":\"f\",\"asize\":123456789012345678901234567890}" + tail, "\"asize\" must be a whole number"},
        {"blocks beyond any disk", head + "{\"name\":\"f\",\"dsize\":4611686018427387905}" + tail,
         "\"dsize\" must be a whole number from 0 to 4611686018427387904"},
        {"too many links", head + "{\"name\":\"f\",\"nlink\":4294967296}" + tail, "\"nlink\" must be a whole number from 0 to 4294967295"},
        {"a time far away", head + "{\"name\":\"f\",\"mtime\":100000000001}" + tail, "\"mtime\" lies more than"},
        {"a number for a flag", head + "{\"name\":\"f\",\"hlnkc\":1}" + tail, "\"hlnkc\" must not be a number"},
        {"an array for a size", head + "{\"name\":\"f\",\"asize\":[1]}" + tail, "\"asize\" must not be an array"},
        {"a number among entries", head + "7" + tail, "Line 3, byte 1: A number where a folder or file was expected"},
        {"a slash in a name", head + "{\"name\":\"a/b\"}" + tail, "\"a/b\" is not the name of a file or folder"},
        {"a dot-dot name", head + "[{\"name\":\"..\"}]" + tail, "\"..\" is not the name of a file or folder"},
        {"an empty name", head + "{\"name\":\"\"}" + tail, "\"\" is not the name of a file or folder"},
        {"a NUL in a name", head + "{\"name\":\"a\\u0000b\"}" + tail, "A name holds a NUL character"},
        {"a relative top", "[1,2,{},[{\"name\":\"srv\"}]]", "The top folder's name must be an absolute path"},
        {"sizes beyond 64 bits",
         head + "{\"name\":\"a\",\"asize\":9223372036854775807},{\"name\":\"b\",\"asize\":9223372036854775807}" + tail,
         "The sizes add up beyond the 64-bit range"},
        {"unknown values nested too deep", nested, "Values nested more than 64 levels deep"},
        {"a name longer than any", head + "{\"name\":\"" + bigName + "\"}" + tail, "A value longer than 1048576 bytes"},
        {"more after the top folder", head + "{\"name\":\"f\"}],7]", "The export goes on after its top folder"},
        {"a second document", head + "{\"name\":\"f\"}" + tail + "[]", "The document root must not be followed by other values."},
        {"truncated", head + "{\"name\":\"f\",\"asi", "The export breaks off"},
        {"truncated in a folder", head + "[{\"name\":\"sub\"}", "Line 3, byte 16: The export breaks off"},
        {"a bad escape", head + "{\"name\":\"\\q\"}" + tail, "Invalid escape character in string."},
        {"a lone surrogate", head + "{\"name\":\"\\ud800\"}" + tail, "The surrogate pair in string is invalid."},
        {"zstd magic only", "\x28\xB5\x2F\xFD", "The compressed data ends before its end"},
        {"gzip garbage", "\x1F\x8B garbage", "Invalid gzip data"},
        // Line breaks come out, then the data turns corrupt in the same read.
        {"gzip broken after its first bytes",
         QByteArray("\x1F\x8B\x08\0\0\0\0\0\0\xFF\0\x40\0\xBF\xFF", 15) + QByteArray(64, '\r') + "\x07", "gzip"},
    };
    for (const TBadCase& c : cases) {
        QString error;
        EXPECT_EQ(Load(c.Data, &error), nullptr) << c.What;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.Error))) << c.What << ": " << error.toStdString();
        // A failed load must leave no partial root behind in Roots.
        EXPECT_TRUE(Roots->Items().empty()) << c.What;
    }
}

TEST_F(NcduExport, LaterVersionsFieldsAreLeftAside)
{
    // Minor version 3 and fields the reader does not use, nested values included, are skipped.
    // Only f's asize counts, which gives a total size of 3.
    const QByteArray data = "[1,3,{\"progname\":\"x\",\"more\":{\"a\":[1,{\"b\":null}]}},[{\"name\":\"/srv\",\"future\":{\"x\":[1,2]}},"
                            "{\"name\":\"f\",\"asize\":3,\"colour\":\"red\",\"weight\":1.5,\"tags\":[\"a\"],\"none\":null}]]";
    QString error;
    TRoot* root = Load(data, &error);
    ASSERT_NE(root, nullptr) << error.toStdString();
    EXPECT_EQ(root->RootFolder->SizeData().Size, 3);
}

} // namespace
