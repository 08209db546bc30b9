/*
 * Holds a copy of the options edited in the options dialog. From fills it from the live options,
 * RangeError checks its numbers, and ApplyTo writes it back and reports what the change requires.
 * ApplyTo first takes a fresh copy of the live options, so both the rescan decision and the
 * remeasure decision compare the edited values against the current ones. A copy that fails
 * RangeError changes nothing.
 */
#include "OptionSettings.h"

namespace kelvane {
namespace {

struct TRangeCheck {
    const char* Name;
    qint64 Value;
    qint64 Min;
    qint64 Max;
};

} // namespace

const std::array<quint32, 9>& ClusterSizeChoices()
{
    // 0 stands for each volume's own cluster size; the other choices are the powers of two from
    // 512 to 65536. RangeError refuses any size outside this list.
    static const std::array<quint32, 9> sizes{0, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65536};
    return sizes;
}

TOptionSettings TOptionSettings::From(const TGlobalOptions& o, bool updateRightPane, bool folderMenuEntry)
{
    TOptionSettings s;
    s.Decimals = o.Decimals;
    s.BoldFactor = o.BoldFactor;
    s.BoldFactorType = o.BoldFactorType;
    s.BoldForPrinting = o.BoldForPrinting;
    s.MRUMaximum = int(o.MRUMaximum);
    s.ColorForCompressed = o.ColorForCompressed;
    s.UpdateRightPane = updateRightPane;
    s.RefreshInterval = o.RefreshInterval;
    s.ShowLongTooltips = o.ShowLongTooltips;
    s.ShowDateAndTime = o.ShowDateAndTime;
    s.DetermineIconsOnFileExt = o.DetermineIconsOnFileExt;
    s.ShowIndicatorBarsInTree = o.ShowIndicatorBarsInTree;
    s.ThreadPriority = o.ThreadPriority;
    s.GroupUsers = o.GroupUsers;
    s.GroupExtensions = o.GroupExtensions;
    s.ShowErrors = o.ShowErrors;
    s.FollowReparsePoints = o.FollowReparsePoints;
    s.ClusterSize = o.UserDefinedClusterSize;
    // The text is trimmed so that surrounding blanks do not make an unchanged dialog look edited.
    s.IncludeText = o.IncludePatternList.GetPatternsText().trimmed();
    s.CreatedPastDaysOnly = o.CreatedPastDaysOnly;
    s.ArchiveBitFilesOnly = o.ArchiveBitFilesOnly;
    s.ExcludePatterns = o.ExcludePatternList.Patterns();
    s.Columns = o.Columns;
    for (int m = 0; m < MediumCount; ++m) {
        s.ExportFullBranch[size_t(m)] = o.Media(m).ExportFullBranch;
        s.IncludeHeader[size_t(m)] = o.Media(m).IncludeHeader;
    }
    s.DefaultExcelExportFileW = o.DefaultExcelExportFileW;
    s.HTMLStyleSheet = o.HTMLStyleSheet;
    s.StartupBehaviour = o.StartupBehaviour;
    s.StartupPaths = o.StartupPaths;
    s.FolderMenuEntry = folderMenuEntry;
    s.ShellColumnEnabled = o.ShellColumnEnabled;
    s.ShellColumnUnit = o.ShellColumnUnit;
    s.ShellColumnDecimals = o.ShellColumnDecimals;
    s.SmtpServer = o.SmtpServer;
    s.SmtpPort = o.SmtpPort;
    s.SmtpSecurity = o.SmtpSecurity;
    s.SmtpUser = o.SmtpUser;
    s.SmtpSender = o.SmtpSender;
    return s;
}

QString TOptionSettings::RangeError() const
{
    const bool percent = BoldFactorType == TGlobalOptions::bft_percent;
    // The checks are tried in this order, and only the first failure is reported. For example,
    // Decimals 12 together with SmtpPort 70000 reports only Decimals.
    const TRangeCheck checks[] = {
        {"Decimals", Decimals, 0, 9},
        // A percentage above 100 is taken as 100, so only its lower end is refused.
        {"BoldFactor", BoldFactor, 1, percent ? std::numeric_limits<int>::max() : 2000000000},
        {"MRUMaximum", MRUMaximum, 0, 32},
        {"RefreshInterval", RefreshInterval, 2000, 16000},
        {"CreatedPastDaysOnly", CreatedPastDaysOnly, 0, 9999},
        {"ShellColumnDecimals", ShellColumnDecimals, 0, 8},
        {"ShellColumnUnit", ShellColumnUnit, viewtypes::Byte, viewtypes::Mega},
        {"SmtpPort", SmtpPort, 0, 65535},
    };
    for (const TRangeCheck& c : checks)
        if (c.Value < c.Min || c.Value > c.Max)
            return QStringLiteral("%1 must lie between %2 and %3").arg(QLatin1String(c.Name)).arg(c.Min).arg(c.Max);
    for (int type = 0; type < viewtypes::ViewTypeCount; ++type) {
        // Only the print width of each column is checked, and every view type's column is checked,
        // not just the visible ones.
        const int width = Columns.Column(type).Media[emPrint].Width;
        if (width < 0 || width > 4000)
            return QStringLiteral("The width of the column %1 must lie between 0 and 4000").arg(Columns.Header(type));
    }
    if (std::find(ClusterSizeChoices().begin(), ClusterSizeChoices().end(), ClusterSize) == ClusterSizeChoices().end())
        return QStringLiteral("%1 bytes is no cluster size to choose").arg(ClusterSize);
    return {};
}

bool TOptionSettings::DecidesScanDifferently(const TOptionSettings& before) const
{
    // Both texts are parsed into pattern lists before they are compared. Two texts that are
    // written differently but give the same list therefore cause no rescan.
    TKVPPatterns include(QStringLiteral("IncludePatterns")), includeBefore(QStringLiteral("IncludePatterns"));
    include.SetPatternsText(IncludeText);
    includeBefore.SetPatternsText(before.IncludeText);
    return include.Patterns() != includeBefore.Patterns() || ClusterSize != before.ClusterSize
        || CreatedPastDaysOnly != before.CreatedPastDaysOnly || ArchiveBitFilesOnly != before.ArchiveBitFilesOnly
        || ExcludePatterns != before.ExcludePatterns || FollowReparsePoints != before.FollowReparsePoints;
}

TOptionSettings::TEffect TOptionSettings::ApplyTo(TGlobalOptions& o) const
{
    TEffect effect;
    // An out-of-range copy returns an empty effect and leaves the options untouched. Callers that
    // need the reason must call RangeError themselves.
    if (!RangeError().isEmpty())
        return effect;
    // Taken before any assignment below. Once the options are overwritten, the comparison with
    // this copy would find no difference.
    const TOptionSettings before = From(o, UpdateRightPane, FolderMenuEntry);
    // A percentage is capped at 100 before it is compared or stored. A factor of 150 percent is
    // stored as 100 and causes a remeasure only if the stored factor was not already 100.
    // Megabytes are kept as given.
    const int boldFactor = BoldFactorType == TGlobalOptions::bft_percent ? std::min(BoldFactor, 100) : BoldFactor;
    effect.Remeasure = Decimals != o.Decimals || boldFactor != o.BoldFactor || BoldFactorType != o.BoldFactorType;
    effect.Rescan = DecidesScanDifferently(before);
    o.Decimals = Decimals;
    o.BoldFactor = boldFactor;
    o.BoldFactorType = BoldFactorType;
    o.BoldForPrinting = BoldForPrinting;
    o.MRUMaximum = uint(MRUMaximum);
    o.IncludePatternList.SetPatternsText(IncludeText); // never empty: "*" then
    o.Columns = Columns;
    for (int m = 0; m < MediumCount; ++m) {
        o.Media(m).ExportFullBranch = ExportFullBranch[size_t(m)];
        o.Media(m).IncludeHeader = IncludeHeader[size_t(m)];
    }
    o.DefaultExcelExportFileW = DefaultExcelExportFileW;
    o.HTMLStyleSheet = HTMLStyleSheet;
    o.DetermineIconsOnFileExt = DetermineIconsOnFileExt;
    o.ColorForCompressed = ColorForCompressed;
    o.ShowIndicatorBarsInTree = ShowIndicatorBarsInTree;
    // The signal fires only on a real change, so an unchanged dialog sends no notification.
    if (o.ShowLongTooltips != ShowLongTooltips) {
        o.ShowLongTooltips = ShowLongTooltips;
        emit o.ShowLongTooltipsChanged();
    }
    o.ShowDateAndTime = ShowDateAndTime;
    o.RefreshInterval = RefreshInterval;
    o.ThreadPriority = ThreadPriority;
    o.ShowErrors = ShowErrors;
    o.FollowReparsePoints = FollowReparsePoints;
    o.ArchiveBitFilesOnly = ArchiveBitFilesOnly;
    o.CreatedPastDaysOnly = CreatedPastDaysOnly;
    o.ExcludePatternList.SetPatternArray(ExcludePatterns);
    o.GroupUsers = GroupUsers;
    o.GroupExtensions = GroupExtensions;
    o.ShellColumnEnabled = ShellColumnEnabled;
    o.ShellColumnUnit = ShellColumnUnit;
    o.ShellColumnDecimals = ShellColumnDecimals;
    o.UserDefinedClusterSize = ClusterSize;
    o.StartupBehaviour = StartupBehaviour;
    // Paths typed in the dialog are kept only when the specified-paths behaviour is chosen.
    // Otherwise the stored paths stay, ready for a later switch back.
    o.StartupPaths = StartupBehaviour == TGlobalOptions::sbSpecifiedPaths ? StartupPaths : o.StartupPaths;
    o.SmtpServer = SmtpServer;
    o.SmtpPort = SmtpPort;
    o.SmtpSecurity = SmtpSecurity;
    o.SmtpUser = SmtpUser;
    o.SmtpSender = SmtpSender;
    return effect;
}

} // namespace kelvane
