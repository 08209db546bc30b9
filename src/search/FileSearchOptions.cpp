/*
 * Fills in the defaults of a search's criteria and counts how many search types are switched on;
 * the default pattern lists are kept outside the class.
 */
#include "search/FileSearchOptions.h"

#include "lib/platform/FileTime.h"

namespace kelvane {

TFileSearchOptions::TFileSearchOptions(const QDateTime& now, QObject* parent)
    : QObject(parent)
    , OldestDate(DateTimeToDays(now.addDays(-365)))
{
    setObjectName(QStringLiteral("FileSearchOptions"));
    TempPatternList.AutoWildcard = false;
}

int TFileSearchOptions::EnabledSearchTypeCount() const
{
    // Each flag adds 0 or 1. With the defaults, four types are on and Duplicates is off, so the
    // result is 4.
    return int(BiggestActive) + int(OldestActive) + int(TempActive) + int(InternetActive) + int(DuplicatesActive);
}

QStringList DefaultTempPatterns()
{
    return {QStringLiteral("TEMP"),  QStringLiteral("*.TMP"),      QStringLiteral("*~.*"),       QStringLiteral("*.~*"),
            QStringLiteral("*.??~"), QStringLiteral("*.OLD"),      QStringLiteral("FILE*.CHK"),  QStringLiteral("CHKDSK.CHK"),
            QStringLiteral("*.$$$"), QStringLiteral("*.---"),      QStringLiteral("~*"),         QStringLiteral("$NTUninstall*$")};
}

QStringList DefaultExcludePatterns()
{
    return {QStringLiteral("*/TEMPL*"),   QStringLiteral("*DEFAULT.PIF"), QStringLiteral("DESKTOP.INI"),
            QStringLiteral("INDEX.DAT"),  QStringLiteral("FAT.DB"),       QStringLiteral("*/SYSTEM*"),
            QStringLiteral("*.DLL"),      QStringLiteral("*.EXE"),        QStringLiteral("*/RECYCL*")};
}

} // namespace kelvane
