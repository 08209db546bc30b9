/*
 * Manages one scanned location: its path forms, its volume facts, the tree of folder nodes under
 * RootFolder, and the worker pool that lists folders. Scan opens the path, prompting for share
 * credentials when access is refused. It then resets counters and settings, discards the old
 * children and queues one job for the start folder. The pool's all-done callback runs
 * ScanFinished, which merges pending nodes and clears scanning marks. UpdateBranch queues rescan
 * jobs that are tracked in FBranchUpdates, and each one's end goes to BranchUpdateEnded. Nodes are
 * added and removed through the owning TRoots, and nodes a thread may still hold wait in
 * FGraveyard.
 */
#include "Root.h"

#include "KeptFiles.h"
#include "Roots.h"
#include "ScanJob.h"
#include "lib/CallAwayFromEvents.h"
#include "lib/platform/DirectoryLister.h"
#include "lib/platform/ErrorCodes.h"
#include "lib/platform/FileSystem.h"
#include "lib/platform/Paths.h"
#include "lib/platform/SmbHelperPool.h"
#include "lib/platform/SmbSession.h"
#include "lib/platform/VolumeInformation.h"

#include <QDateTime>
#include <QDir>
#include <algorithm>
#include <cerrno>

namespace kelvane {

namespace {

// Server paths, which start with "//" after normalizing, are kept as they are; other paths are
// made absolute. Both forms end with a delimiter, which FindFolder's comparison against PathBytes
// assumes.
QString AbsolutePath(const QString& path)
{
    const QString p = NormalizeServerPath(path);
    if (p.startsWith(QLatin1String("//")))
        return IncludeTrailingPathDelimiter(p);
    return IncludeTrailingPathDelimiter(AbsoluteFilePath(p));
}

} // namespace

TRoot::TRoot(TRoots& roots, const QString& path)
    : Roots(roots)
    , Path(AbsolutePath(path))
    , PathBytes(ToLocalPath(Path))
    , OnShare(IsUncPath(Path))
{
    DriveRoot = IncludeTrailingPathDelimiter(ExtractFileDrive(Path));
    RootFolder = std::make_unique<TFolderData>(nullptr, false, PathBytes, this);
    // The root's own file and folder counts start at -1 instead of 0 until a scan sets them.
    RootFolder->FilesSizeData().Files = -1;
    RootFolder->FilesSizeData().Folders = -1;
    // A negative result means the attributes could not be read; the node then gets none.
    const int64_t attributes = GetAttributes(Path);
    RootFolder->Attributes = attributes < 0 ? 0 : uint32_t(attributes);
    RefreshVolumeInfo(true);
}

// Builds a root for a loaded report. The path is not made absolute and no file ages are collected.
// Volume sizes are read only when the path exists on this machine.
TRoot::TRoot(TRoots& roots, const QString& path, TForReport)
    : Roots(roots)
    , Path(IncludeTrailingPathDelimiter(path))
    , PathBytes(ToLocalPath(Path))
    , OnShare(IsUncPath(Path))
{
    DriveRoot = IncludeTrailingPathDelimiter(ExtractFileDrive(Path));
    RootFolder = std::make_unique<TFolderData>(nullptr, false, PathBytes, this);
    IsLoadedReport = true;
    CollectFileAges = false;
    Available = DirectoryExists(Path);
    if (Available)
        RefreshVolumeInfo(false);
}

std::unique_ptr<TRoot> TRoot::CreateForReport(TRoots& roots, const QString& path)
{
    return std::unique_ptr<TRoot>(new TRoot(roots, path, TForReport{}));
}

// The end callback is cleared before the pool is destroyed, so a scan ending during teardown does
// not reach ScanFinished. Pending nodes are discarded only after the workers have stopped.
TRoot::~TRoot()
{
    Roots.StopWatching(this);
    if (FPool)
        FPool->SetOnAllDone({}); // a root going away reports no end
    FPool.reset();               // stops and waits for the workers
    Roots.DiscardNewNodes(this);
    for (TFolderData* node : FGraveyard)
        delete node;
}

bool TRoot::IsScanning() const
{
    return FPool && FPool->Outstanding() > 0;
}

bool TRoot::ScanSucceeded() const
{
    // A scan counts as successful only when it is over, was not aborted and found at least one
    // file.
    return !IsScanning() && !Aborted && RootFolder->SizeData().Files > 0;
}

void TRoot::Stop()
{
    if (!FPool)
        return;
    // Aborted becomes true only when work is still outstanding, so calling Stop on an idle root
    // clears it.
    Aborted = IsScanning();
    // Nothing to stop when every folder is done: the end already on its way
    // is still handled.
    if (Aborted)
        FPool->StopAll(true);
}

void TRoot::DiscardChildren(TFolderData* folder)
{
    // Generation advances and pending nodes are dropped before the children are detached. Whether
    // the detached nodes are freed now depends on the pool still having threads.
    Generation.fetch_add(1);
    Roots.DiscardNewNodes(this);
    LastErrorFolder = nullptr;
    std::vector<TFolderData*> children = Roots.TakeChildren(folder);
    if (FPool && FPool->HasThreads()) {
        // A thread left behind by Stop may still hold these nodes.
        FGraveyard.insert(FGraveyard.end(), children.begin(), children.end());
        return;
    }
    for (TFolderData* node : children)
        delete node;
    // Once no thread is left, the nodes parked by earlier calls are freed too.
    for (TFolderData* node : std::exchange(FGraveyard, {}))
        delete node;
}

namespace {

// What opening a root reads from the disk or the server.
struct TRootOpening {
    int32_t Error = 0;
    TDiskSpace Space;
    TFileTime Created = 0;
    int TopLevelFolders = 0;
    // Stays true only if every top-level folder is a reparse point. A root with no folders also
    // leaves it true.
    bool AllLinks = true;
};

// Touches no root state, so it can run away from the event loop. A negative total space fails with
// errno, or with ENOENT when errno is still 0.
TRootOpening ReadRootPath(const QString& path, const std::string& pathBytes)
{
    TRootOpening opening;
    errno = 0;
    opening.Space = GetDiskSpace(path);
    if (opening.Space.Total < 0) {
        opening.Error = ErrorCodeFromErrno(errno ? errno : ENOENT);
        return opening;
    }
    // Only the top level is read. The folder count is what GetProgressPercent divides by, and the
    // creation time comes from the opened folder itself.
    TDirectoryLister lister(TDirectoryLister::loFoldersOnly);
    opening.Error = lister.Open(pathBytes);
    if (opening.Error != 0)
        return opening;
    opening.Created = lister.Self().CreationTime;
    TFindRecord entry;
    while (lister.Next(entry)) {
        if (!entry.IsDirectory())
            continue;
        ++opening.TopLevelFolders;
        if (!entry.IsReparsePoint())
            opening.AllLinks = false;
    }
    return opening;
}

} // namespace

int32_t TRoot::OpenRootPath()
{
    TRootOpening opening;
    // A server may take seconds to answer: the window stays drawn meanwhile.
    if (IsUncPath(Path)) {
        const TRoots::TOpening waiting(Roots);
        // The lambda copies the path strings and writes only the local result. The TOpening guard
        // is held until the read has returned.
        CallAwayFromEvents([&opening, path = Path, bytes = PathBytes] { opening = ReadRootPath(path, bytes); });
    } else {
        opening = ReadRootPath(Path, PathBytes);
    }
    // The space figures are stored even when the open fails.
    TotalBytes = opening.Space.Total;
    FreeBytes = opening.Space.Free;
    if (opening.Error != 0)
        return opening.Error;
    RootFolder->CreationDate = opening.Created;
    TopLevelFolders = opening.TopLevelFolders;
    RootFolder->SetFlag(TFolderData::fdLink, opening.AllLinks);
    return 0;
}

bool TRoot::PromptForShareCredentials()
{
    const QString drive = ExtractFileDrive(Path); // "//server/share"
    // The slash after the leading "//" splits the drive: mid(2, slash - 2) gives the server part
    // and mid(slash + 1) gives the share part.
    const qsizetype slash = drive.indexOf(QLatin1Char('/'), 2);
    return TSmbSession::Instance().Prompt(drive.mid(2, slash - 2), drive.mid(slash + 1)).has_value();
}


// With full false, only the space figures are refreshed. With full true, the label, file system
// and cluster geometry are read again, unless the file system is "User Defined", in which case the
// earlier cluster size stays.
void TRoot::RefreshVolumeInfo(bool full)
{
    const TDiskSpace space = GetDiskSpace(Path);
    TotalBytes = space.Total;
    FreeBytes = space.Free;
    if (!full)
        return;
    const bool userDefined = Filesystem == QLatin1String("User Defined");
    VolumeLabel.clear();
    TVolumeInformation info;
    if (!userDefined) {
        info = GetVolumeInformation(Path);
        VolumeLabel = info.Label;
        Filesystem = info.FileSystem;
        FileBasedCompression = info.FileBasedCompression;
        Compressed = info.Compressed;
    }
    FoldersOccupySpace = true; // a folder costs at least one block on Linux file systems
    // A volume with no total size or with unreadable information gets 512-byte sectors and one
    // sector per cluster.
    if (TotalBytes < 1 || (!userDefined && !info.Valid)) {
        if (!userDefined) {
            BytesPerCluster = 512;
            Filesystem = QStringLiteral("Unknown FS");
        }
        BytesPerSector = 512;
        SectorsPerCluster = 1;
    } else if (!userDefined) {
        BytesPerCluster = info.ClusterSize;
        BytesPerSector = info.SectorSize;
        SectorsPerCluster = BytesPerSector ? qMax(1u, BytesPerCluster / BytesPerSector) : 1;
    }
    // A cluster size of 0 or over 130000 falls back to 4096.
    if (BytesPerCluster == 0 || BytesPerCluster > 130000)
        BytesPerCluster = 4096;
    // A compressed volume gets a one-byte cluster. ClusterText then shows bytes per sector times
    // sectors per cluster instead.
    if (Compressed) {
        BytesPerCluster = 1;
        Filesystem += QStringLiteral(" Compressed");
    }
    // A chosen cluster size overrides the others and names the file system "User Defined", so the
    // next full refresh skips reading the volume's own values.
    const uint32_t chosen = Settings.UserDefinedClusterSize;
    if (chosen > 0) {
        BytesPerCluster = chosen;
        UserDefinedClusterSize = chosen;
        Filesystem = QStringLiteral("User Defined");
    }
}

bool TRoot::Scan(const TScanSettings& settings, TFolderData* startFolder, const TPostProcessInformation* postProcessing)
{
    Settings = settings;
    // Outputs still waiting for an unfinished scan of this root are kept:
    // the new scan writes them along with its own. A scan whose last folder
    // is done but whose end has not been handled yet is unfinished too.
    const bool outputsPending = IsScanOpen() && PostProcessing && PostProcessing->AllFlags() && !Aborted;
    Title.clear();
    History.reset();
    // Stop runs only after outputsPending has been computed, because Stop may set Aborted.
    Stop();
    int32_t error = OpenRootPath();
    // A share that refused the credentials it was given: the window asks
    // for others, once per attempt.
    while (error != 0 && WindowsErrorCode(error) == 5 && IsUncPath(Path) && PromptForShareCredentials())
        error = OpenRootPath();
    if (error != 0) {
        // On failure the scanning flag is cleared, the signal carries the error text, and no job
        // is queued.
        ReportPathError(error, Path, Roots.ShowsRootErrors());
        emit Roots.RootFailed(Path, GetErrorText(error));
        RootFolder->SetScanning(false);
        return false;
    }
    TFolderData* folder = startFolder ? startFolder : RootFolder.get();
    // Taken-out paths anywhere under the start folder are forgotten before its children are
    // discarded.
    BringBackTakenOut(folder->GetFullPathBytes(), true); // counted again
    DiscardChildren(folder);
    RefreshVolumeInfo(true);
    folder->ResetCounters();
    IsCompared = false;
    IsLoadedReport = false;
    Aborted = false;
    ExcludedObjects = 0;
    FilesSeen = 0;
    // This also rebuilds the top-files list with the configured size.
    TakeCountingSettings(settings);
    ArchiveBitFilesOnly = Settings.ArchiveBitFilesOnly;
    CreatedPastDaysOnly = Settings.CreatedPastDaysOnly;
    CollectFileAges = true;
    ScanStartTime = DateTimeToFileTime(QDateTime::currentDateTimeUtc());
    // The threshold is local time now minus CreatedPastDaysOnly days, so 30 gives the moment 30
    // days ago. ScanStartTime, by contrast, is in UTC.
    CreationThreshold = DateTimeToFileTime(QDateTime::currentDateTime().addDays(-CreatedPastDaysOnly));
    // A pending record gains the new outputs in More; otherwise the new record replaces it.
    // Without new outputs, the old record stays as it is.
    if (postProcessing && outputsPending)
        PostProcessing->More.push_back(*postProcessing);
    else if (postProcessing)
        PostProcessing = *postProcessing;
    StartTick = TickCount();
    SettledMax = 0;
    EnsurePool();
    ScanTop = folder;
    FBranchUpdates.clear(); // stopped above
    FFullScan = true;
    // Files are kept only for a full scan from the root, when KeepFiles is set and ncdu is among
    // the outputs here or in More. Otherwise KeptFiles is cleared.
    const bool keepFiles = !startFolder && PostProcessing && PostProcessing->KeepFiles
        && (PostProcessing->AllFlags() & TPostProcessInformation::ppNcdu);
    KeptFiles = keepFiles ? std::make_shared<TKeptFiles>() : nullptr;
    QueueJob(folder, false, 0, {}, -1, KeptFiles);
    emit Roots.ScanStarted(this);
    return true;
}

void TRoot::TakeCountingSettings(const TScanSettings& settings)
{
    Settings = settings;
    ExcludePatterns.Assign(Settings.ExcludePatterns);
    IncludePatterns.Assign(Settings.IncludePatterns);
    ExcludePatterns.ListName = QStringLiteral("ExcludePatterns");
    IncludePatterns.ListName = QStringLiteral("IncludePatterns");
    // Each call replaces the top-files list, which drops the previous scan's entries.
    TopFiles = std::make_unique<TTopSizeFileList>(Settings.NumberOfTopFiles);
}

TTopSizeFileList& TRoot::GetTopFiles()
{
    // Created on first use with a limit of 0 when no settings were taken.
    if (!TopFiles)
        TopFiles = std::make_unique<TTopSizeFileList>(0);
    return *TopFiles;
}

void TRoot::EnsurePool()
{
    // The pool is created once and kept between scans. Its idle timeout and end callback are set
    // only then, while limits and priority are applied on every call.
    if (!FPool) {
        FPool = std::make_unique<TWorkerThreadPool>(nullptr, Roots.Dispatcher());
        FPool->SetIdleTimeout(1000);
        FPool->SetOnAllDone([this] { ScanFinished(); });
    }
    // A TRoots limit of 0 or less leaves the pool's current limit in place.
    if (Roots.ThreadLimit > 0)
        FPool->SetThreadLimit(Roots.ThreadLimit);
    // A share's folders are listed by the helpers: workers beyond them would
    // only wait for one.
    if (OnShare && TSmbHelperPool::Instance().Available())
        FPool->SetThreadLimit(std::min(FPool->ThreadLimit(), TSmbHelperPool::Instance().Limit()));
    FPool->SetPriority(Settings.Priority);
}

void TRoot::QueueJob(TFolderData* folder, bool isRescan, int compressionAction, std::string path, int parentFd,
                     std::shared_ptr<TKeptFiles> kept)
{
    auto job = std::make_shared<TScanJob>(folder, compressionAction, isRescan, std::move(path), parentFd, std::move(kept));
    // Only rescans are tracked. Their callback holds a weak pointer to FAlive, so a job that ends
    // after the root is gone does nothing.
    if (isRescan) {
        FBranchUpdates.push_back(folder);
        job->SetOnFinished([alive = std::weak_ptr<TRoot*>(FAlive)](TBasicWorkItem& item) {
            const auto root = alive.lock();
            if (!root)
                return;
            const auto& ended = static_cast<const TScanJob&>(item);
            (*root)->BranchUpdateEnded(ended.Folder, ended.OldTotals, !ended.IsCancelled());
        });
    }
    FPool->AddWorkItem(std::move(job));
}

bool TRoot::Rescan()
{
    // Drops pending outputs and repeats the last settings from the root folder.
    PostProcessing.reset();
    const TScanSettings settings = Settings;
    return Scan(settings);
}

void TRoot::UpdateBranch(TFolderData* folder, int compressionAction)
{
    KeptFiles.reset(); // no longer what the disk holds
    Roots.InsertNewNodes(); // children still on their way join before they go
    GetTopFiles().RemovePath(folder->GetFullPath()); // the job considers them again
    BringBackTakenOut(folder->GetFullPathBytes(), true);
    // Unlike DiscardChildren, this frees the children at once.
    for (TFolderData* node : Roots.TakeChildren(folder))
        delete node;
    EnsurePool();
    QueueJob(folder, true, compressionAction);
}

void TRoot::BranchUpdateEnded(TFolderData* folder, const TSizeData& oldMinusNew, bool applyDifference)
{
    // The same folder may have several updates queued; each end removes one entry.
    const auto it = std::find(FBranchUpdates.begin(), FBranchUpdates.end(), folder);
    if (it == FBranchUpdates.end())
        return; // the branch left the tree meanwhile
    FBranchUpdates.erase(it);
    // Its listings have cleared their scanning marks; the update times stay,
    // so that the branch counts as changed a moment ago.
    Roots.InsertNewNodes();
    folder->SetScanning(false);
    TFolderData* drifted = nullptr;
    // Parent totals are adjusted only for jobs that were not cancelled. A folder returned by
    // SubtractDelta is refreshed after the signal.
    if (applyDifference && folder->Parent)
        drifted = folder->Parent->SubtractDelta(oldMinusNew, false);
    emit Roots.BranchUpdated(this, folder);
    if (drifted)
        RescanDrifted(drifted);
}

void TRoot::BringBackTakenOut(const std::string& folderPath, bool branch)
{
    // With branch, every path starting with the folder path goes. Without it, only paths with no
    // further '/' go: for "/a/", "/a/b" goes but "/a/b/c" stays.
    std::erase_if(FTakenOut, [&folderPath, branch](const std::string& path) {
        return path.starts_with(folderPath) && (branch || path.find('/', folderPath.size()) == std::string::npos);
    });
}

void TRoot::RescanDrifted(TFolderData* drifted)
{
    // Not while a listing runs in or above the branch: its end settles it.
    drifted->Refresh(true, 0, true);
}

void TRoot::ForgetBranchUpdates(const TFolderData* top)
{
    // Drops every tracked update at top or below it by walking each folder's parent chain.
    // BranchUpdateEnded then ignores their ends.
    std::erase_if(FBranchUpdates, [top](const TFolderData* folder) {
        for (const TFolderData* node = folder; node; node = node->Parent)
            if (node == top)
                return true;
        return false;
    });
}

TFolderData* TRoot::FindFolder(const QString& path, bool create, bool filesItem)
{
    return FindFolder(ToLocalPath(path), create, filesItem);
}

TFolderData* TRoot::FindFolder(const std::string& path, bool create, bool filesItem)
{
    // rest is the part of the path below the root. The root itself, with or without its final '/',
    // gives an empty rest; a path outside the root gives null.
    std::string_view rest;
    if (path.size() + 1 == PathBytes.size() && PathBytes.starts_with(path))
        rest = {}; // the root path without its final "/"
    else if (path.starts_with(PathBytes))
        rest = std::string_view(path).substr(PathBytes.size());
    else
        return nullptr;
    if (create)
        Roots.InsertNewNodes(); // nodes of ended listings are found, not made twice
    TFolderData* node = RootFolder.get();
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view name = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        // Empty and "." segments are skipped, so doubled slashes still resolve.
        if (name.empty() || name == ".")
            continue;
        if (name == "..")
            return nullptr; // names a folder outside the path's own line
        const auto& children = node->Children();
        const auto found = std::find_if(children.begin(), children.end(),
                                        [name](const TFolderData* child) { return child->IsFolder() && child->Name == name; });
        if (found != children.end()) {
            node = *found;
            continue;
        }
        // Nothing is created when create is false or under a folder that is still in a scan.
        if (!create || node->IsInScan())
            return nullptr;
        // Only a folder that is there gets a node: the refresh that follows
        // fills it.
        TFindRecord record;
        if (StatPath(node->GetFullPathBytes() + std::string(name), record) != 0 || !record.IsDirectory())
            return nullptr;
        auto added = std::make_unique<TFolderData>(node, false, std::string(name), this);
        added->Attributes = record.Attributes;
        added->CreationDate = record.CreationTime;
        added->SetDevice(record.Device);
        added->Inode = record.Inode;
        // The below-reparse-point mark is inherited from the parent.
        if ((node->Attributes & faReparsePoint) || node->IsBelowReparsePoint())
            added->MarkBelowReparsePoint();
        node = Roots.AppendChild(node, std::move(added));
    }
    if (!filesItem)
        return node;
    // The files item is found under the resolved folder and is made only on the same terms as
    // folders.
    const auto& children = node->Children();
    const auto files = std::find_if(children.begin(), children.end(), [](const TFolderData* child) { return child->IsFilesItem(); });
    if (files != children.end())
        return *files;
    if (!create || node->IsInScan())
        return nullptr;
    return Roots.AppendChild(node, std::make_unique<TFolderData>(node, true, std::string(), this));
}

