/*
 * Tests the XML output side and the scan history. The stream and attribute tests pin the exact
 * bytes the writer emits, and the escaping tests check that each name reads back to its original
 * bytes through pugixml. The report tests scan a small tree, then parse the written report to
 * check element order, counters, and where statistics sit (only at leaf folders and files items).
 * They also check that a cancelled or failed save leaves an earlier file as it was, and which
 * scans belong in the history. History entries are appended to a file and read back filtered by
 * path and exclusion patterns.
 */
#include "../scan/ScanFixture.h"
#include "FileBytes.h"
#include "WrittenReport.h"
#include "reports/XMLFileStream.h"
#include "reports/XMLReportWriter.h"
#include "reports/HistoryReader.h"
#include "scan/AggregateKeys.h"
#include "scan/ScanHistory.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <pugixml.hpp>
#include <thread>

using namespace kelvane;

namespace {

TEST(XMLWriter, PrimitivesWriteExactBytes)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("sub/out.xml");
    TXMLFileStream xml(file, "UTF-8", true);
    // LineBreak ends every line with CRLF, and ShortEmptyTags turns a start tag directly followed
    // by its end tag into a self-closing tag, as for Empty and Inner.
    xml.LineBreak = true;
    xml.ShortEmptyTags = true;
    // The folder sub/ does not exist yet.
    ASSERT_EQ(xml.Open(), QString()) << "the missing folder is created";
    xml.WriteProcessingInstruction("xml-stylesheet", "type=\"text/xsl\" href=\"x.xsl\"");
    xml.StartElement("Root");
    xml.WriteTextElement("Name", XmlEscape(std::string_view("a&b<c>\"d\"")));
    TXMLAttributes a;
    // Add returns the attribute set, so calls chain; the expected bytes show -5 kept signed and
    // 4294967295 written as plain digits.
    a.Add("n", std::string_view("q\"&")).Add("v", -5LL).AddUnsigned("u", 4294967295ULL);
    xml.WriteEmptyElement("Item", a);
    xml.StartElement("Empty");
    xml.EndElement("Empty");
    xml.StartElement("Outer");
    xml.StartElement("Inner");
    xml.EndElement("Inner");
    xml.EndElement("Outer");
    // The 64-bit value is split into its low and high 32 bits: 9 and 7.
    xml.WriteFileTimeElement("T", (uint64_t(7) << 32) | 9);
    xml.EndElement("Root");
    ASSERT_EQ(xml.Close(), QString());
    EXPECT_EQ(FileBytes(file), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n"
                                        "<?xml-stylesheet type=\"text/xsl\" href=\"x.xsl\"?>\r\n"
                                        "<Root>\r\n"
                                        "<Name>a&amp;b&lt;c&gt;&quot;d&quot;</Name>\r\n"
                                        "<Item n=\"q&quot;&amp;\" v=\"-5\" u=\"4294967295\"/>\r\n"
                                        "<Empty/>\r\n"
                                        "<Outer>\r\n"
                                        "<Inner/>\r\n"
                                        "</Outer>\r\n"
                                        "<T Low=\"9\" High=\"7\"/>\r\n"
                                        "</Root>\r\n"));
}

// Each name as it must stand in a report, and read back to its bytes.
TEST(XMLWriter, EveryNameSurvivesEscaping)
{
    // Entities cover & < > and ", while the apostrophe stays as it is. Tab, LF and CR become
    // character references so that parsing does not normalise them. Control bytes and bytes that
    // are not valid UTF-8 become \xHH, a literal backslash before x becomes \x5C so it is not read
    // as an escape, and a lone backslash stays as it is.
    const struct {
        std::string Name;
        const char* Written;
    } cases[] = {
        {"plain", "plain"},
        {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e'f"},
        {"tab\there", "tab&#9;here"},
        {"line\nbreak\r", "line&#10;break&#13;"},
        {"bad\xff\xfe bytes", "bad\\xFF\\xFE bytes"},
        {"literal \\x41 and \\", "literal \\x5Cx41 and \\"},
        {"\\x", "\\x5Cx"},
        {"ctl\x01\x1f\x7f", "ctl\\x01\\x1F\\x7F"},
        {"Grüße ✓", "Grüße ✓"},
        {"cut \xc3", "cut \\xC3"},
        {"overlong \xc0\xaf", "overlong \\xC0\\xAF"},
        {std::string("nul\0in", 6), "nul\\x00in"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XmlEscape(c.Name).toStdString(), c.Written) << c.Name;
        // The same escaped text is placed both as an attribute value and as element content, and
        // both must unescape to the original bytes.
        const QByteArray document = QByteArray("<a v=\"") + c.Written + "\">" + c.Written + "</a>";
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_buffer(document.constData(), size_t(document.size()))) << document.toStdString();
        EXPECT_EQ(XmlUnescapeBytes(doc.child("a").child_value()), c.Name);
        EXPECT_EQ(XmlUnescapeBytes(doc.child("a").attribute("v").value()), c.Name);
    }
}

class XMLReport : public ScanFixture {};

