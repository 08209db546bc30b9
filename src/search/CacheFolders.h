#pragma once
#include <QString>
#include <string_view>

namespace kelvane {

// Web browsers whose caches and cookie stores the search finds; the numbers
// are kept in the records and pick the browser's icon.
enum TCacheType : int {
    ctNone = -1,
    ctFirefox = 4,
    ctChromium = 6,
    ctChrome = 7,
    ctEpiphany = 8,
};

// The user's cache folder: $XDG_CACHE_HOME, else ~/.cache.
QString UserCacheHome();

// Which browser's cache a folder is (its path without a trailing "/"), or
// ctNone. Caches lie below the user's cache folder (cacheHome) or below the
// ".cache" folder of any home: Firefox "mozilla/firefox/<profile>/cache2",
// Chromium "chromium/<profile>/Cache", Chrome "google-chrome/<profile>/Cache"
// and Epiphany "epiphany".
TCacheType CacheFolderType(std::string_view folder, std::string_view cacheHome);

// Which browser keeps its cookies in the file name in folder (with a trailing
// "/"), or ctNone: "cookies.sqlite" of Firefox and Epiphany, "Cookies" of
// the Chromium family.
TCacheType CookieStoreType(std::string_view folder, std::string_view name);

} // namespace kelvane
