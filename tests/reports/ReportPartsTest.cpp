/*
 * Checks reading a report in parts against reading it in one pass. Cutting at any folder start
 * line must give the same tree, compared as StableReport text, or give up with no root. Content
 * only one pass can judge must give one pass's tree or error through LoadXMLReportData, and
 * FindReportParts must put its cuts on folder lines before the end. OnePass and InParts each
 * remove the root they read, so Roots holds only the scanned root between reads.
 */
#include "../scan/ScanFixture.h"
#include "StableReport.h"
#include "WrittenReport.h"
#include "reports/ReportParts.h"
#include "reports/XMLReportReader.h"

#include <QBuffer>

using namespace kelvane;

namespace {

// Each call opens a new read-only buffer over the captured bytes, so every part reads from its own
// device. The error argument is ignored.
TOpenReport OpenData(const QByteArray& data)
{
    return [data](QString*) -> std::unique_ptr<QIODevice> {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(data);
        buffer->open(QIODevice::ReadOnly);
        return buffer;
    };
}

// Every place where a part may start: each folder start tag on a line of its own.
std::vector<qint64> FolderLines(const QByteArray& report)
{
    std::vector<qint64> starts;
    // Searching for "\n<Folder " finds only tags at a line's start, and +1 moves to the "<". The
    // next search starts one byte later.
    for (qsizetype at = report.indexOf("\n<Folder "); at >= 0; at = report.indexOf("\n<Folder ", at + 1))
        starts.push_back(at + 1);
    return starts;
}

class ReportParts : public ScanFixture {
protected:
    // What one pass reads: the report's text, or the error.
    QByteArray OnePass(const QByteArray& report)
    {
        QString error;
        // A part count of 1 reads in one pass. An error is returned as its bytes so it compares
        // like a report text.
        TRoot* root = LoadXMLReportData(*Roots, report, &error, {}, 1);
        if (!root)
            return error.toUtf8();
        const QByteArray text = StableReport(*root);
        Roots->Remove(root);
        return text;
    }

