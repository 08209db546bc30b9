/*
 * Holds the process's one options object and adds what its base class does not cover: per-medium
 * export settings, the column layout and the file-manager size column, read from and saved to the
 * settings file. The global pointer is set by SetGlobalOptions and reached through
 * GlobalOptions(), which asserts that it is set. The getters at the end copy the options into the
 * plain value structures that scanning, display and export take. Pattern changes made for one run
 * are remembered first, so Save can be given the values that were only set for that run.
 */
#include "GlobalOptions.h"

#include "lib/ApplicationInfo.h"
#include "SettingsPersistence.h"
#include "lib/platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace kelvane {
namespace {

// This pointer is not owned here. The destructor clears it only when it still points to the object
// being destroyed.
TGlobalOptions* g_options = nullptr;

QString ExecutableFolder()
{
    // Takes the canonical executable path and drops its last segment, so "/usr/bin/prog" becomes
    // "/usr/bin".
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

bool HasDisplay()
{
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

} // namespace

bool HasNoGuiSwitch(const QStringList& arguments)
{
    for (const QString& a : arguments) {
        QString s = a;
        // Strips any number of leading dashes. An argument starting with "/" instead loses just
        // that one character, so "-nogui", "--NOGUI" and "/NoGui" all match.
        while (s.startsWith(QLatin1Char('-')))
            s.remove(0, 1);
        if (a.startsWith(QLatin1Char('/')))
            s = a.mid(1);
        if (s.compare(QLatin1String("NOGUI"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

TGlobalOptions::TGlobalOptions(const QStringList& arguments, QObject* parent)
    : TBraskGlobalOptions(parent)
    , FNoWindow(HasNoGuiSwitch(arguments))
{
    // Each medium gets a child object named "Media0", "Media1" and so on. Load and Save use that
    // name as its settings key, so the order of creation fixes which stored group belongs to which
    // medium.
    for (int i = 0; i < MediumCount; ++i) {
        FMedia[size_t(i)] = new TMediaSettings(this);
        FMedia[size_t(i)]->setObjectName(QStringLiteral("Media%1").arg(i));
    }
    // "*" is set before Load, so it stays the include pattern whenever the settings hold none.
    IncludePatternList.Add(QStringLiteral("*"));
    HTMLStyleSheet = ExecutableFolder() + QStringLiteral("/dromlet.css");
    // A machine without a graphical session is treated as a server.
    DefaultValueAutomaticUpdates = HasDisplay();
    // Load runs last, after every default above is in place, so stored values override the
    // defaults.
    Load();
}

TGlobalOptions::~TGlobalOptions()
{
    if (g_options == this)
        g_options = nullptr;
}

void TGlobalOptions::Load()
{
    TBraskGlobalOptions::Load();
    // In XML mode only the base class's load runs; the media, columns and size column keep their
    // defaults.
    if (!IsXmlMode()) {
        TSettingsPersistence persistence(Settings());
        for (int i = 0; i < MediumCount; ++i)
            persistence.LoadObject(FMedia[size_t(i)], FMedia[size_t(i)]->objectName());
        FLoadErrors.append(persistence.Errors);
        Columns.Load(Settings());
        Settings().beginGroup(QStringLiteral("Shell Column"));
        ShellColumnEnabled = Settings().value(QStringLiteral("Enabled"), true).toBool();
        // Stored values are clamped: a stored decimals count of 12 becomes 9, and a unit of 8
        // becomes 6.
        ShellColumnDecimals = qBound(0, Settings().value(QStringLiteral("Decimals"), 1).toInt(), 9);
        ShellColumnUnit = qBound(0, Settings().value(QStringLiteral("Unit"), int(viewtypes::Mega)).toInt(), 6);
        Settings().endGroup();
    }
    // A stored wasted-space view is never kept; after loading, the view falls back to size.
    if (ViewType == viewtypes::vt_wasted)
        ViewType = viewtypes::vt_size;
}

void TGlobalOptions::Save()
{
    TBraskGlobalOptions::Save();
    if (IsXmlMode())
        return;
    TSettingsPersistence persistence(Settings());
    // Hands over the values remembered by RememberRunOnlyValue before any media object is saved.
    persistence.SetRunOnlyValues(&RunOnlyValues());
    for (int i = 0; i < MediumCount; ++i)
        persistence.SaveObject(FMedia[size_t(i)], FMedia[size_t(i)]->objectName(), FMedia[size_t(i)]->objectName());
    Columns.Save(Settings());
    Settings().beginGroup(QStringLiteral("Shell Column"));
    Settings().setValue(QStringLiteral("Enabled"), ShellColumnEnabled);
    Settings().setValue(QStringLiteral("Decimals"), ShellColumnDecimals);
    Settings().setValue(QStringLiteral("Unit"), ShellColumnUnit);
    Settings().endGroup();
    Settings().sync();
}

void TGlobalOptions::SetIncludePatternsForRun(const QString& text)
{
    // The current list is remembered before it is replaced. Done in the other order, the run's own
    // patterns would be recorded as the value to keep.
    RememberRunOnlyValue(QStringLiteral("IncludePatterns"), IncludePatternList.Patterns());
    IncludePatternList.SetPatternsText(text);
}

void TGlobalOptions::SetExcludePatternsForRun(const QString& text)
{
    RememberRunOnlyValue(QStringLiteral("ExcludePatterns"), ExcludePatternList.Patterns());
    ExcludePatternList.SetPatternsText(text);
}

TScanSettings TGlobalOptions::ScanSettings() const
{
    TScanSettings s;
    s.GroupExtensions = GroupExtensions;
    s.GroupUsers = GroupUsers;
    s.RegardHardLinks = RegardHardLinks;
    s.FollowReparsePoints = FollowReparsePoints;
    s.AlwaysCreateFilesItem = AlwaysCreateFilesItem;
    s.NumberOfTopFiles = NumberOfTopFiles;
    s.Priority = ThreadPriority;
    s.ExcludePatterns.Assign(ExcludePatternList);
    s.IncludePatterns.Assign(IncludePatternList);
    s.ArchiveBitFilesOnly = ArchiveBitFilesOnly;
    s.CreatedPastDaysOnly = CreatedPastDaysOnly;
    s.UserDefinedClusterSize = UserDefinedClusterSize;
    return s;
}

TDisplayFormat TGlobalOptions::DisplayFormat() const
{
    TDisplayFormat f;
    f.Unit = SizeUnit;
    f.Decimals = Decimals;
    f.ShowDateAndTime = ShowDateAndTime;
    f.ViewType = ViewType;
    f.BoldFactor = BoldFactor;
    f.BoldInMegabytes = BoldFactorType == bft_Megabytes;
    f.SpaceWidth = FSpaceWidth;
    return f;
}

TExportOptions TGlobalOptions::ExportOptions() const
{
    TExportOptions e;
    e.Format = DisplayFormat();
    e.Columns = Columns;
    for (int medium = 0; medium < MediumCount; ++medium)
        e.Media[size_t(medium)] = {Media(medium).ExportFullBranch, Media(medium).IncludeHeader};
    e.UsePlainNumbers = UsePlainNumbers;
    e.HTMLStyleSheet = HTMLStyleSheet;
    e.SortType = SortType;
    return e;
}

void TGlobalOptions::NoteRecentlyScanned(const QString& path)
{
    // Removing the path first moves a repeat to the front instead of listing it twice. With
    // MRUMaximum 2 and list [b, a], noting a gives [a, b], and noting c then gives [c, a]. A
    // maximum of 0 leaves the list empty.
    RecentlyScanned.removeAll(path);
    RecentlyScanned.prepend(path);
    while (RecentlyScanned.size() > qsizetype(MRUMaximum))
        RecentlyScanned.removeLast();
}

void TGlobalOptions::SetSpaceWidth(int measured)
{
    // A measured width of 2 or less is replaced by 4; 3 or more is kept as measured.
    FSpaceWidth = measured > 2 ? measured : 4;
}

QString TGlobalOptions::HistoryFilePath() const
{
    const QString folder = ShareHistoryFile
        ? QStringLiteral("/var/lib/kelvane")
        : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') + OrganizationName()
            + QLatin1Char('/') + ApplicationTitle();
    // The folder is created on each call, so a changed ShareHistroyFile takes effect at once.
    ForceDirectories(folder);
    return folder + QStringLiteral("/scanhistory.xml");
}

TGlobalOptions& GlobalOptions()
{
    Q_ASSERT(g_options);
    return *g_options;
}

bool HasGlobalOptions()
{
    return g_options != nullptr;
}

void SetGlobalOptions(TGlobalOptions* options)
{
    g_options = options;
}

} // namespace kelvane
