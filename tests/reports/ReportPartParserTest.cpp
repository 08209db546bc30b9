/*
 * Checks that TReportPartParser, recorded through TEventRecorder, produces the same events when a
 * document is fed in chunks of every size as when it is read in one pass. It also checks that the
 * parser gives up, with an empty result, on content only a single pass may judge.
 * ExpectChunksReadWhatOnePassReads needs the one pass to succeed. It then requires every chunked
 * result to equal it; where mayGiveUp is set it also allows a chunked read to give up.
 */
#include "../scan/ScanFixture.h"
#include "EventRecorder.h"
#include "WrittenReport.h"

using namespace kelvane;

namespace {

// Every chunk size from one byte to the whole document.
void ExpectChunksReadWhatOnePassReads(const QByteArray& document, const char* what, bool mayGiveUp = false)
{
    const std::optional<std::string> expected = TEventRecorder::OnePass(document);
    // Without a one-pass result there is nothing to compare the chunked reads with.
    ASSERT_TRUE(expected) << what;
    for (size_t chunk = 1; chunk <= size_t(document.size()); ++chunk) {
        const std::optional<std::string> chunked = TEventRecorder::InChunks(document, chunk);
        // Giving up is allowed only when mayGiveUp is set. A chunked result that exists must
        // always match.
        if (chunked || !mayGiveUp) {
            ASSERT_EQ(chunked, expected) << what << ", chunks of " << chunk;
        }
    }
}

} // namespace

class ReportPartParser : public ScanFixture {};

TEST_F(ReportPartParser, ChunksOfAWrittenReportGiveTheOnePassEvents)
{
    for (const char* folder : {"a", "a/b", "a/b/c", "d"})
        MakeFolder(folder);
    // The file names hold XML markup characters, quotes, a tab, and leading and trailing blanks.
    for (const char* file : {"top.txt", "a/x.txt", "a/b/c/deep.LOG", "d/&<odd> \"name\"\t.txt", "d/ lead and trail "})
        MakeFile(file, 10);
    Settings.GroupUsers = true;
    TRoot* root = Scan(Dir.path());
    ASSERT_NE(root, nullptr);
    ExpectChunksReadWhatOnePassReads(WrittenReport(*root), "the written report");
}

TEST_F(ReportPartParser, TextAttributesAndMarkupAsTheOnePassSeesThem)
{
    struct {
        const char* What;
        QByteArray Document;
        bool MayGiveUp;
    } cases[] = {
        {"blank texts, empty and short elements", "<r>\r\n<Name>  </Name>\r\n<Name>\r\n</Name>\r\n<e></e><e/>\r\n<Name> a </Name>\r\n</r>", false},
        {"text after child elements is nobody's", "<r><p>head<c/>tail\r\n</p>\r\n<p>\r\n<c>in</c>\r\n  </p></r>", false},
        {"references and line ends in text and attributes",
         "<r>\r\n<n a=\"x\r\ny\tz&#9;&#10;&#13;&lt;&amp;\" b='&quot;&apos;'>&lt;&gt;&amp;&#x10000;\r\n&#13;</n>\r\n</r>", false},
        {"prefixed names and namespace declarations", "<r xmlns:x=\"urn:x\">\r\n<x:e x:b=\"1\" b=\"2\">t</x:e>\r\n</r>", false},
        {"the declaration, a byte order mark, comments and instructions outside",
         "\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<?xml-stylesheet href=\"a\"?>\r\n<!-- before -->\r\n<r>\r\n<n>1</n>\r\n</r>", false},
        {"a line of markup inside a comment", "<r>\r\n<n>a\r\n<!--\r\n<Folder a=\"1\">\r\n-->\r\nb</n>\r\n</r>", true},
        {"a section splitting blanks", "<r>\r\n<n> <![CDATA[<x>\r\n<y>]]> </n>\r\n</r>", true},
        {"an instruction splitting blanks", "<r>\r\n<n> <?pi x?> </n>\r\n</r>", true},
        {"a line of markup inside an attribute", "<r>\r\n<n a=\"1\r\n&lt;b\"/>\r\n<n b='\r\n>'/>\r\n</r>", false},
    };
    for (const auto& c : cases)
        ExpectChunksReadWhatOnePassReads(c.Document, c.What, c.MayGiveUp);
}

TEST_F(ReportPartParser, GivesUpOnWhatOnlyTheOnePassMayJudge)
{
    using namespace std::string_view_literals;
    // Covers an entity declared in a DTD, a comment or CDATA section inside text, two root
    // elements, an unclosed element, an unclosed start tag and a NUL byte. The sv literals keep
    // the embedded NUL because their length comes from the literal.
    for (std::string_view document : {"<!DOCTYPE r [<!ENTITY e \"x\">]>\r\n<r>\r\n<n>&e;</n>\r\n</r>"sv, // refused by the one pass as well
                                      "<r>\r\n<n>a<!-- c -->b</n>\r\n</r>"sv, "<r>\r\n<n><![CDATA[x]]></n>\r\n</r>"sv,
                                      "<r>\r\n</r>\r\n<r>\r\n</r>"sv, "<r>\r\n<n>\r\n</r>"sv, "<r>\r\n<n a=\"1\"\r\n</r>"sv,
                                      "<r>\r\n<n>a\0b</n>\r\n</r>"sv}) {
        // Built with an explicit size so the NUL byte is not cut off.
        const QByteArray d(document.data(), qsizetype(document.size()));
        for (size_t chunk : {size_t(1), size_t(5), size_t(d.size())})
            EXPECT_FALSE(TEventRecorder::InChunks(d, chunk)) << d.toStdString() << ", chunks of " << chunk;
    }
    // A long stretch with no line beginning with a start tag is left to the one pass.
    const auto longLine = [](size_t bytes) {
        // Each "<n a=\"1\"/>" is 10 bytes, so bytes / 10 repeats make one line of about that many
        // bytes with no start tag at a line beginning. Twice MaximumChunkSize must give up; half
        // of it must still be read.
        return "<r>\r\n" + QByteArray("<n a=\"1\"/>").repeated(int(bytes / 10)) + "\r\n<n/>\r\n</r>";
    };
    EXPECT_FALSE(TEventRecorder::InChunks(longLine(2 * TReportPartParser::MaximumChunkSize), TReportPartParser::ChunkSize));
    EXPECT_TRUE(TEventRecorder::InChunks(longLine(TReportPartParser::MaximumChunkSize / 2), TReportPartParser::ChunkSize));
}
