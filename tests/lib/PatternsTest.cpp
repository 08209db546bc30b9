/*
 * Tests the wildcard matcher and the pattern lists built on it. A table of pattern and name pairs
 * runs through WildcardMatch with the pattern upper-cased first, as the lists store them. The
 * other tests cover how TPatterns and TKVPPatterns turn typed text into patterns, how empty lists
 * behave when including and excluding, and how names whose bytes are not valid UTF-8 are matched.
 * SetListSeparator changes a shared setting, so the test that uses it puts ',' back at its end.
 */
#include "lib/ListSeparator.h"
#include "lib/Patterns.h"
#include "lib/WildcardMatcher.h"

#include <gtest/gtest.h>

using namespace kelvane;

namespace {

struct TMatchCase {
    const char* Pattern;
    const char* Name;
    bool Matches;
};

// Google Test calls this to print a parameter, so a failure shows the pair as readable text.
void PrintTo(const TMatchCase& c, std::ostream* os)
{
    *os << '"' << c.Pattern << "\" vs \"" << c.Name << '"';
}

class WildcardMatching : public ::testing::TestWithParam<TMatchCase> {};

TEST_P(WildcardMatching, BehavesLikeTheFileManagerMatcher)
{
    const auto& c = GetParam();
    // Only the pattern is upper-cased and the name is passed as is, so "*.tmp" becomes "*.TMP" and
    // must still match "X.TMP". Non-ASCII letters go through QString, so "GRÜSSE*" is upper-cased
    // correctly and is expected to match "grüsse.txt".
    const QByteArray upper = QString::fromUtf8(c.Pattern).toUpper().toUtf8();
    EXPECT_EQ(WildcardMatch(upper.toStdString(), c.Name), c.Matches) << c.Pattern << " vs " << c.Name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, WildcardMatching,
    ::testing::Values(TMatchCase{"*", "anything", true}, TMatchCase{"*", "", true},
                      TMatchCase{"*.*", "noextension", true}, TMatchCase{"*.*", "a.b.c", true},
                      TMatchCase{"*.*", ".bashrc", true}, TMatchCase{"*.tmp", "X.TMP", true},
                      TMatchCase{"*.tmp", "x.tmp.bak", false}, TMatchCase{"*.tmp", "tmp", false},
                      TMatchCase{"a?c", "abc", true}, TMatchCase{"a?c", "ac", false},
                      TMatchCase{"a?c", "abbc", false}, TMatchCase{"*TEMP*", "MyTemplate.doc", true},
                      TMatchCase{"[ab]*", "[ab]file", true}, TMatchCase{"[ab]*", "afile", false},
                      TMatchCase{"report.*", "report", true}, TMatchCase{"report.*", "report.pdf", true},
                      TMatchCase{"*a*b*c", "xxaxxbxxc", true}, TMatchCase{"*a*b*c", "xxaxxbxxcx", false},
                      TMatchCase{"GRÜSSE*", "grüsse.txt", true}, TMatchCase{"*ÄÖÜ", "xäöü", true},
                      TMatchCase{"????", "äbcd", true}, TMatchCase{"**.log", "a.log", true}));

TEST(Patterns, AutoWildcardAndUpperCase)
{
    // Add wraps text that has no wildcards in stars and upper-cases everything, so "temp" becomes
    // "*TEMP*". The empty string adds nothing.
    TPatterns p(QStringLiteral("ExcludePatterns"));
    p.Add(QStringLiteral("temp"));
    p.Add(QStringLiteral("*.tmp"));
    p.Add(QString());
    EXPECT_EQ(p.Patterns(), (QStringList{"*TEMP*", "*.TMP"}));
    EXPECT_TRUE(p.Matches(QStringLiteral("MyTemplate.doc")));
    // FindMatch gives the stored pattern that matched, or an empty string when none does.
    EXPECT_EQ(p.FindMatch(QStringLiteral("a.tmp")), QStringLiteral("*.TMP"));
    EXPECT_EQ(p.FindMatch(QStringLiteral("a.txt")), QString());
    p.Insert(0, QStringLiteral("keep"));
    EXPECT_EQ(p.Patterns().front(), QStringLiteral("*keep*")) << "inserting keeps the case";
}

TEST(Patterns, MatchesAllAndEmpty)
{
    TKVPPatterns include(QStringLiteral("IncludePatterns"));
    EXPECT_FALSE(include.Matches(QStringLiteral("x"))) << "an empty include list includes nothing";
    include.SetPatternArray({QStringLiteral("*")});
    EXPECT_TRUE(include.MatchesAll());
    // Although "*.*" does not count as match-all, it still matches "Makefile", because the matcher
    // lets "*.*" match names without a dot.
    include.SetPatternArray({QStringLiteral("*.*")});
    EXPECT_FALSE(include.MatchesAll()) << "*.* goes through the matcher";
    EXPECT_TRUE(include.Matches(QStringLiteral("Makefile")));

    TPatterns exclude;
    EXPECT_FALSE(exclude.Matches(QStringLiteral("x"))) << "an empty exclude list excludes nothing";
}

TEST(Patterns, TypedTextIsSplit)
{
    SetListSeparator(QChar(','));
    TKVPPatterns kvp;
    // The default list splits on ';', on the list separator and on blanks, and wraps each piece,
    // so "my docs" gives two patterns. Empty text gives the single pattern "*".
    kvp.SetPatternsText(QStringLiteral("*.jpg; *.png,*.gif"));
    EXPECT_EQ(kvp.Patterns(), (QStringList{"*.JPG", "*.PNG", "*.GIF"}));
    kvp.SetPatternsText(QStringLiteral("my docs; *.bak"));
    EXPECT_EQ(kvp.Patterns(), (QStringList{"*MY*", "*DOCS*", "*.BAK"}));
    kvp.SetPatternsText(QString());
    EXPECT_EQ(kvp.Patterns(), QStringList{"*"});

    // An exclude list keeps blanks inside a name, and blank text leaves the list empty.
    TKVPPatterns exclude(QStringLiteral("ExcludePatterns"), TKVPPatterns::lkExclude);
    exclude.SetPatternsText(QStringLiteral("  "));
    EXPECT_TRUE(exclude.IsEmpty()) << "an exclude list from empty text must not exclude everything";
    exclude.SetPatternsText(QStringLiteral("my docs; *.bak"));
    EXPECT_EQ(exclude.Patterns(), (QStringList{"*MY DOCS*", "*.BAK"})) << "blanks stay inside an excluded name";
    EXPECT_TRUE(exclude.Matches(QStringLiteral("My Docs")));
    // "mystery.txt" contains "my" but not "MY DOCS", so only the whole excluded name matches.
    EXPECT_FALSE(exclude.Matches(QStringLiteral("mystery.txt")));

    TPatterns plain;
    plain.SetPatternsText(QStringLiteral("my docs; *.bak\t x "));
    EXPECT_EQ(plain.Patterns(), (QStringList{"*MY DOCS*", "*.BAK", "*X*"}));
    EXPECT_EQ(plain.GetPatternsText(), QStringLiteral("*MY DOCS* *.BAK *X* "));

    SetListSeparator(QChar('|'));
    // With '|' as the separator, "a|b" splits into two words.
    kvp.SetPatternsText(QStringLiteral("a|b"));
    EXPECT_EQ(kvp.Patterns(), (QStringList{"*A*", "*B*"}));
    SetListSeparator(QChar(','));
}

TEST(Patterns, MatchesBytesOfNonUtf8Names)
{
    TPatterns p;
    p.Add(QStringLiteral("*.bin"));
    // 0xFF and 0xFE are not valid UTF-8. The name is matched as bytes and still meets "*.BIN".
    const char raw[] = "bad\xff\xfename.BIN";
    EXPECT_TRUE(p.Matches(std::string_view(raw)));
}

} // namespace