void TRoot::SetAutomaticUpdates(bool on)
{
    // Compared roots never watch for changes.
    if (IsCompared)
        on = false;
    if (on == AutomaticUpdates)
        return;
    AutomaticUpdates = on;
    if (on)
        Roots.StartWatching(this);
    else
        Roots.StopWatching(this);
}

bool TRoot::WantsJobs() const
{
    // Without helper processes, requests to a share pass one at a time
    // through the program's one SMB connection: more threads would only wait
    // for each other.
    if (OnShare && !TSmbHelperPool::Instance().Available())
        return false;
    // More jobs are wanted while fewer are queued than the thread limit.
    return FPool->Queued() < FPool->ThreadLimit();
}

void TRoot::ClearScanningMarks(TFolderData* folder)
{
    if (!folder)
        folder = RootFolder.get();
    VisitBranch(folder, [](TFolderData* node) {
        node->SetFlag(TFolderData::fdScanning, false);
        node->UpdateTick = 0;
        node->TrimChildren();
        return true;
    });
}

void TRoot::ScanFinished()
{
    Roots.InsertNewNodes();
    // FFullScan is reset here, so a later all-done that follows only branch updates takes the
    // short path.
    if (!std::exchange(FFullScan, false)) {
        // Only branch updates ran: each has reported its own end.
        Roots.StartWaitingScans();
        return;
    }
    ClearScanningMarks();
    Title.clear();
    emit Roots.ScanEnded(this);
}

