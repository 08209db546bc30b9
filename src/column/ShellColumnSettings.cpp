/*
 * Loads the column's settings from the program's key file and keeps a cached copy that is read
 * again only when the file changes. Refresh overwrites only values that parse and lie in range.
 * TSettingsSource compares a stamp of existence, inode, size and modification time with the one
 * from its last read. The mutex guards the stamp, the read flag and the cache, and callers get a
 * copy.
 */
#include "ShellColumnSettings.h"

#include <glib.h>
#include <sys/stat.h>

namespace pelmark {
namespace {

// QSettings writes the group name with its blank escaped.
constexpr const char* Group = "Shell%20Column";

// An integer value of the group, when it is one and lies in [low, high].
bool ReadInteger(GKeyFile* keys, const char* name, int low, int high, int& value)
{
    g_autofree gchar* text = g_key_file_get_value(keys, Group, name, nullptr);
    if (!text)
        return false;
    gint64 number = 0;
    // g_strstrip trims the text in place, and the call refuses anything but a base-10 integer in
    // [low, high], so "Decimals=12" or "Unit=7" keep the old value.
    if (!g_ascii_string_to_signed(g_strstrip(text), 10, low, high, &number, nullptr))
        return false;
    value = int(number);
    return true;
}

// A switch stored as a number (0 is off) or as "true"/"false".
bool ReadSwitch(GKeyFile* keys, const char* name, bool& value)
{
    g_autofree gchar* text = g_key_file_get_value(keys, Group, name, nullptr);
    if (!text)
        return false;
    const char* t = g_strstrip(text);
    // Case is ignored, so "TRUE" turns it on; otherwise any integer counts ("0" off, "2" on), and
    // a word such as "yes" is refused.
    if (g_ascii_strcasecmp(t, "true") == 0 || g_ascii_strcasecmp(t, "false") == 0) {
        value = g_ascii_strcasecmp(t, "true") == 0;
        return true;
    }
    gint64 number = 0;
    if (!g_ascii_string_to_signed(t, 10, G_MININT64, G_MAXINT64, &number, nullptr))
        return false;
    value = number != 0;
    return true;
}

} // namespace

double TShellColumnSettings::Threshold() const
{
    double threshold = 1.0;
    // Decimals 2 gives 0.01; Decimals 0 gives 1.
    for (int i = 0; i < Decimals; ++i)
        threshold /= 10.0;
    return threshold;
}

void TShellColumnSettings::Refresh(const std::string& path)
{
    GKeyFile* keys = g_key_file_new();
    // When the file cannot be loaded, nothing changes.
    if (g_key_file_load_from_file(keys, path.c_str(), G_KEY_FILE_NONE, nullptr)) {
        ReadSwitch(keys, "Enabled", Enabled);
        // The options dialog offers 0 to 8 decimals; the program accepts up to 9.
        ReadInteger(keys, "Decimals", 0, 9, Decimals);
        int unit = Unit;
        // Read through an int so the enum only takes an ordinal from Byte to Mixed.
        if (ReadInteger(keys, "Unit", Byte, Mixed, unit))
            Unit = TUnitType(unit);
        ReadSwitch(keys, "AllocatedSpace", AllocatedSpace);
    }
    g_key_file_free(keys);
}

std::string SettingsFilePath()
{
    return std::string(g_get_user_config_dir()) + "/Brask Software/Kelvane Professional.conf";
}

bool TSettingsSource::TFileStamp::operator==(const TFileStamp& o) const
{
    return Exists == o.Exists && Inode == o.Inode && Size == o.Size && Modified.tv_sec == o.Modified.tv_sec
        && Modified.tv_nsec == o.Modified.tv_nsec;
}

TSettingsSource::TSettingsSource(std::string path)
    : FPath(std::move(path))
{
}

TSettingsSource::TFileStamp TSettingsSource::Stamp() const
{
    TFileStamp stamp;
    struct stat st {};
    // A missing file leaves the stamp at its defaults with Exists false, which still differs from
    // the stamp of a file that was there.
    if (::stat(FPath.c_str(), &st) == 0) {
        stamp.Exists = true;
        stamp.Inode = st.st_ino;
        stamp.Size = st.st_size;
        stamp.Modified = st.st_mtim;
    }
    return stamp;
}

TShellColumnSettings TSettingsSource::Current()
{
    const TFileStamp stamp = Stamp();
    std::lock_guard lock(FLock);
    // The first call always reads. Later calls read again when any stamp field differs, so a file
    // replaced by rename is noticed through its inode even with equal size and time. A vanished
    // file loads nothing, and the old settings stay.
    if (!FRead || !(stamp == FLastStamp)) {
        FSettings.Refresh(FPath);
        FLastStamp = stamp;
        FRead = true;
    }
    return FSettings;
}

TShellColumnSettings TSettingsSource::Reload()
{
    const TFileStamp stamp = Stamp();
    std::lock_guard lock(FLock);
    FSettings.Refresh(FPath);
    FLastStamp = stamp;
    FRead = true;
    return FSettings;
}

} // namespace pelmark
