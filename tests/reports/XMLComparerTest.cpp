/*
 * Tests comparing a fresh scan with a report saved earlier, checked folder by folder and statistic
 * by statistic. Build makes a small tree and Change then adds, grows, deletes and renames parts of
 * it. The first test snapshots every folder's counters before and after, compares in place, and
 * expects each folder to hold current minus report, with folders found on one side only showing
 * that side's counters, negated when only the report has them. The second test feeds a report
 * whose paths point elsewhere and checks which questions the callback gets.
 */
#include "../scan/ScanFixture.h"
#include "reports/XMLReportComparer.h"
#include "reports/XMLReportWriter.h"
#include "scan/AggregateKeys.h"
#include "scan/FileAggregates.h"

#include <QFile>
#include <filesystem>
#include <map>

using namespace kelvane;

namespace {

using TSnapshot = std::map<std::string, std::pair<TSizeData, TSizeData>>; // path -> (SizeData, FilesSizeData)

// Records only folder nodes, keyed by their full path bytes, but recurses through every child so
// that folders at any depth are reached.
void Snap(const TFolderData& node, TSnapshot& out)
{
    if (node.IsFolder())
        out[node.GetFullPathBytes()] = {node.SizeData(), node.FilesSizeData()};
    for (const TFolderData* child : node.Children())
        Snap(*child, out);
}

// The counters the comparison must show: each one's plain difference.
TSizeData Minus(const TSizeData& now, const TSizeData& then)
{
    // Only these four counters are set and the rest keep their defaults, so only these may be
    // checked against the result. Example: a/b/y.log grows from 5000 to 8000, so a/b/ gets Size
    // 3000.
    TSizeData d;
    d.Size = now.Size - then.Size;
    d.Allocated = now.Allocated - then.Allocated;
    d.Files = now.Files - then.Files;
    d.Folders = now.Folders - then.Folders;
    return d;
}

class XMLComparer : public ScanFixture {
protected:
    // only-subfolders has no file of its own here, so its files item appears only after Change
    // adds now-a-file.log.
    void Build()
    {
        MakeFolder("a");
        MakeFolder("a/b");
        MakeFolder("c");
        MakeFolder("d");
        MakeFolder("only-subfolders");
        MakeFolder("only-subfolders/inner");
        MakeFile("a/x.txt", 100);
        MakeFile("a/b/y.log", 5000);
        MakeFile("c/gone.dat", 777);
        MakeFile("d/moved.iso", 9000);
        MakeFile("only-subfolders/inner/z.txt", 10);
    }
    void Change()
    {
        MakeFile("a/new.txt", 40);                                   // added file
        MakeFile("a/b/y.log", 8000);                                 // grown file
        std::filesystem::remove_all(Path("c"));                      // deleted folder
        std::filesystem::rename(Path("d"), Path("d2"));              // renamed folder
        MakeFolder("e");                                             // new folder
        MakeFile("e/fresh.jpg", 3000);
        MakeFile("only-subfolders/now-a-file.log", 123);             // a files item appears
    }
};

TEST_F(XMLComparer, CurrentMinusReportAtEveryLevel)
{
    Build();
    TRoot* root = Scan(Dir.path());
    ASSERT_NE(root, nullptr);
    // The report goes in the parent of the scanned folder, so the second scan does not count it;
    // the pid keeps concurrent runs apart.
    const QString report = Dir.path() + "/../compare-" + QString::number(::getpid()) + ".xml";
    ASSERT_EQ(SaveXMLReport(*root, report), QString());
    TSnapshot before;
    Snap(*root->RootFolder, before);
    // Taken before the compare, which writes differences into this same tree.
    const TFileAggregates beforeStatistics = root->RootFolder->SubtreeAggregates();

    Change();
    root = Scan(Dir.path());
    TSnapshot current;
    Snap(*root->RootFolder, current);
    const TFileAggregates currentStatistics = root->RootFolder->SubtreeAggregates();

    // The comparison overwrites the counters of the current tree, so the snapshot taken after it
    // holds the differences.
    ASSERT_EQ(CompareWithXMLReport(*root, report), QString());
    QFile::remove(report);
    EXPECT_TRUE(root->IsCompared);
    TSnapshot after;
    Snap(*root->RootFolder, after);

    // The union of both snapshots, so that folders only in the report (c/, d/) and folders only
    // present now (d2/, e/) are both checked.
    std::map<std::string, bool> paths;
    for (const auto& [p, v] : before)
        paths[p] = true;
    for (const auto& [p, v] : current)
        paths[p] = true;
    for (const auto& [p, unused] : paths) {
        // A side without the path counts as all zeros.
        const auto rep = before.count(p) ? before[p] : std::pair<TSizeData, TSizeData>{};
        const auto cur = current.count(p) ? current[p] : std::pair<TSizeData, TSizeData>{};
        ASSERT_EQ(after.count(p), 1u) << p << " is in the compared tree";
        // For d/, which only the report has, cur is zero and want is 0 - 9000 = -9000; for e/,
        // which only exists now, want is its current counters.
        const TSizeData want = before.count(p) ? Minus(cur.first, rep.first) : cur.first;
        EXPECT_EQ(after[p].first.Size, want.Size) << p;
        EXPECT_EQ(after[p].first.Allocated, want.Allocated) << p;
        EXPECT_EQ(after[p].first.Files, want.Files) << p;
        EXPECT_EQ(after[p].first.Folders, want.Folders) << p;
        const TSizeData wantFiles = before.count(p) ? Minus(cur.second, rep.second) : cur.second;
        EXPECT_EQ(after[p].second.Size, wantFiles.Size) << p << " (files)";
    }
    // c/ held gone.dat (777 bytes) and is gone now.
    EXPECT_LT(after[Path("c/")].first.Size, 0) << "a deleted folder shows what was lost";
    EXPECT_EQ(after[Path("d/")].first.Size, -9000);
    EXPECT_EQ(after[Path("d2/")].first.Size, 9000);

    // Every statistic at every level: the root's sum is current minus report.
    const TFileAggregates compared = root->RootFolder->SubtreeAggregates();
    // Net size per extension key, current plus and report minus.
    std::map<std::string, int64_t> expected;
    for (const auto& e : currentStatistics.Extensions.Entries())
        expected[TAggregateKeys::Key(e.Key)] += e.Size;
    for (const auto& e : beforeStatistics.Extensions.Entries())
        expected[TAggregateKeys::Key(e.Key)] -= e.Size;
    for (const auto& [key, size] : expected)
        EXPECT_EQ(compared.Extensions.Lookup(QString::fromStdString(key)).Size, size) << key;
    // Renaming d to d2 moves moved.iso but keeps it, so +9000 and -9000 cancel; .log is y.log's
    // growth of 3000 plus the new 123-byte file.
    EXPECT_EQ(compared.Extensions.Lookup(".iso").Size, 0);
    EXPECT_EQ(compared.Extensions.Lookup(".jpg").Size, 3000);
    EXPECT_EQ(compared.Extensions.Lookup(".log").Size, 3000 + 123);
    EXPECT_EQ(compared.Extensions.Lookup(".dat").Size, -777);
    // Three files added and gone.dat deleted make a net change of 2, and the age buckets summed
    // must show the same change.
    int aged = 0;
    for (int c : compared.Ages.Counts)
        aged += c;
    EXPECT_EQ(aged, current[Path()].first.Files - before[Path()].first.Files);
}

TEST_F(XMLComparer, AnotherPathAndForeignFolders)
{
    Build();
    TRoot* root = Scan(Dir.path());
    ASSERT_NE(root, nullptr);
    QTemporaryDir elsewhere; // outside the scanned tree, gone also when an assertion stops the test
    const QString report = elsewhere.filePath("other.xml");
    ASSERT_EQ(SaveXMLReport(*root, report), QString());
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray moved = file.readAll();
    file.close();
    QFile::remove(report);
    // Every path prefix is rewritten, so the report claims another root with the same layout.
    moved.replace(Dir.path().toUtf8() + "/", "/elsewhere/copy/");

    QStringList questions;
    // A callback that returns false cancels the comparison.
    EXPECT_TRUE(CompareWithXMLReportData(*root, moved, [&](const QString& q) { questions << q; return false; }).startsWith("Cancelled"))
        << "a different path needs a yes";
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions.front().startsWith("The path /elsewhere/copy/ does not match the current path"));

    root = Scan(Dir.path());
    ASSERT_EQ(CompareWithXMLReportData(*root, moved, [](const QString&) { return true; }), QString());
    // The report's folders map onto this root by prefix, so the unchanged tree compares to zero.
    EXPECT_EQ(root->RootFolder->SizeData().Size, 0) << "mapped onto this root by the path prefix";
    EXPECT_EQ(root->ComparedPath, "/elsewhere/copy/");

    root = Scan(Dir.path());
    QString text = QString::fromUtf8(moved);
    // The replacement also catches a/b/, whose fullpath begins with the same text, so these
    // folders no longer lie under the report's Path.
    text.replace("fullpath=\"/elsewhere/copy/a/", "fullpath=\"/unrelated/a/");
    int asked = 0;
    ASSERT_EQ(CompareWithXMLReportData(*root, text.toUtf8(), [&](const QString&) { ++asked; return true; }), QString());
    EXPECT_GE(asked, 2) << "the path, then the foreign folder";

    // A document without a Path element is refused before anything is compared.
    EXPECT_EQ(CompareWithXMLReportData(*root, "<Root><Application/></Root>"), "No report information found in the XML file!");
}

} // namespace
