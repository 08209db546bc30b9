#pragma once
#include "Collection.h"

#include <QObject>
#include <QStringList>
#include <memory>

namespace kelvane {

class TBraskGlobalOptions;
class TFileSearchOptions;
class TGlobalSearchOptions;

// One entry of the temporary-pattern list and its check mark.
class TTempPatternRow : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Pattern MEMBER Pattern)
    Q_PROPERTY(bool Checked MEMBER Checked)
public:
    using QObject::QObject;
    QString Pattern;
    bool Checked = true; // a mark that cannot be read counts as set
};

class TTempPatternRows : public TCollection {
    Q_OBJECT
public:
    using TCollection::TCollection;
    TTempPatternRow* Row(int index) const { return static_cast<TTempPatternRow*>(Item(index)); }
    void Add(const QString& pattern, bool checked);

protected:
    QObject* CreateItem(const QString&) override { return new TTempPatternRow; }
};

// The file search's controls as the settings keep them (the "FileSearch"
// group; the temporary patterns in "TempPatternsList"): what the search
// window shows, and the criteria of a search run without it.
class TSearchFormValues : public QObject {
    Q_OBJECT
    Q_CLASSINFO("Range:HoursSpin", "0..9999999")
    Q_CLASSINFO("Range:MinSize", "0..99999")
    Q_CLASSINFO("Range:MinSizeKbMb", "0..1")
    Q_CLASSINFO("Range:OldestType", "0..3")
    Q_CLASSINFO("Range:UpperOptionsPanelHeight", "0..100000")
    // Kilobytes: the candidates' limit is a 32-bit byte count.
    Q_CLASSINFO("Range:DuplicatesMinSize", "0..2097151")
    Q_CLASSINFO("Range:DuplicatesCompareType", "0..1")

    Q_PROPERTY(int HoursSpin MEMBER HoursSpin)
    Q_PROPERTY(int MinSize MEMBER MinSize)
    Q_PROPERTY(int MinSizeKbMb MEMBER MinSizeKbMb)
    Q_PROPERTY(int OldestType MEMBER OldestType)
    Q_PROPERTY(bool FoldersOnly MEMBER FoldersOnly)
    Q_PROPERTY(bool TempAttributeCheckbox MEMBER TempAttributeCheckbox)
    Q_PROPERTY(bool InvalidAccount MEMBER InvalidAccount)
    Q_PROPERTY(bool ObsoleteLinks MEMBER ObsoleteLinks)
    Q_PROPERTY(int UpperOptionsPanelHeight MEMBER UpperOptionsPanelHeight)
    Q_PROPERTY(bool IncludeCookies MEMBER IncludeCookies)
    Q_PROPERTY(int DuplicatesMinSize MEMBER DuplicatesMinSize)
    Q_PROPERTY(bool DuplicatesUseExcludeFilter MEMBER DuplicatesUseExcludeFilter)
    Q_PROPERTY(int DuplicatesCompareType MEMBER DuplicatesCompareType)
    Q_PROPERTY(bool Oldest MEMBER Oldest)
    Q_PROPERTY(bool Biggest MEMBER Biggest)
    Q_PROPERTY(bool Internet MEMBER Internet)
    Q_PROPERTY(bool Temporary MEMBER Temporary)
    Q_PROPERTY(bool Duplicates MEMBER Duplicates)

public:
    explicit TSearchFormValues(QObject* parent = nullptr);

    // Reads both groups; an empty pattern list gets the default patterns.
    // Returns the values that were refused.
    QStringList Load(TBraskGlobalOptions& settings);
    void Save(TBraskGlobalOptions& settings);

    // Only these temporary patterns (an entry that begins with one is
    // checked, others are added), and the temporary search on.
    void UseOnlyTempPatterns(const QStringList& patterns);

    // The criteria of a search from these values and the search settings;
    // the search paths are left empty.
    std::unique_ptr<TFileSearchOptions> SearchOptions(const TGlobalSearchOptions& global) const;

    int HoursSpin = 24;
    int MinSize = 5;
    int MinSizeKbMb = 1; // 0 kilobytes, 1 megabytes
    int OldestType = 0;  // the date tested
    bool FoldersOnly = false;
    bool TempAttributeCheckbox = true;
    bool InvalidAccount = false;
    bool ObsoleteLinks = true;
    int UpperOptionsPanelHeight = 200;
    bool IncludeCookies = false;
    int DuplicatesMinSize = 10; // kilobytes
    bool DuplicatesUseExcludeFilter = true;
    int DuplicatesCompareType = 1;
    bool Oldest = true;
    bool Biggest = true;
    bool Internet = true;
    bool Temporary = true;
    bool Duplicates = false;

    TTempPatternRows TempPatterns;
};

} // namespace kelvane