    // Reads the report in parts starting at starts; the report's text, or
    // an empty text when the parts gave up.
    QByteArray InParts(const QByteArray& report, std::vector<qint64> starts)
    {
        TReportParts parts;
        parts.Starts = std::move(starts);
        // The first part always starts at the head, and End is the last "</Root>".
        parts.Starts.insert(parts.Starts.begin(), 0);
        parts.End = report.lastIndexOf("</Root>");
        bool cancelled = false;
        TRoot* root = ReadReportInParts(*Roots, OpenData(report), parts, {}, &cancelled);
        EXPECT_FALSE(cancelled);
        if (!root)
            return {};
        // Folders of every part belong to the new root.
        std::vector<const TFolderData*> pending{root->RootFolder.get()};
        // An explicit stack walks every folder without recursion, checking each one's Root
        // pointer.
        while (!pending.empty()) {
            const TFolderData* folder = pending.back();
            pending.pop_back();
            EXPECT_EQ(folder->Root, root) << folder->GetFullPathBytes();
            pending.insert(pending.end(), folder->Children().begin(), folder->Children().end());
        }
        const QByteArray text = StableReport(*root);
        Roots->Remove(root);
        return text;
    }
};

TEST_F(ReportParts, EveryCutReadsTheTreeOnePassReads)
{
    // Depth, siblings after deep branches, files items before and after
    // subfolders, statistics by extension, owner and age at the leaves.
    for (const char* folder : {"a", "a/b", "a/b/c", "a/b/c/d", "a/b/e", "f", "f/g", "h"})
        MakeFolder(folder);
    int size = 1;
    for (const char* file : {"top.txt", "a/x.txt", "a/y.LOG", "a/b/z.jpg", "a/b/c/d/deep.txt", "a/b/e/e.dat",
                             "f/one.txt", "f/g/two.jpg", "f/g/three.jpg", "h/&<odd> \"name\".txt"})
        MakeFile(file, size *= 7);
    Settings.GroupUsers = true;
    Settings.AlwaysCreateFilesItem = true;
    TRoot* scanned = Scan(Dir.path());
    ASSERT_NE(scanned, nullptr);
    const QByteArray report = WrittenReport(*scanned);
    const QByteArray expected = OnePass(report);
    ASSERT_TRUE(expected.startsWith("<?xml")) << expected.toStdString();

    const std::vector<qint64> lines = FolderLines(report);
    ASSERT_GT(lines.size(), 10u);
    // lines[0] is the root folder's line, so a cut there leaves the first part with no root
    // folder.
    EXPECT_EQ(InParts(report, {lines[0]}), QByteArray()) << "a cut before the root folder gives up";
    for (size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(InParts(report, {lines[i]}), expected) << "cut at folder line " << i;
        if (i + 1 < lines.size()) {
            // Two neighbouring cuts make a part holding exactly one folder line.
            EXPECT_EQ(InParts(report, {lines[i], lines[i + 1]}), expected) << "a part of one folder line at " << i;
        }
    }
    EXPECT_EQ(InParts(report, {lines[2], lines[5], lines[7], lines[9]}), expected);

    // Cancelled from the progress: no root, and no second pass either.
    int calls = 0;
    QString cancelled;
    // The callback returns false on its first call, which cancels. The read gives no root, reports
    // "Cancelled", makes no further call and adds nothing to Roots.
    EXPECT_EQ(LoadXMLReportData(*Roots, report, &cancelled, [&](int, int) { return ++calls > 1; }, 3), nullptr);
    EXPECT_EQ(cancelled, QStringLiteral("Cancelled"));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(Roots->Items().size() == 1u) << "only the scanned root";

    // Through the public entry, parts chosen by size.
    for (int parts : {2, 3, 5}) {
        QString error;
        // With parts above 1 the cuts are chosen from the report's size.
        TRoot* root = LoadXMLReportData(*Roots, report, &error, {}, parts);
        ASSERT_NE(root, nullptr) << error.toStdString();
        EXPECT_EQ(StableReport(*root), expected) << parts << " parts";
        Roots->Remove(root);
    }
}

// Reports whose content only one pass can read: wherever they are cut, the
// parts give up or read what one pass reads, and the public entry always
// gives one pass's result or error.
TEST_F(ReportParts, WhatOnlyOnePassCanReadIsReadInOnePass)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Root>\r\n<Path>/srv/</Path>\r\n";
    // Builds a Folder element whose IsFilesNode is "-1" for a files item and "0" otherwise.
    const auto folder = [](const char* path, const QByteArray& body, bool files = false) {
        return QByteArray("<Folder fullpath=\"") + path + "\" IsFilesNode=\"" + (files ? "-1" : "0") + "\">\r\n" + body + "</Folder>\r\n";
    };
    const QByteArray counters = "<SizeData Size=\"10\" Allocated=\"4096\" Wasted=\"4086\" CDRom=\"2048\" Files=\"1\" Folders=\"0\" Compression=\"1\"/>\r\n";
    const QByteArray statistics = "<TExtensionSizeArray>\r\n<Item name=\".txt\" Size=\"10\" Allocated=\"4096\" Wasted=\"4086\" CDRom=\"2048\" Files=\"1\" Folders=\"0\" Compression=\"1\"/>\r\n</TExtensionSizeArray>\r\n";
    const QByteArray ages = "<FileAgeDistribution Days_1=\"1\" Size_1=\"10\"/>\r\n";
    const QByteArray leaf = folder("/srv/a/b/", "<Name>b</Name>\r\n" + counters + statistics);
    const QByteArray filesCounters = "<FilesSizeData Size=\"7\" Allocated=\"4096\" Wasted=\"4089\" CDRom=\"2048\" Files=\"1\" Folders=\"0\" Compression=\"1\"/>\r\n";
    const QByteArray filesItem = folder("/srv/a/", "<Name>[Files]</Name>\r\n" + counters + filesCounters + statistics + ages, true);
    struct {
        const char* What;
        QByteArray Report;
        bool MustGiveUp; // at some cut; else some cut must read
    } cases[] = {
        {"statistics of a folder that has children are dropped",
         head + folder("/srv/", "<Name>/srv/</Name>\r\n" + folder("/srv/a/", "<Name>a</Name>\r\n" + statistics + leaf + filesItem + leaf)) + "</Root>\r\n", false},
        {"a comment holding a folder line",
         head + folder("/srv/", "<Name>/srv/</Name>\r\n<!--\r\n" + folder("/srv/x/", "") + "-->\r\n" + leaf) + "</Root>\r\n", true},
        {"an element after the subfolders",
         head + folder("/srv/", "<Name>/srv/</Name>\r\n" + folder("/srv/a/", "<Name>a</Name>\r\n" + leaf + "<Note>late</Note>\r\n") + leaf) + "</Root>\r\n", true},
        {"a second root folder",
         head + folder("/srv/", "<Name>/srv/</Name>\r\n" + leaf) + folder("/srv/", "<Name>again</Name>\r\n" + leaf) + "</Root>\r\n", true},
        {"folders below a files item",
         head + folder("/srv/", "<Name>/srv/</Name>\r\n" + folder("/srv/", "<Name>[Files]</Name>\r\n" + counters + leaf + filesItem + leaf, true)) + "</Root>\r\n", true},
        {"a folder inside the statistics",
         head + folder("/srv/", "<Name>/srv/</Name>\r\n<TExtensionSizeArray>\r\n" + leaf + "</TExtensionSizeArray>\r\n" + leaf) + "</Root>\r\n", true},
        {"a bad value in a later folder",
         head + folder("/srv/", "<Name>/srv/</Name>\r\n" + leaf + folder("/srv/c/", "<Attributes>many</Attributes>\r\n")) + "</Root>\r\n", true},
        {"folders before the path, after a long head: later parts wait for a root that never comes",
         "<?xml version=\"1.0\"?>\r\n<Root>\r\n" + QByteArray("<Note/>\r\n").repeated(200000)
             + folder("/srv/", "<Name>/srv/</Name>\r\n" + leaf + leaf) + "</Root>\r\n",
         true},
        {"an unclosed folder", head + folder("/srv/", "<Name>/srv/</Name>\r\n" + leaf + "<Folder fullpath=\"/srv/d/\" IsFilesNode=\"0\">\r\n") + "</Root>\r\n", true},
    };
    for (const auto& c : cases) {
        const QByteArray expected = OnePass(c.Report);
        bool gaveUp = false, read = false;
        // Each folder line is tried as the only cut, recording whether any cut gave up and whether
        // any cut read.
        for (qint64 cut : FolderLines(c.Report)) {
            const QByteArray parts = InParts(c.Report, {cut});
            gaveUp = gaveUp || parts.isEmpty();
            read = read || !parts.isEmpty();
            if (!parts.isEmpty()) {
                EXPECT_EQ(parts, expected) << c.What << ", cut at " << cut;
            }
        }
        EXPECT_TRUE(c.MustGiveUp ? gaveUp : read) << c.What;
        for (int parts : {2, 3, 4}) {
            QString error;
            TRoot* root = LoadXMLReportData(*Roots, c.Report, &error, {}, parts);
            // The public entry must match one pass exactly: the same text when it reads, the same
            // error when it fails.
            EXPECT_EQ(root ? StableReport(*root) : error.toUtf8(), expected) << c.What << ", " << parts << " parts";
            if (root)
                Roots->Remove(root);
        }
    }
}

