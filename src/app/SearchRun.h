#pragma once
#include "CommandLine.h"
#include "search/FileData.h"
#include "search/FileOperations.h"
#include "search/SearchResults.h"

#include <QObject>
#include <memory>

namespace kelvane {

class TFileSearch;
class TFileSearchOptions;
class TGlobalOptions;

// A file search as its command line asks for it, without a window: the
// criteria come from the search's settings (and options files), the search
// runs to its end, and then the browser caches are deleted, the results
// saved and the checked files moved, as asked; then the program ends.
class TSearchRun : public QObject {
    Q_OBJECT
public:
    TSearchRun(TGlobalOptions& options, const QStringList& arguments, QObject* parent = nullptr);
    ~TSearchRun() override;

    // Starts the search, or ends at once (QuitRequested) when the command
    // line or the criteria do not allow one.
    void Execute();
    // 0, 1 when a path, an output or a file failed, 2 for a command-line error.
    int ExitStatus() const { return FExitStatus; }
    const TSearchCommandLine& CommandLine() const { return FCommandLine; }
    const TSearchResults& Results() const { return FResults; }

signals:
    void QuitRequested();

private:
    // What the criteria and paths of this run are; false after an error.
    bool PrepareCriteria();
    void SearchFinished();
    void DeleteInternetFiles();
    void SaveResults();
    void MoveCheckedFiles();
    void Report(const QString& done, const TFileOperationReport& report);
    void Fail(const QString& message);
    void Quit();

    TGlobalOptions& FOptions;
    TSearchCommandLine FCommandLine;
    std::unique_ptr<TFileSearchOptions> FCriteria;
    std::unique_ptr<TFileSearch> FSearch;
    TSearchResults FResults;
    TSearchDisplay FDisplay;
    bool FAutoCheck = false;
    int FExitStatus = 0;
};

} // namespace kelvane
