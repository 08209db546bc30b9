#pragma once
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>

namespace pelmark {

// Display units, by the ordinal the program stores.
enum TUnitType : int { Byte = 0, Kilo, Mega, Giga, Tera, None, Mixed };

// The column's settings, as the program writes them into the "Shell Column"
// group of its settings file. A value that is missing, not a number or out
// of range leaves the setting as it was.
struct TShellColumnSettings {
    bool Enabled = true;
    int Decimals = 1;
    TUnitType Unit = Mega;
    bool AllocatedSpace = false;

    // 1 divided by 10 once per decimal: values above 0 and below it show as "< threshold".
    double Threshold() const;

    // Takes over the valid values found in the settings file at path.
    void Refresh(const std::string& path);
};

// The program's settings file: "$XDG_CONFIG_HOME/Brask Software/Kelvane Professional.conf".
std::string SettingsFilePath();

// The settings of the loaded column, shared by the file manager's thread and
// the workers, read again whenever the file has changed.
class TSettingsSource {
public:
    explicit TSettingsSource(std::string path);

    // Reads the file again when it has changed since the last look.
    TShellColumnSettings Current();
    // Reads the file again whatever its state.
    TShellColumnSettings Reload();

private:
    struct TFileStamp {
        bool Exists = false;
        std::uint64_t Inode = 0;
        std::int64_t Size = 0;
        timespec Modified{};
        bool operator==(const TFileStamp& o) const;
    };
    TFileStamp Stamp() const;

    std::mutex FLock;
    const std::string FPath;
    TFileStamp FLastStamp;
    bool FRead = false;
    TShellColumnSettings FSettings;
};

} // namespace pelmark