QString TRoot::GetTitle()
{
    if (!Title.isEmpty())
        return Title;
    // A root that is a whole drive is titled by its path; any other root by its display name. The
    // title is cached until it is cleared.
    if (!SamePath(DriveRoot, Path)) {
        Title = RootFolder->GetDisplayName();
        if (!VolumeLabel.isEmpty())
            Title += QStringLiteral(" on [") + VolumeLabel + QLatin1Char(']');
    } else {
        Title = QStringLiteral(" Drive: ") + ExcludeTrailingPathDelimiter(Path);
        if (!VolumeLabel.isEmpty())
            Title += QStringLiteral(" [") + VolumeLabel + QLatin1Char(']');
    }
    return Title;
}

QString TRoot::ReportCaption()
{
    QString caption = GetTitle();
    if (!UserFilter.isEmpty())
        caption += QStringLiteral(" - User: \"") + UserFilter + QStringLiteral("\" ");
    if (!ExtensionFilter.isEmpty())
        caption += QStringLiteral(" - Extension: ")
            + (ExtensionFilter == QLatin1String(".") ? QStringLiteral("(none)") : QLatin1Char('"') + ExtensionFilter + QLatin1Char('"'))
            + QLatin1Char(' ');
    const QStringList& include = IncludePatterns.Patterns();
    // The filter is shown unless the first include pattern is "*" or "*.*".
    if (!include.isEmpty() && include.front() != QLatin1String("*") && include.front() != QLatin1String("*.*"))
        caption += QStringLiteral("  Filter: ") + IncludePatterns.GetPatternsText();
    if (CreatedPastDaysOnly > 0)
        caption += QStringLiteral(" - [Created in the past %1 days]").arg(CreatedPastDaysOnly);
    // Values of a comparison are growth, not sizes: every title says so.
    if (IsCompared)
        caption += QStringLiteral(" - Comparison with \"%1\"").arg(ComparedPath);
    return caption;
}

