#pragma once
#include "GlobalOptions.h"

#include <QString>
#include <QStringList>
#include <array>

namespace kelvane {

// Everything the options dialog edits, taken from the options as a whole and
// given back as a whole, so that a cancelled dialog changes nothing.
struct TOptionSettings {
    // View
    int Decimals = 1;
    int BoldFactor = 15;
    TGlobalOptions::TBoldFactorType BoldFactorType = TGlobalOptions::bft_percent;
    bool BoldForPrinting = true;
    int MRUMaximum = 8;
    bool ColorForCompressed = true;
    bool UpdateRightPane = false; // a window value, not an option
    int RefreshInterval = 10000;
    bool ShowLongTooltips = true;
    bool ShowDateAndTime = false;
    bool DetermineIconsOnFileExt = true;
    bool ShowIndicatorBarsInTree = true;
    // Scan
    TThreadPriority ThreadPriority = threadpriority::tpLower;
    bool GroupUsers = false;
    bool GroupExtensions = true;
    bool ShowErrors = false;
    bool FollowReparsePoints = false;
    quint32 ClusterSize = 0; // 0: each volume's own
    // Include / exclude
    QString IncludeText = QStringLiteral("*");
    int CreatedPastDaysOnly = 0; // 0: every file
    bool ArchiveBitFilesOnly = false;
    QStringList ExcludePatterns;
    // Columns and export
    TColumnLayout Columns;
    std::array<bool, MediumCount> ExportFullBranch{};
    std::array<bool, MediumCount> IncludeHeader{};
    QString DefaultExcelExportFileW;
    QString HTMLStyleSheet;
    // Start-up
    TGlobalOptions::TStartupBehaviour StartupBehaviour = TGlobalOptions::sbNothing;
    QStringList StartupPaths;
    // Desktop integration
    bool FolderMenuEntry = false;
    bool ShellColumnEnabled = true;
    int ShellColumnUnit = viewtypes::Mega;
    int ShellColumnDecimals = 1;
    // Mail
    QString SmtpServer;
    int SmtpPort = 0;
    TGlobalOptions::TSmtpSecurity SmtpSecurity = TGlobalOptions::ssStartTLS;
    QString SmtpUser;
    QString SmtpSender;

    static TOptionSettings From(const TGlobalOptions& options, bool updateRightPane, bool folderMenuEntry);

    // The first value outside its range, as a message naming it; empty when
    // every value may be stored.
    QString RangeError() const;

    // What taking these settings over asks of the scanned trees.
    struct TEffect {
        bool Remeasure = false; // sizes are shown differently
        bool Rescan = false;    // a scan would collect something else
    };
    // Whether going from before to these settings changes what a scan
    // collects: the trees then no longer match the settings.
    bool DecidesScanDifferently(const TOptionSettings& before) const;

    // Writes the settings into the options (a percentage above 100 becomes
    // 100, an empty include list "*"). Refuses settings with a RangeError and
    // changes nothing then.
    TEffect ApplyTo(TGlobalOptions& options) const;

    bool operator==(const TOptionSettings&) const = default;
};

// The cluster sizes the user may choose instead of each volume's own (0).
const std::array<quint32, 9>& ClusterSizeChoices();

} // namespace kelvane
