/*
 * Keeps the patterns as entered in FPatterns and mirrors them, upper-cased and in UTF-8, into
 * FUpperUtf8, which is all that matching reads. Every method that changes the list ends by calling
 * Changed, which rebuilds the mirror and the two cached shortcuts, FIsEmpty and FMatchesAll.
 * TKVPPatterns changes only how typed text is split into patterns.
 */
#include "Patterns.h"

#include "ListSeparator.h"
#include "WildcardMatcher.h"

namespace kelvane {

TPatterns::TPatterns(QString listName)
    : ListName(std::move(listName))
{
}

void TPatterns::Assign(const TPatterns& source)
{
    ListName = source.ListName;
    FPatterns = source.FPatterns;
    Changed();
}

QString TPatterns::ApplyWildcardRule(const QString& pattern) const
{
    // With AutoWildcard on, "log" becomes "*log*"; "*.txt" and "a?c" stay as they are.
    if (AutoWildcard && !pattern.isEmpty() && !pattern.contains(QLatin1Char('*'))
        && !pattern.contains(QLatin1Char('?')))
        return QLatin1Char('*') + pattern + QLatin1Char('*');
    return pattern;
}

int TPatterns::Add(const QString& pattern)
{
    // An ignored pattern returns Count(), one past the last index, not the index of a pattern.
    if (pattern.isEmpty())
        return Count();
    FPatterns.append(ApplyWildcardRule(pattern).toUpper());
    Changed();
    return Count() - 1;
}

void TPatterns::Insert(int index, const QString& pattern)
{
    // The index is clamped to 0..Count(), so -3 inserts first. Unlike Add, an empty pattern is
    // inserted too, and the case is kept; matching is unaffected because Changed upper-cases the
    // mirror anyway.
    FPatterns.insert(qBound(0, index, Count()), ApplyWildcardRule(pattern));
    Changed();
}

void TPatterns::Clear()
{
    FPatterns.clear();
    Changed();
}

void TPatterns::Changed()
{
    FUpperUtf8.clear();
    FUpperUtf8.reserve(size_t(FPatterns.size()));
    for (const QString& p : FPatterns)
        FUpperUtf8.push_back(p.toUpper().toStdString());
    FIsEmpty = FPatterns.isEmpty();
    // Set only when "*" is the sole pattern; "*" alongside others leaves the loop to run.
    FMatchesAll = FPatterns.size() == 1 && FPatterns.front() == QStringLiteral("*");
}

bool TPatterns::Matches(std::string_view utf8Name) const
{
    if (FMatchesAll)
        return true;
    for (const std::string& p : FUpperUtf8)
        if (WildcardMatch(p, utf8Name))
            return true;
    return false;
}

bool TPatterns::Matches(const QString& name) const
{
    if (FMatchesAll)
        return true;
    // An empty list matches nothing.
    if (FIsEmpty)
        return false;
    const QByteArray utf8 = name.toUtf8();
    return Matches(std::string_view(utf8.constData(), size_t(utf8.size())));
}

QString TPatterns::FindMatch(const QString& name) const
{
    const QByteArray utf8 = name.toUtf8();
    const std::string_view n(utf8.constData(), size_t(utf8.size()));
    // Returns the first matching pattern in list order, spelled as stored, or an empty string.
    for (size_t i = 0; i < FUpperUtf8.size(); ++i)
        if (WildcardMatch(FUpperUtf8[i], n))
            return FPatterns[qsizetype(i)];
    return {};
}

void TPatterns::SetPatternArray(const QStringList& patterns)
{
    FPatterns.clear();
    for (const QString& p : patterns)
        if (!p.isEmpty())
            FPatterns.append(ApplyWildcardRule(p).toUpper());
    Changed();
}

void TPatterns::SetPatternsText(const QString& text)
{
    const QChar sep = ListSeparator();
    QString t = text;
    // Commas, semicolons and tabs all act as separators, so "a.txt, b.txt;c" gives three patterns,
    // while blanks stay inside one: "my docs" gives "*MY DOCS*".
    t.replace(QLatin1Char(','), sep).replace(QLatin1Char(';'), sep).replace(QLatin1Char('\t'), sep);
    FPatterns.clear();
    for (const QString& part : t.split(sep)) {
        const QString p = part.trimmed();
        if (!p.isEmpty())
            FPatterns.append(ApplyWildcardRule(p).toUpper());
    }
    Changed();
}

QString TPatterns::GetPatternsText() const
{
    QString result;
    for (const QString& p : FPatterns)
        result += p + QLatin1Char(' ');
    // Each pattern is followed by a space, the last one too.
    return result;
}

TKVPPatterns::TKVPPatterns(QString listName, TListKind kind)
    : TPatterns(std::move(listName))
    , Kind(kind)
{
}

void TKVPPatterns::SetPatternsText(const QString& text)
{
    if (Kind == lkExclude) {
        TPatterns::SetPatternsText(text);
        return;
    }
    QString t = text;
    const QChar sep = ListSeparator();
    // Include lists also split at blanks: "*.cpp *.h" gives two patterns. An empty text becomes
    // "*", which holds a "*" and so is left unwrapped, making MatchesAll true.
    t.replace(QLatin1Char(','), QLatin1Char(' ')).replace(QLatin1Char(';'), QLatin1Char(' ')).replace(sep, QLatin1Char(' '));
    QStringList parts;
    for (const QString& part : t.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString p = part.trimmed();
        if (!p.isEmpty())
            parts.append(p);
    }
    if (parts.isEmpty())
        parts.append(QStringLiteral("*"));
    SetPatternArray(parts);
}

} // namespace kelvane