TEST_F(ReportParts, CutsFallOnFolderLinesBeforeTheEnd)
{
    // 40 two-line folders, then a blank line after "</Root>", so End must point at the last
    // "</Root>" and not at the end of the data.
    const QByteArray report = "<Root>\r\n<Path>/p/</Path>\r\n" + QByteArray("<Folder fullpath=\"/p/\" IsFilesNode=\"0\">\r\n</Folder>\r\n").repeated(40) + "</Root>\r\n \r\n";
    QBuffer buffer;
    buffer.setData(report);
    buffer.open(QIODevice::ReadOnly);
    const TReportParts parts = FindReportParts(buffer, 4);
    // Asking for four parts gives four starts, each after the last and each on a "<Folder " line.
    ASSERT_EQ(parts.Starts.size(), 4u);
    EXPECT_EQ(parts.End, report.lastIndexOf("</Root>"));
    for (size_t i = 1; i < parts.Starts.size(); ++i) {
        EXPECT_GT(parts.Starts[i], parts.Starts[i - 1]);
        EXPECT_TRUE(report.mid(parts.Starts[i]).startsWith("<Folder ")) << i;
    }
    // No cut is made when something follows the root element, when the element is not Root, or
    // when there is no folder line.
    for (const QByteArray& uncut : {QByteArray("<Root></Root><!-- after -->"), QByteArray("<Report>\r\n<Folder x=\"1\">\r\n</Folder></Report>"),
                                    QByteArray("<Root>\r\n<Path>/p/</Path>\r\n</Root>")}) {
        QBuffer other;
        other.setData(uncut);
        other.open(QIODevice::ReadOnly);
        EXPECT_TRUE(FindReportParts(other, 4).Starts.empty()) << uncut.toStdString();
    }
}

} // namespace
