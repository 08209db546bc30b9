/*
 * Tests loading XML reports into roots. A saved scan loads back with the same counters, statistics
 * and top files, and once saved again it gives the same text apart from the date and drive lines.
 * Each malformed or hostile document must give an error that contains an expected phrase and must
 * leave the root list empty. Hand-made reports that repeat or nest lists must add every item, and
 * a failed load must leave an already scanned root untouched.
 */
#include "../scan/ScanFixture.h"
#include "FileBytes.h"
#include "StableReport.h"
#include "reports/XMLReportReader.h"
#include "reports/XMLReportWriter.h"
#include "scan/FileAggregates.h"

#include <QFile>

using namespace kelvane;

namespace {

class XMLReader : public ScanFixture {};

TEST_F(XMLReader, AReportReadsBackToTheSameReport)
{
    MakeFolder("a");
    MakeFolder("a/b");
    // Names with XML special characters, tabs, quotes, invalid UTF-8 and a newline check that
    // escaping survives the round trip.
    MakeFolder("weird & <names>");
    MakeFile("a/x.txt", 100);
    MakeFile("a/b/y.LOG", 5000);
    MakeFile("weird & <names>/tab\there \"q\"", 7);
    MakeFile(std::string("bad\xff\xfe-name\nline"), 9);
    MakeFile("top.dat", 12345);
    Settings.GroupUsers = true;
    TRoot* scanned = Scan(Dir.path());
    ASSERT_NE(scanned, nullptr);
    // Both reports are written beside the scanned folder, never inside it.
    const QString first = Dir.path() + "/../first-" + QString::number(::getpid()) + ".xml";
    const QString second = Dir.path() + "/../second-" + QString::number(::getpid()) + ".xml";
    ASSERT_EQ(SaveXMLReport(*scanned, first), QString());

    QString error;
    TRoot* loaded = LoadXMLReport(*Roots, first, &error);
    ASSERT_NE(loaded, nullptr) << error.toStdString();
    EXPECT_TRUE(loaded->IsLoadedReport);
    // The loaded report becomes a second root next to the scanned one.
    EXPECT_EQ(Roots->Items().size(), 2u);
    EXPECT_TRUE(loaded->RootFolder->SizeData() == scanned->RootFolder->SizeData());
    EXPECT_TRUE(loaded->RootFolder->SubtreeAggregates() == scanned->RootFolder->SubtreeAggregates())
        << "inner statistics are rebuilt from the leaves";
    EXPECT_EQ(loaded->GetTopFiles().Count(), scanned->GetTopFiles().Count());
    ASSERT_EQ(SaveXMLReport(*loaded, second), QString());
    EXPECT_EQ(StableReportText(FileBytes(second)), StableReportText(FileBytes(first)));
    QFile::remove(first);
    QFile::remove(second);
}

TEST_F(XMLReader, BadReportsGiveAClearErrorAndChangeNothing)
{
    // A valid opening with a Path, so the cases built on it fail at their own fault and not at a
    // missing Path.
    const QByteArray head = "<?xml version=\"1.0\"?>\r\n<Root>\r\n<Path>/srv/</Path>\r\n";
    // Expected only has to be contained in the error text.
    struct {
        const char* What;
        QByteArray Document;
        const char* Expected;
    } cases[] = {
        {"not XML", "just text", "Line: 1"},
        {"truncated", head + "<Folder fullpath=\"/srv/\" IsFilesNode=\"0\">\r\n<Name>/srv/", "Line: 5"},
        {"no path", "<Root><Application>x</Application></Root>", "No report information found in the XML file!"},
        {"folder before path", "<Root><Folder fullpath=\"/\" IsFilesNode=\"0\"></Folder></Root>", "'Folder' before 'Path'"},
        {"aggregate outside a folder", "<Root><TExtensionSizeArray/></Root>", "Folder not Assigned at begin of 'TExtensionSizeArray' Node"},
        {"a second path", head + "<Path>/other/</Path></Root>", "A second 'Path'"},
        {"folder inside a list",
         head + "<Folder fullpath=\"/srv/\" IsFilesNode=\"0\"><Folder fullpath=\"/srv/a/\" IsFilesNode=\"0\"><TExtensionSizeArray>"
                "<Item name=\".x\" Size=\"1\"/><Folder fullpath=\"/srv/a/b/\" IsFilesNode=\"0\"></Folder><Item name=\".y\" Size=\"2\"/>"
                "</TExtensionSizeArray></Folder></Folder></Root>",
         "'Folder' inside 'TExtensionSizeArray'"},
        {"folder inside an owner list",
         head + "<Folder fullpath=\"/srv/\" IsFilesNode=\"0\"><TUserSizeArray><Folder fullpath=\"/srv/b/\" IsFilesNode=\"0\"/></TUserSizeArray></Folder></Root>",
         "'Folder' inside 'TUserSizeArray'"},
        {"counter out of range", head + "<Folder fullpath=\"/srv/\" IsFilesNode=\"0\"><SizeData Size=\"12\" Files=\"99999999999\"/></Folder></Root>",
         "Invalid value \"99999999999\" of the attribute Files"},
        {"not a number", head + "<Folder fullpath=\"/srv/\" IsFilesNode=\"0\"><Attributes>lots</Attributes></Folder></Root>", "Invalid value"},
        {"entity expansion", "<?xml version=\"1.0\"?><!DOCTYPE Root [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]><Root><Path>&b;</Path></Root>",
         "Document type declarations are not allowed"},
        {"external entity", "<?xml version=\"1.0\"?><!DOCTYPE Root [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><Root><Path>&x;</Path></Root>",
         "Document type declarations are not allowed"},
        {"too deep", head + QByteArray("<Folder fullpath=\"/srv/\" IsFilesNode=\"0\">").repeated(5000), "nested too deeply"},
        {"end without folder", head + "<Folder fullpath=\"/srv/\" IsFilesNode=\"0\"></Folder></Folder></Root>", "Line: "},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_EQ(LoadXMLReportData(*Roots, c.Document, &error), nullptr) << c.What;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.Expected))) << c.What << ": " << error.toStdString();
        EXPECT_TRUE(Roots->Items().empty()) << c.What;
    }
    QString error;
    // A missing file fails at the parse step with its own message.
    EXPECT_EQ(LoadXMLReport(*Roots, Dir.path() + "/missing.xml", &error), nullptr);
    EXPECT_TRUE(error.startsWith("Could not parse XML file ")) << error.toStdString();
}

