#pragma once
#include "scan/ViewType.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>

namespace kelvane {

// The file search's settings that outlive one search: how sizes are shown,
// where checked files go, the drives and exclude patterns last used, and how
// results are saved. Kept in the "FileSearch" group of the settings; the
// first four only last for the current run.
class TGlobalSearchOptions : public QObject {
    Q_OBJECT
    Q_CLASSINFO("Date:OldestSearchDate", "true")
    Q_CLASSINFO("Range:Decimals", "-1..9")
    Q_CLASSINFO("Range:MoveAction", "0..3")

    Q_PROPERTY(bool AutoCheckResults MEMBER AutoCheckResults STORED false)
    Q_PROPERTY(bool MultiSelect MEMBER MultiSelect STORED false)
    Q_PROPERTY(bool NoExitDuringScan MEMBER NoExitDuringScan STORED false)
    Q_PROPERTY(QString ReportFile MEMBER ReportFile STORED false)
    Q_PROPERTY(double OldestSearchDate MEMBER OldestSearchDate)
    Q_PROPERTY(int Decimals MEMBER Decimals)
    Q_PROPERTY(kelvane::viewtypes::TUnitType SizeUnit MEMBER SizeUnit)
    Q_PROPERTY(QString MovePath MEMBER MovePath)
    Q_PROPERTY(QString ZipPath MEMBER ZipPath)
    Q_PROPERTY(int MoveAction MEMBER MoveAction)
    Q_PROPERTY(QStringList SearchDrives MEMBER SearchDrives)
    Q_PROPERTY(QStringList ExcludePatterns MEMBER ExcludePatterns)
    Q_PROPERTY(QStringList DriveListExcludes MEMBER DriveListExcludes)
    Q_PROPERTY(bool UseCompressedFileSize MEMBER UseCompressedFileSize)
    Q_PROPERTY(bool SaveAllResultLists MEMBER SaveAllResultLists)
    // The stored name keeps its historical spelling.
    Q_PROPERTY(bool SaveChekdedFilesOnly MEMBER SaveCheckedFilesOnly)
    Q_PROPERTY(bool KeepLastAccessTime MEMBER KeepLastAccessTime)
    Q_PROPERTY(bool ShowLongTooltips MEMBER ShowLongTooltips)

public:
    // now: today, for the date the window's date picker starts at.
    explicit TGlobalSearchOptions(const QDateTime& now = QDateTime::currentDateTime(), QObject* parent = nullptr);

    bool AutoCheckResults = false; // every result row arrives checked
    bool MultiSelect = true;
    bool NoExitDuringScan = false;
    QString ReportFile;
    double OldestSearchDate = 0; // whole days since 30 December 1899
    int Decimals = 1;            // below 0: the main options' decimals
    TUnitType SizeUnit = viewtypes::Kilo;
    // Files moved out of the way are kept where the next reboot does not
    // empty them: below the home folder, not in /tmp.
    QString MovePath;
    QString ZipPath;
    int MoveAction = 0; // TMoveAction
    QStringList SearchDrives;
    QStringList ExcludePatterns;
    QStringList DriveListExcludes;
    bool UseCompressedFileSize = false;
    bool SaveAllResultLists = false;
    bool SaveCheckedFilesOnly = false;
    bool KeepLastAccessTime = true;
    bool ShowLongTooltips = true;
};

} // namespace kelvane
