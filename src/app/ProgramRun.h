#pragma once
#include "CommandLine.h"

#include <QHash>
#include <QObject>
#include <functional>

namespace kelvane {

class TGlobalOptions;
class TRoots;
class TRoot;

// What the rest of the program does for the steps of a command line. A
// missing action means the feature is not part of this build: the step is
// reported and the run fails.
struct TRunActions {
    std::function<void(const QString&)> ChartForm;
    std::function<void()> ClearClipboard;
    std::function<void(const QString&)> SetClipboardText;
    // Saves the root's chart as a pie or as bars; returns an empty text or the error.
    std::function<QString(TRoot&, const QString&, bool bars)> SaveChart;
    // Prints the report of a root (only its first page with firstPageOnly)
    // on the printer of that name; returns an empty text or the error.
    std::function<QString(TRoot&, bool firstPageOnly, const QString& printerName)> PrintReport;
    // Asks the user for a folder to scan (/CONTEXT without one); empty when
    // cancelled.
    std::function<QString()> AskForFolder;
};

// One run of the program as its command line describes it: carries out the
// steps, keeps the exit status and decides when the program ends.
class TProgramRun : public QObject {
    Q_OBJECT
public:
    // With roots, paths are scanned there and each root's end of scan runs
    // the requested outputs and the quit decision.
    TProgramRun(TGlobalOptions& options, const QStringList& arguments, TRoots* roots = nullptr, QObject* parent = nullptr);

    const TCommandLineRun& Run() const { return FRun; }
    bool Unattended() const { return FRun.Unattended; }
    bool NoWindow() const { return FRun.NoWindow; }
    // Nothing is saved at exit after an unattended run.
    bool SavesSettings() const { return !FRun.Unattended && !FRun.NoWindow; }

    void Execute(const TRunActions& actions);
    // A root's scan has ended; rootFlags are its post-processing flags.
    void ScanEnded(uint16_t rootFlags);

    // Reports a failed root or output; the run goes on and ends with status 1.
    void Fail(const QString& message);
    int ExitStatus() const { return FExitStatus; }

signals:
    void QuitRequested();

private:
    void RaiseStatus(int status) { FExitStatus = std::max(FExitStatus, status); }
    bool Invoke(const TCommandStep& step);
    bool OpenReport(const QString& file);
    bool CompareNow(TRoot& root, const QString& file);
    bool ScanPath(const QString& path, const TPostProcessInformation* postProcessing, const QString& title);
    void RootScanEnded(TRoot* root);
    // The outputs of one record and of the records it holds for kinds asked
    // for again.
    void RunPostProcessing(TRoot& root, const TPostProcessInformation& p);
    // The report a step after /OPEN acts on; null when it could not be read.
    TRoot* OpenedReport(const TCommandStep& step) const;
    void Report(const QString& error);
    // The file lists of all roots, last root first, on the clipboard (and on
    // standard output without a window).
    void CopyFileLists();
    // The file name for one more output of the run: later roots writing to
    // the same name get "_2", "_3" ... before the extension.
    QString OutputName(const QString& name);
    // The printer of the options; a PDF file as printer is numbered like
    // any output file when several roots print.
    QString PrinterForOutput();
    void CheckQuit(bool afterScan, uint16_t rootFlags);
    // Windowless runs end with one line on the folders that could not be read.
    void NoteUnreadableFolders(const TRoot& root);
    void ReportUnreadableFolders();

    TGlobalOptions& FOptions;
    TRoots* FRoots;
    TCommandLineRun FRun;
    TRunActions FActions;
    int FExitStatus = 0;
    QHash<QString, int> FOutputNames;
    std::vector<TRoot*> FOpenedReports; // by /OPEN, null for one that failed
    int FUnreadableFolders = 0;
    QString FUnreadableExample;
    bool FQuitSent = false;
    uint16_t FEndedRootFlags = 0; // the outputs of every scan ended so far
};

} // namespace kelvane
