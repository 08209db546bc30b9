#include "../scan/ScanFixture.h"
#include "reports/ReportFolderWriter.h"
#include "reports/XMLFileStream.h"

using namespace kelvane;

namespace {

class ReportFolderWriter : public ScanFixture {
protected:
    // The Folder elements as written with stretches of length folders.
    std::string Folders(const TRoot& root, int length, const TReportProgress& progress = {}, bool* finished = nullptr)
    {
        TXMLFileStream xml;
        xml.LineBreak = true;
        xml.ShortEmptyTags = true;
        const bool done = WriteReportFolders(xml, root, progress, length);
        if (finished)
            *finished = done;
        return std::string(View(xml.TakeWritten()));
    }
};

TEST_F(ReportFolderWriter, EveryStretchLengthWritesTheSameBytes)
{
    // Stretches that start deep below, right after a deep branch closes, at a
    // files item, and at the last folder; statistics at the leaves.
    for (const char* folder : {"a", "a/b", "a/b/c", "a/b/c/d", "a/b/e", "f", "f/g", "h", "h/i & <j>"})
        MakeFolder(folder);
    int size = 1;
    for (const char* file : {"top.txt", "a/x.txt", "a/y.LOG", "a/b/z.jpg", "a/b/c/d/deep.txt", "a/b/e/e.dat", "f/one.txt",
                             "f/g/two.jpg", "h/i & <j>/\"q\".txt"})
        MakeFile(file, size *= 7);
    Settings.GroupUsers = true;
    Settings.AlwaysCreateFilesItem = true;
    TRoot* root = Scan(Dir.path());
    ASSERT_NE(root, nullptr);
    const std::string whole = Folders(*root, 1 << 30);
    ASSERT_NE(whole.find("<Folder fullpath=\"" + Dir.path().toStdString() + "/h/i &amp; &lt;j&gt;/\""), std::string::npos) << whole;
    ASSERT_TRUE(whole.ends_with("</Folder>\r\n</Folder>\r\n")) << whole;
    for (int length : {1, 2, 3, 4, 5, 7, 11})
        EXPECT_EQ(Folders(*root, length), whole) << length;
}

TEST_F(ReportFolderWriter, FullPathsAreEscapedAsWholePaths)
{
    // Names are escaped as they join the path; the result must be the whole
    // path's escape, also where a root name without its "/" joins a name
    // (a backslash before "x" is escaped) and where a name holds what is escaped.
    for (const char* folder : {"x1", "x1/x2\\", "x1/x2\\/a&b", "n\xc3"})
        MakeFolder(folder);
    TRoot* root = Scan(Dir.path());
    ASSERT_NE(root, nullptr);
    const struct {
        std::string RootName;
        std::string WrittenRoot;
    } roots[] = {
        {root->RootFolder->Name, root->RootFolder->Name}, // a plain temporary path
        {"/r\\", "/r\\"},
    };
    const struct {
        const char* Folder;
        const char* Written;
        const char* WrittenAfterBackslash; // where the root's "\" comes right before
    } folders[] = {
        {"x1/", "x1/", "\\x5Cx1/"},
        {"x1/x2\\/", "x1/x2\\/", "\\x5Cx1/x2\\/"},
        {"x1/x2\\/a&b/", "x1/x2\\/a&amp;b/", "\\x5Cx1/x2\\/a&amp;b/"},
        {"n\xc3/", "n\\xC3/", "\\n\\xC3/"},
    };
    for (const auto& r : roots) {
        root->RootFolder->Name = r.RootName;
        const std::string written = Folders(*root, 2);
        const bool backslash = r.RootName.ends_with('\\');
        for (const auto& f : folders) {
            const std::string expected = "fullpath=\"" + (backslash ? r.WrittenRoot.substr(0, r.WrittenRoot.size() - 1) : r.WrittenRoot) +
                                         (backslash ? f.WrittenAfterBackslash : f.Written) + "\"";
            EXPECT_NE(written.find(expected), std::string::npos) << expected << "\n" << written;
        }
    }
}

TEST_F(ReportFolderWriter, ProgressCountsStretchesAndCancels)
{
    for (const char* folder : {"a", "a/b", "c", "d", "e"})
        MakeFolder(folder);
    TRoot* root = Scan(Dir.path());
    ASSERT_NE(root, nullptr);
    std::vector<int> seen;
    bool finished = false;
    Folders(*root, 2, [&](int done, int total) {
        EXPECT_EQ(total, 10) << "small trees count as ten";
        seen.push_back(done);
        return true;
    }, &finished);
    EXPECT_TRUE(finished);
    EXPECT_EQ(seen, (std::vector<int>{2, 4, 6})) << "six folders in stretches of two";

    int calls = 0;
    Folders(*root, 1, [&](int, int) { return ++calls < 2; }, &finished);
    EXPECT_FALSE(finished);
    EXPECT_EQ(calls, 2) << "nothing is written after the cancel";
}

} // namespace