TEST_F(XMLReport, ListItemsComeInKeyOrder)
{
    // Interning in this order gives the keys ids out of order, yet the items must come out sorted
    // by key name, with q.KZ3 counted under .kz3.
    for (const char* key : {".kz3", ".kz1", ".kz2"}) // ids out of order
        TAggregateKeys::Intern(key);
    MakeFile("p.kz2", 1);
    MakeFile("q.KZ3", 2);
    MakeFile("r.kz1", 3);
    TRoot* root = Scan(Dir.path());
    ASSERT_NE(root, nullptr);
    const QByteArray bytes = WrittenReport(*root);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(bytes.constData(), size_t(bytes.size())));
    std::vector<std::string> names;
    for (pugi::xml_node item : doc.child("Root").child("Folder").child("TExtensionSizeArray").children("Item"))
        names.push_back(item.attribute("name").value());
    EXPECT_EQ(names, (std::vector<std::string>{".kz1", ".kz2", ".kz3"}));
}

TEST_F(XMLReport, FoldersCountersAndStatisticsAtTheLeaves)
{
    MakeFolder("a");
    MakeFolder("a/leaf");
    MakeFile("a/x.txt", 100);
    MakeFile("a/leaf/y.LOG", 5000);
    MakeFile(std::string("odd&<name\xff"), 3);
    TRoot* root = Scan(Dir.path());
    ASSERT_NE(root, nullptr);
    const QByteArray bytes = WrittenReport(*root);
    ASSERT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n<?xml-stylesheet type=\"text/xsl\" href=\"file://"));
    // Fails only if folders are written and some line starts with a space.
    EXPECT_FALSE(bytes.contains("\n<Folder") && bytes.contains("\n <")) << "nothing is indented";

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(bytes.constData(), size_t(bytes.size())));
    const pugi::xml_node r = doc.child("Root");
    // The exact sequence of the root's child elements, checked sibling by sibling.
    const char* order[] = {"Application", "Version", "Date", "Path", "ExcludePatterns", "IncludePatterns", "ArchiveBitFilesOnly",
                           "CreatedPastDaysOnly", "Filesystem", "SectorsPerCluster", "BytesPerSector", "BytesPerCluster",
                           "Compressed", "FileBasedCompression", "FoldersOccupySpace", "IsCompared", "Title",
                           "UserDefinedClusterSize", "UsedBytesOnDrive", "FreeBytesOnDrive", "TTopSizeFileList", "Folder"};
    pugi::xml_node child = r.first_child();
    for (const char* name : order) {
        ASSERT_TRUE(child) << name;
        EXPECT_STREQ(child.name(), name);
        child = child.next_sibling();
    }
    EXPECT_STREQ(r.child("FoldersOccupySpace").child_value(), "-1");
    EXPECT_EQ(r.child("TTopSizeFileList").attribute("Max").as_int(), 100);
    // y.LOG, at 5000 bytes, is the largest of the three files and is listed first.
    EXPECT_STREQ(r.child("TTopSizeFileList").first_child().attribute("name").value(), "y.LOG");

    const pugi::xml_node top = r.child("Folder");
    // 100 + 5000 + 3 bytes from the three files.
    EXPECT_EQ(top.child("SizeData").attribute("Size").as_llong(), 5103);
    EXPECT_EQ(top.child("SizeData").attribute("CDRom").as_llong(), 7 * 2048) << "sectors written in bytes";
    EXPECT_FALSE(top.child("TExtensionSizeArray")) << "inner folders carry no statistics";
    pugi::xml_node a, filesItem;
    // Finds folder a by its name and the root's files item by its IsFilesNode flag.
    for (pugi::xml_node f : top.children("Folder")) {
        if (std::string(f.child_value("Name")) == "a")
            a = f;
        if (std::string(f.attribute("IsFilesNode").value()) == "-1")
            filesItem = f;
    }
    ASSERT_TRUE(a);
    ASSERT_TRUE(filesItem);
    EXPECT_STREQ(filesItem.child_value("Name"), "[Files]");
    // The root's only loose file has no extension, so its key reads back as ".".
    EXPECT_EQ(XmlUnescapeBytes(filesItem.child("TExtensionSizeArray").child("Item").attribute("name").value()), ".");
    const pugi::xml_node leaf = a.find_child_by_attribute("Folder", "fullpath", (Path("a/leaf/")).c_str());
    ASSERT_TRUE(leaf);
    // y.LOG is counted under the lower-case key .log.
    EXPECT_STREQ(leaf.child("TExtensionSizeArray").child("Item").attribute("name").value(), ".log");
    EXPECT_EQ(leaf.child("FileAgeDistribution").attribute("Days_1").as_int(), 1);
    EXPECT_TRUE(leaf.child("FileAgeDistribution").attribute("Size_2147483647"));
}

