/*
 * Sets the option defaults that depend on the current time and the home folder.
 */
#include "search/GlobalSearchOptions.h"

#include "lib/platform/FileTime.h"

#include <QDir>
#include <cmath>

namespace kelvane {

// OldestSearchDate defaults to 365 days before now, rounded to a whole day count.
TGlobalSearchOptions::TGlobalSearchOptions(const QDateTime& now, QObject* parent)
    : QObject(parent)
    , OldestSearchDate(std::round(DateTimeToDays(now.addDays(-365))))
    , MovePath(QDir::homePath() + QStringLiteral("/ObsoleteFiles"))
    , ZipPath(QDir::homePath() + QStringLiteral("/ObsoleteFiles.zip"))
{
    setObjectName(QStringLiteral("FileSearch"));
}

} // namespace kelvane
