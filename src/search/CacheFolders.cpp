/*
 * Tells which browser a path belongs to. CacheFolderType strips the cache-home prefix, or
 * everything up to a "/.cache/" component, and matches the rest against each browser's folder
 * layout. CookieStoreType matches a cookie file name together with a browser's folder component.
 * UserCacheHome supplies the cacheHome argument.
 */
#include "search/CacheFolders.h"

#include <QDir>

namespace kelvane {

namespace {

// The path below the cache folder, or empty when the folder is not inside one.
std::string_view BelowCacheFolder(std::string_view folder, std::string_view cacheHome)
{
    // A match needs a "/" right after cacheHome and at least one character beyond it, so cacheHome
    // itself yields empty and gives ctNone.
    if (!cacheHome.empty() && folder.size() > cacheHome.size() + 1 && folder.starts_with(cacheHome)
        && folder[cacheHome.size()] == '/')
        return folder.substr(cacheHome.size() + 1);
    constexpr std::string_view dotCache = "/.cache/";
    // Any home's ".cache" qualifies, not just the current user's, through the first such component
    // in the path.
    const size_t at = folder.find(dotCache);
    return at == std::string_view::npos ? std::string_view() : folder.substr(at + dotCache.size());
}

// relative is "<first>/<one component>/<last>".
bool IsProfileFolder(std::string_view relative, std::string_view first, std::string_view last)
{
    // The length test leaves room for a non-empty profile. For example, in
    // "chromium/Default/Cache", 22 characters exceed 8 + 5 + 2, and the profile is "Default".
    if (relative.size() <= first.size() + last.size() + 2 || !relative.starts_with(first) || relative[first.size()] != '/'
        || !relative.ends_with(last) || relative[relative.size() - last.size() - 1] != '/')
        return false;
    const std::string_view profile = relative.substr(first.size() + 1, relative.size() - first.size() - last.size() - 2);
    return profile.find('/') == std::string_view::npos;
}

bool Contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

} // namespace

QString UserCacheHome()
{
    const QString configured = qEnvironmentVariable("XDG_CACHE_HOME");
    // A relative or empty value is ignored in favour of ~/.cache.
    if (configured.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(configured);
    return QDir::homePath() + QStringLiteral("/.cache");
}

TCacheType CacheFolderType(std::string_view folder, std::string_view cacheHome)
{
    const std::string_view relative = BelowCacheFolder(folder, cacheHome);
    if (relative.empty())
        return ctNone;
    if (relative == "epiphany")
        return ctEpiphany;
    if (IsProfileFolder(relative, "mozilla/firefox", "cache2"))
        return ctFirefox;
    if (IsProfileFolder(relative, "chromium", "Cache"))
        return ctChromium;
    if (IsProfileFolder(relative, "google-chrome", "Cache"))
        return ctChrome;
    return ctNone;
}

TCacheType CookieStoreType(std::string_view folder, std::string_view name)
{
    if (name == "cookies.sqlite") {
        // Firefox is tested first, so a path containing both folder names counts as Firefox.
        if (Contains(folder, "/firefox/"))
            return ctFirefox;
        if (Contains(folder, "/epiphany/"))
            return ctEpiphany;
    } else if (name == "Cookies") {
        if (Contains(folder, "/chromium/"))
            return ctChromium;
        if (Contains(folder, "/google-chrome/"))
            return ctChrome;
    }
    return ctNone;
}

} // namespace kelvane
