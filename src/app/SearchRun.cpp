/*
 * Runs a file search without the window, driven by the command line. The constructor interprets
 * the arguments. Execute reports command-line errors, builds the criteria with PrepareCriteria and
 * starts a TFileSearch. When Finished fires, SearchFinished collects the results and then deletes,
 * saves or moves files as asked. Every path ends in Quit, which emits QuitRequested from the event
 * loop. Fail raises FExitStatus to at least 1, and a refused command line or options file sets it
 * to 2.
 */
#include "SearchRun.h"

#include "GlobalOptions.h"
#include "SearchFormValues.h"
#include "SearchOptionsFile.h"
#include "lib/EventLog.h"
#include "lib/platform/FileSystem.h"
#include "lib/platform/Paths.h"
#include "search/FileSearch.h"
#include "search/GlobalSearchOptions.h"
#include "search/SearchResultsFile.h"

#include <QFileInfo>
#include <QLocale>
#include <QTimer>

namespace kelvane {

namespace {

bool IsFolder(const QString& path)
{
    return QFileInfo(path).isDir();
}

} // namespace

TSearchRun::TSearchRun(TGlobalOptions& options, const QStringList& arguments, QObject* parent)
    : QObject(parent)
    , FOptions(options)
    , FCommandLine(InterpretSearchCommandLine(arguments, [](const QString& p) {
        // A path counts as present if it exists or is a symbolic link, so a dangling link is
        // accepted too.
        const QFileInfo info(p);
        return info.exists() || info.isSymLink();
    }))
{
    // Windowless if either the command line or the options ask for it.
    FCommandLine.NoWindow = FCommandLine.NoWindow || options.NoWindow();
}

TSearchRun::~TSearchRun() = default;

void TSearchRun::Execute()
{
    // Nobody could start a search that waits for the user.
    if (FCommandLine.Mode == TSearchCommandLine::Wait)
        FCommandLine.Errors.append(QStringLiteral("/SEARCH waits for the user to start the search: without a window, use /SEARCH:Start"));
    if (!FCommandLine.Errors.isEmpty()) {
        for (const QString& error : FCommandLine.Errors)
            ShowMessage(EEventType::Error, QStringLiteral("Error: ") + error);
        FExitStatus = 2;
        Quit();
        return;
    }
    if (!PrepareCriteria()) {
        Quit();
        return;
    }
    FSearch = std::make_unique<TFileSearch>();
    connect(FSearch.get(), &TFileSearch::Finished, this, &TSearchRun::SearchFinished);
    TSearchSettings settings;
    settings.FollowReparsePoints = FOptions.FollowReparsePoints;
    settings.KeepLastAccessTime = FOptions.SearchOptions().KeepLastAccessTime;
    settings.Priority = FOptions.ThreadPriority;
    // A false return from Start is reported as having no path to search.
    if (!FSearch->Start(*FCriteria, settings)) {
        Fail(QStringLiteral("No path for searching was checked!"));
        Quit();
    }
}

bool TSearchRun::PrepareCriteria()
{
    TGlobalSearchOptions& global = FOptions.SearchOptions();
    TSearchFormValues values;
    // Refused stored values are only warnings, and the run goes on with the rest.
    for (const QString& refused : values.Load(FOptions))
        ShowMessage(EEventType::Warning, refused);
    if (FCommandLine.Filter)
        values.UseOnlyTempPatterns(FCommandLine.FilterPatterns);
    FCriteria = values.SearchOptions(global);
    // Options files are part of the command line: one that cannot be read
    // stops the run before any work.
    for (const QString& file : FCommandLine.OptionsFiles)
        if (const QString error = LoadSearchOptionsFromFile(*FCriteria, file); !error.isEmpty()) {
            ShowMessage(EEventType::Error, QStringLiteral("Error: ") + error);
            FExitStatus = 2;
            return false;
        }
    if (FCommandLine.Mode == TSearchCommandLine::Internet) {
        // Internet mode turns off the oldest, temporary and biggest searches. The duplicates
        // search keeps whatever state it had.
        FCriteria->InternetActive = true;
        FCriteria->OldestActive = FCriteria->TempActive = FCriteria->BiggestActive = false;
    }
    // Paths on the command line come first, then those of an options file,
    // then the folders checked when the search last closed.
    QStringList paths;
    // A command-line path that is not a folder is reported and skipped. If all of them fail, paths
    // stays empty and the check below ends the run.
    for (const QString& path : FCommandLine.Paths) {
        if (IsFolder(path))
            paths.append(path);
        else
            Fail(QStringLiteral("Path \"%1\": no such folder").arg(path));
    }
    if (FCommandLine.Paths.isEmpty()) {
        // Used only without command-line paths. Entries of one character or less are skipped, and
        // "/" is the fallback when nothing remains.
        for (const QString& path : FCriteria->ScanPaths.isEmpty() ? global.SearchDrives : FCriteria->ScanPaths)
            if (path.size() > 1 && IsFolder(path))
                paths.append(path);
        if (paths.isEmpty())
            paths.append(QStringLiteral("/"));
    }
    FCriteria->ScanPaths = paths;
    // Counted after the Internet override, so that mode always has at least one search type.
    if (FCriteria->EnabledSearchTypeCount() == 0) {
        Fail(QStringLiteral("No search type selected!"));
        return false;
    }
    if (paths.isEmpty()) {
        Fail(QStringLiteral("No path for searching was checked!"));
        return false;
    }
    // FAutoCheck is passed to the result lists in SearchFinished. With a move target, the found
    // files are therefore checked and get moved.
    FAutoCheck = FCommandLine.Mode == TSearchCommandLine::Start || !FCommandLine.MoveTarget.isEmpty();
    FDisplay.Format.Unit = global.SizeUnit;
    // A negative decimals setting in the search options means the application-wide value is used.
    FDisplay.Format.Decimals = global.Decimals < 0 ? FOptions.Decimals : global.Decimals;
    FDisplay.UseCompressedFileSize = global.UseCompressedFileSize;
    FDisplay.Format.ShowDateAndTime = FOptions.ShowDateAndTime;
    FDisplay.TempPatterns = FCriteria->TempPatternList;
    return true;
}

void TSearchRun::SearchFinished()
{
    // The results are added, grouped and sorted before any deletion, saving or moving, so each of
    // these sees the full, ordered lists.
    FResults.Add(FSearch->TakeResults(), FAutoCheck);
    FResults.SetDuplicateGroups(FSearch->TakeDuplicateGroups(), FAutoCheck);
    FResults.SortForReport();
    if (FCommandLine.Mode == TSearchCommandLine::Internet)
        DeleteInternetFiles();
    if (!FCommandLine.ResultsFile.isEmpty())
        SaveResults();
    if (!FCommandLine.MoveTarget.isEmpty())
        MoveCheckedFiles();
    Quit();
}

void TSearchRun::DeleteInternetFiles()
{
    Report(QStringLiteral("Deleted browser cache files"), DeleteFiles(FResults.PageFiles(int(TSearchList::Internet))));
    // The page is cleared after deleting, so a later save does not list the deleted files.
    FResults.Page(int(TSearchList::Internet)).clear();
}

void TSearchRun::SaveResults()
{
    TVisiblePages visible{FCriteria->BiggestActive, FCriteria->OldestActive, FCriteria->TempActive, FCriteria->InternetActive,
                          FCriteria->DuplicatesActive};
    if (const QString error = SaveEachResultPage(FCommandLine.ResultsFile, FResults, true, visible, FDisplay); !error.isEmpty())
        Fail(error);
}

void TSearchRun::MoveCheckedFiles()
{
    const QString& target = FCommandLine.MoveTarget;
    const std::vector<TFoundFile> files = FResults.CheckedFiles();
    // A zip archive is used when the flag is set or the target ends in ".zip". Otherwise "Trash",
    // in any case, means the trash, and anything else is a folder that is created if needed.
    if (FCommandLine.MoveToZip || target.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) {
        Report(QStringLiteral("Moved into \"%1\"").arg(target), MoveToZip(files, target));
    } else if (target.compare(QLatin1String("Trash"), Qt::CaseInsensitive) == 0) {
        Report(QStringLiteral("Moved to the trash"), MoveToTrash(files));
    } else if (!ForceDirectories(target)) {
        Fail(QStringLiteral("Path \"%1\": Unable to create directory").arg(target));
    } else {
        Report(QStringLiteral("Moved to \"%1\"").arg(target), MoveToFolder(files, target));
    }
}

void TSearchRun::Report(const QString& done, const TFileOperationReport& report)
{
    for (const QString& failure : report.Failures)
        Fail(failure);
    ShowMessage(EEventType::Information, QStringLiteral("%1: %2 item(s), %3 bytes freed")
                                             .arg(done)
                                             .arg(report.Done)
                                             .arg(QLocale().toString(qlonglong(report.FreedBytes))));
}

void TSearchRun::Fail(const QString& message)
{
    ShowMessage(EEventType::Error, message);
    // Taking the maximum keeps an earlier status of 2 from being lowered to 1.
    FExitStatus = std::max(FExitStatus, 1);
}

void TSearchRun::Quit()
{
    // The signal is emitted from the event loop after the current call returns, not while Execute
    // or the Finished handler is still running.
    QTimer::singleShot(0, this, &TSearchRun::QuitRequested);
}

} // namespace kelvane
