#pragma once
#include <QDateTime>
#include <QObject>
#include <QStringList>

#include "lib/Patterns.h"

namespace kelvane {

// The criteria of one search: what to look for, where, and what to leave out.
// Built afresh for every search and read-only while it runs; also the content
// of a search-options file (the properties in this order).
class TFileSearchOptions : public QObject {
    Q_OBJECT
    Q_CLASSINFO("Range:BiggestMinSize", "0..9223372036854775807")
    Q_CLASSINFO("Date:OldestDate", "true")
    Q_CLASSINFO("Range:DuplicatesMinSize", "0..2147483647")
    Q_CLASSINFO("Range:DuplicatesCompareType", "0..1")
    Q_CLASSINFO("Range:ExcludeChangedPastHours", "0..9999999")

    Q_PROPERTY(bool BiggestActive MEMBER BiggestActive)
    Q_PROPERTY(qint64 BiggestMinSize MEMBER BiggestMinSize)
    Q_PROPERTY(bool BiggestUseCompressedSize MEMBER BiggestUseCompressedSize)
    Q_PROPERTY(bool OldestActive MEMBER OldestActive)
    Q_PROPERTY(bool OldestFoldersOnly MEMBER OldestFoldersOnly)
    Q_PROPERTY(TDateType OldestDateToCheck MEMBER OldestDateToCheck)
    Q_PROPERTY(double OldestDate MEMBER OldestDate)
    Q_PROPERTY(bool TempActive MEMBER TempActive)
    Q_PROPERTY(QStringList TempPatterns READ GetTempPatterns WRITE SetTempPatterns)
    Q_PROPERTY(bool TempByAttribute MEMBER TempByAttribute)
    Q_PROPERTY(bool TempInvalidAccounts MEMBER TempInvalidAccounts)
    Q_PROPERTY(bool TempObsoleteLinks MEMBER TempObsoleteLinks)
    Q_PROPERTY(bool TempRecentDocuments MEMBER TempRecentDocuments)
    Q_PROPERTY(bool InternetActive MEMBER InternetActive)
    Q_PROPERTY(bool InternetIncludeCookies MEMBER InternetIncludeCookies)
    Q_PROPERTY(bool DuplicatesActive MEMBER DuplicatesActive)
    Q_PROPERTY(int DuplicatesMinSize MEMBER DuplicatesMinSize)
    Q_PROPERTY(bool DuplicatesUseExcludeFilter MEMBER DuplicatesUseExcludeFilter)
    Q_PROPERTY(int DuplicatesCompareType MEMBER DuplicatesCompareType)
    Q_PROPERTY(QStringList ExcludePatterns READ GetExcludePatterns WRITE SetExcludePatterns)
    Q_PROPERTY(int ExcludeChangedPastHours MEMBER ExcludeChangedPastHours)
    Q_PROPERTY(QStringList ScanPaths MEMBER ScanPaths)

public:
    // Which date of a file the old-files search tests.
    enum TDateType { dtLastAccess = 0, dtLastChange, dtLastSave, dtCreation };
    Q_ENUM(TDateType)

    // now: the moment the default cut-off (a year before) is taken from.
    explicit TFileSearchOptions(const QDateTime& now = QDateTime::currentDateTime(), QObject* parent = nullptr);

    // How many of the five search types are on (0 to 5).
    int EnabledSearchTypeCount() const;

    bool BiggestActive = true;
    qint64 BiggestMinSize = 5 * 1024 * 1024;
    bool BiggestUseCompressedSize = false;
    bool OldestActive = true;
    bool OldestFoldersOnly = false;
    TDateType OldestDateToCheck = dtLastAccess;
    double OldestDate = 0; // days since 30 December 1899, local time
    bool TempActive = true;
    // Patterns are taken as they are: "TEMP" matches only the name TEMP.
    TPatterns TempPatternList{QStringLiteral("TempPatterns")};
    bool TempByAttribute = true;
    bool TempInvalidAccounts = false;
    bool TempObsoleteLinks = true;
    bool TempRecentDocuments = true;
    bool InternetActive = true;
    bool InternetIncludeCookies = false;
    bool DuplicatesActive = false;
    int DuplicatesMinSize = 10;
    bool DuplicatesUseExcludeFilter = false;
    int DuplicatesCompareType = 0; // TDuplicatesCompareType
    // A pattern without wildcards matches every name that contains it.
    TPatterns ExcludePatternList{QStringLiteral("ExcludePatterns")};
    int ExcludeChangedPastHours = 24;
    QStringList ScanPaths;

private:
    QStringList GetTempPatterns() const { return TempPatternList.Patterns(); }
    void SetTempPatterns(const QStringList& list) { TempPatternList.SetPatternArray(list); }
    QStringList GetExcludePatterns() const { return ExcludePatternList.Patterns(); }
    void SetExcludePatterns(const QStringList& list) { ExcludePatternList.SetPatternArray(list); }
};

// The temporary patterns a first run starts with, all checked.
QStringList DefaultTempPatterns();
// The exclude patterns a first run starts with. Patterns naming a folder
// level ("*/TEMPL*") are tested against the folder's path.
QStringList DefaultExcludePatterns();

} // namespace kelvane
