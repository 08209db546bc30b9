/*
 * Keeps a sorted list of normalized absolute paths in which no path lies inside another; Add
 * refuses or merges paths to keep that so.
 */
#include "BraskPathList.h"

#include "lib/platform/LocalPath.h"
#include "lib/platform/Paths.h"

#include <algorithm>
#include <sys/stat.h>

namespace kelvane {

QString TBraskPathList::Normalize(const QString& path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return {};
    const QString clean = AbsoluteFilePath(path);
    return clean == QLatin1String("/") ? clean : ExcludeTrailingPathDelimiter(clean);
}

int TBraskPathList::Add(const QString& path)
{
    const QString normal = Normalize(path);
    if (normal.isEmpty())
        return -1;
    struct stat st;
    if (FExistingOnly && ::lstat(ToLocalPath(normal).c_str(), &st) != 0)
        return -1;
    const auto place = std::lower_bound(FPaths.begin(), FPaths.end(), normal);
    if (place != FPaths.end() && *place == normal)
        return -1;
    // A listed root, or a listed folder that contains the new path, refuses it.
    const bool insideListed = std::any_of(FPaths.begin(), FPaths.end(), [&](const QString& listed) {
        return listed == QLatin1String("/") || IsPathInside(listed, normal);
    });
    if (insideListed)
        return -1;
    // A new folder drops the listed paths inside it instead; a new root drops them all.
    FPaths.removeIf([&](const QString& listed) { return normal == QLatin1String("/") || IsPathInside(normal, listed); });
    // The flag is only ever set; Remove never clears it.
    FHasNetworkPaths = FHasNetworkPaths || IsNetworkPath(normal);
    // Searched again because the removal above can shift the position.
    const auto at = std::lower_bound(FPaths.begin(), FPaths.end(), normal);
    const int index = int(at - FPaths.begin());
    FPaths.insert(index, normal);
    return index;
}

void TBraskPathList::Remove(const QString& path)
{
    FPaths.removeOne(Normalize(path));
}

} // namespace kelvane
