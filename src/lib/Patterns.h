#pragma once
#include <QString>
#include <QStringList>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

// A list of wildcard patterns that bare file and folder names are tested
// against (never paths). A name matches the list when it matches any pattern.
class TPatterns {
public:
    explicit TPatterns(QString listName = {});
    virtual ~TPatterns() = default;
    TPatterns(const TPatterns&) = default;
    TPatterns& operator=(const TPatterns&) = default;

    void Assign(const TPatterns& source);

    // Appends a pattern (upper-cased, auto-wildcarded); empty ones are ignored.
    int Add(const QString& pattern);
    // Inserts without upper-casing, as the list editors do.
    void Insert(int index, const QString& pattern);
    void Clear();

    bool Matches(std::string_view utf8Name) const;
    bool Matches(const QString& name) const;
    QString FindMatch(const QString& name) const;

    void SetPatternArray(const QStringList& patterns);
    virtual void SetPatternsText(const QString& text);
    QString GetPatternsText() const;

    const QStringList& Patterns() const { return FPatterns; }
    int Count() const { return int(FPatterns.size()); }
    bool MatchesAll() const { return FMatchesAll; }
    bool IsEmpty() const { return FIsEmpty; }

    QString ListName;
    bool AutoWildcard = true;

protected:
    QString ApplyWildcardRule(const QString& pattern) const;

private:
    void Changed();

    QStringList FPatterns;
    std::vector<std::string> FUpperUtf8; // what the matcher reads
    bool FMatchesAll = false;
    bool FIsEmpty = true;
};

// The program's variant. Typed include lists split at blanks too, and an
// empty text gives the single pattern "*" so the list never ends up empty.
// Exclude lists split as plain lists do, so "my docs" stays one pattern (and
// does not exclude "mystery.txt"), and stay empty: "*" there would exclude
// everything.
class TKVPPatterns : public TPatterns {
public:
    enum TListKind { lkInclude, lkExclude };
    explicit TKVPPatterns(QString listName = {}, TListKind kind = lkInclude);
    void SetPatternsText(const QString& text) override;

    TListKind Kind = lkInclude;
};

} // namespace kelvane