// The writer writes each list once; hand-made reports may repeat a key, a
// list or put one list inside another: every item read counts.
TEST_F(XMLReader, RepeatedAndNestedListsAddUp)
{
    // Each item counts one file, so counts of Files show how many items were read.
    const auto item = [](const char* name, int size) {
        return "<Item name=\"" + QByteArray(name) + "\" Size=\"" + QByteArray::number(size) + "\" Files=\"1\"/>\r\n";
    };
    // .txt and .TXT land on one key: 1 + 2 + 16 = 19 bytes over 3 files. The user list nested
    // inside an extension list still counts, so ann is 4 + 64 = 68, and its items do not add
    // extensions, which keeps the count at 2.
    const QByteArray report = "<Root>\r\n<Path>/srv/</Path>\r\n<Folder fullpath=\"/srv/\" IsFilesNode=\"0\">\r\n"
                              "<TExtensionSizeArray>\r\n" + item(".txt", 1) + item(".TXT", 2)
                              + "<TUserSizeArray>\r\n" + item("ann", 4) + "</TUserSizeArray>\r\n</TExtensionSizeArray>\r\n"
                              + "<TExtensionSizeArray>\r\n" + item(".txt", 16) + item(".dat", 32) + "</TExtensionSizeArray>\r\n"
                              + "<TUserSizeArray>\r\n" + item("ann", 64) + "</TUserSizeArray>\r\n</Folder>\r\n</Root>\r\n";
    QString error;
    TRoot* root = LoadXMLReportData(*Roots, report, &error);
    ASSERT_NE(root, nullptr) << error.toStdString();
    const TFileAggregates statistics = root->RootFolder->SubtreeAggregates();
    EXPECT_EQ(statistics.Extensions.Lookup(QStringLiteral(".txt")).Size, 19);
    EXPECT_EQ(statistics.Extensions.Lookup(QStringLiteral(".txt")).Files, 3);
    EXPECT_EQ(statistics.Extensions.Lookup(QStringLiteral(".dat")).Size, 32);
    EXPECT_EQ(statistics.Extensions.Count(), 2);
    EXPECT_EQ(statistics.Users.Lookup(QStringLiteral("ann")).Size, 68);
}

TEST_F(XMLReader, ARootScannedMeanwhileStaysIntact)
{
    MakeFile("f", 10);
    TRoot* root = Scan(Dir.path());
    ASSERT_NE(root, nullptr);
    QString error;
    // A document cut off inside a nested Folder tag fails to load.
    EXPECT_EQ(LoadXMLReportData(*Roots, "<Root><Path>/x/</Path><Folder fullpath=\"/x/\" IsFilesNode=\"0\"><Folder", &error), nullptr);
    // Only the scanned root is left, still holding its 10 bytes.
    ASSERT_EQ(Roots->Items().size(), 1u);
    EXPECT_EQ(Roots->Items().front()->RootFolder->SizeData().Size, 10);
}

} // namespace