TEST_F(XMLReport, CancelledOrFailedWritesKeepTheEarlierFile)
{
    MakeFolder("a");
    MakeFolder("b");
    TRoot* root = Scan(Dir.path());
    ASSERT_NE(root, nullptr);
    QTemporaryDir out;
    const QString file = out.filePath("r.xml");
    {
        QFile earlier(file);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    // A progress callback that returns false cancels the save, and the earlier file must keep its
    // bytes.
    EXPECT_FALSE(SaveXMLReport(*root, file, [](int, int) { return false; }).isEmpty());
    EXPECT_EQ(FileBytes(file), QByteArray("earlier"));
    // A path under /proc that cannot be created makes the save return an error.
    EXPECT_FALSE(SaveXMLReport(*root, "/proc/no/such/dir/r.xml").isEmpty());
}

TEST_F(XMLReport, HistoryEntriesAndWhoGetsOne)
{
    MakeFile("f", 10);
    TRoot* root = Scan(Dir.path());
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(BelongsInHistory(*root));
    QTemporaryDir out;
    const QString history = out.filePath("scanhistory.xml");
    // Each call appends one entry, so twenty calls must give twenty Root elements under SCANS.
    for (int j = 0; j < 20; ++j)
        EXPECT_EQ(AppendHistoryEntry(*root, history), QString());
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(history.toUtf8().constData()));
    int entries = 0;
    for (pugi::xml_node n : doc.child("SCANS").children("Root")) {
        (void)n;
        ++entries;
    }
    EXPECT_EQ(entries, 20);
    EXPECT_EQ(doc.child("SCANS").child("Root").child("SizeData").attribute("Size").as_llong(), 10);

    auto read = ReadHistory(history, root->Path, {});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), 20u);
    EXPECT_EQ(read->front().SizeData.Size, 10);
    EXPECT_GT(read->front().Date, 40000.0);
    EXPECT_EQ(read->front().GetValue(viewtypes::vt_files, viewtypes::Byte), -1);
    // Entries are kept only when their path and exclusion patterns match the query; with no entry
    // left the result is null.
    EXPECT_EQ(ReadHistory(history, "/some/other/path/", {}), nullptr) << "entries of other paths are left out";
    EXPECT_EQ(ReadHistory(history, root->Path, {"*.TMP"}), nullptr) << "other exclusions: not comparable";

    Settings.ExcludePatterns.SetPatternArray({"*.tmp", "cache"});
    root = Scan(Dir.path());
    ASSERT_EQ(AppendHistoryEntry(*root, history), QString());
    // Only the newly appended entry was made with exclusions, so it is the only match; the earlier
    // twenty had none.
    read = ReadHistory(history, root->Path, {"*.TMP", "*cache*"});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), 1u) << "patterns compare entry by entry, ignoring case";
    Settings.ExcludePatterns.Clear();

    QString error;
    // A Date that is not a number fails the read with an error.
    EXPECT_EQ(ReadHistoryData("<SCANS><Root path=\"/x/\"><Date>soon</Date></Root></SCANS>", "/x/", {}, &error), nullptr);
    EXPECT_TRUE(error.contains("Invalid date")) << error.toStdString();
    {
        // The appended unclosed tag makes the whole file unparsable.
        QFile broken(history);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Append));
        broken.write("<unclosed");
    }
    EXPECT_TRUE(AppendHistoryEntry(*root, history).startsWith("Could not parse XML file")) << "a broken file is not overwritten";

    Settings.IncludePatterns.SetPatternArray({"*.txt"});
    root = Scan(Dir.path());
    EXPECT_FALSE(BelongsInHistory(*root)) << "a filtered scan stays out of the history";
    Settings.IncludePatterns.SetPatternArray({"*"});
    Settings.ExcludePatterns.SetPatternArray({"*"});
    root = Scan(Dir.path());
    EXPECT_FALSE(BelongsInHistory(*root)) << "a scan that counted no file stays out";
}

// A scan stopped half way counted some of the files only: it stays out of
// the history, and the next full scan of the same tree goes in.
TEST_F(XMLReport, AStoppedScanStaysOutOfTheHistory)
{
    // 200 folders, so the scan is still running when it is stopped.
    for (int i = 0; i < 200; ++i) {
        MakeFolder("d" + std::to_string(i));
        MakeFile("d" + std::to_string(i) + "/f", 10);
    }
    bool ended = false;
    // The flag is set only when ScanEnded is delivered, which the processEvents loop below makes
    // possible.
    auto connection = QObject::connect(Roots.get(), &kelvane::TRoots::ScanEnded, [&] { ended = true; });
    const auto roots = Roots->ScanPath(Dir.path(), Settings);
    ASSERT_EQ(roots.size(), 1u);
    TRoot* root = roots.front();
    ASSERT_TRUE(root->IsScanning()) << "the scan runs in the background";
    root->Stop();
    QElapsedTimer timer; // only a safety net
    timer.start();
    while (!ended && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The lambda holds a reference to the local flag, so it must be disconnected before the test
    // returns.
    QObject::disconnect(connection);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(root->Aborted);
    EXPECT_FALSE(BelongsInHistory(*root));

    root = Scan(Dir.path());
    ASSERT_NE(root, nullptr);
    // A full scan after the stopped one counts all 200 files.
    EXPECT_EQ(root->RootFolder->SizeData().Files, 200);
    EXPECT_TRUE(BelongsInHistory(*root));
}

} // namespace