QString TRoot::ClusterText() const
{
    const uint32_t cluster = Compressed ? BytesPerSector * SectorsPerCluster : BytesPerCluster;
    return QStringLiteral("%1 Bytes per Cluster (%2)").arg(cluster).arg(Filesystem);
}

int TRoot::GetProgressPercent()
{
    // Progress is settled top-level folders over the count taken at open: 3 of 12 gives 25.
    // SettledMax keeps progress from going backwards, and qMin caps it at 100.
    if (TopLevelFolders == 0)
        return 0;
    SettledMax = qMax(SettledMax, RootFolder->CountSettledChildren());
    return qMin(100, int(std::lround(SettledMax * 100.0 / TopLevelFolders)));
}

void TRoot::SetUserFilter(const QString& name)
{
    UserFilter = name;
    // Clearing Title makes GetTitle rebuild it on its next call.
    Title.clear();
}

void TRoot::SetExtensionFilter(const QString& extension)
{
    // "(none)" becomes "." and other values get a leading dot, so "txt" becomes ".txt". An empty
    // value stays empty and adds nothing to the caption.
    QString e = extension == QLatin1String("(none)") ? QStringLiteral(".") : extension;
    if (!e.isEmpty() && !e.startsWith(QLatin1Char('.')))
        e.prepend(QLatin1Char('.'));
    ExtensionFilter = e;
}

void TRoot::SetCompared(const QString& reportPath)
{
    // Comparison stops file-age collection and watching; SetAutomaticUpdates would force updates
    // off anyway once IsCompared is set.
    IsCompared = true;
    ComparedPath = reportPath;
    CollectFileAges = false;
    SetAutomaticUpdates(false);
}

} // namespace kelvane
