/*
 * Carries out one program run as its command line describes it. The constructor interprets the
 * arguments, checking option names against the published properties of the options, and connects
 * the roots' scan signals. Execute then checks every option step before doing any step, runs the
 * steps in command-line order and asks whether to quit. Each root's end of scan sorts and expands
 * its tree, writes history, runs the requested outputs and asks again, so the end depends on both
 * the arguments and every scan. The exit status only rises: 1 for a failed root or output, 2 for a
 * bad command line.
 */
#include "ProgramRun.h"

#include "lib/EventLog.h"
#include "GlobalOptions.h"
#include "PublishedProperties.h"
#include "ReportMail.h"
#include "lib/ListSeparator.h"
#include "lib/TerminalText.h"
#include "reports/AggregateList.h"
#include "reports/FileList.h"
#include "reports/HtmlExport.h"
#include "reports/NcduExportWriter.h"
#include "reports/SpreadsheetExport.h"
#include "reports/TextExport.h"
#include "reports/XMLReportComparer.h"
#include "reports/XMLReportReader.h"
#include "reports/XMLReportWriter.h"
#include "scan/Roots.h"
#include "scan/ScanHistory.h"
#include "scan/TreeOrder.h"
#include "scan/TreeWalks.h"
#include "lib/platform/SmbSession.h"
#include "lib/platform/ErrorCodes.h"
#include "lib/platform/LocalPath.h"
#include "lib/platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>

namespace kelvane {

TProgramRun::TProgramRun(TGlobalOptions& options, const QStringList& arguments, TRoots* roots, QObject* parent)
    : QObject(parent)
    , FOptions(options)
    , FRoots(roots)
{
    // A path counts as existing when it is a symbolic link even if the link's target is gone,
    // since QFileInfo::exists follows links.
    TCommandLineContext context;
    context.PathExists = [](const QString& p) {
        const QFileInfo info(p);
        return info.exists() || info.isSymLink();
    };
    // Option names are looked up with FindProperty on the options object, so they match ignoring
    // case and may take the Owner\Name form; a name counts as boolean only when its property is a
    // plain bool.
    context.IsOption = [&options](const QString& name) { return FindProperty(&options, name).has_value(); };
    context.IsBooleanOption = [&options](const QString& name) {
        const auto target = FindProperty(&options, name);
        return target && PropertyKind(target->Property) == EPropertyKind::Bool;
    };
    FRun = InterpretCommandLine(arguments, context);
    // Options that ask for no window make the run windowless even without the switch, and this is
    // settled before the /CONTEXT check that depends on it.
    FRun.NoWindow = FRun.NoWindow || options.NoWindow();
    if (FRun.ContextFlag && FRun.NoWindow)
        FRun.Errors.append(QStringLiteral("/CONTEXT needs a folder: without a window there is nobody to ask for one"));
    if (FRoots) {
        // Failures of roots must be seen in windowless and unattended runs.
        FRoots->ForceRootErrors = FRun.NoWindow || FRun.Unattended;
        FRoots->ShowErrors = options.ShowErrors;
        FRoots->HistoryFilePath = options.HistoryFilePath();
        FRoots->Restricted = FRun.Restricted;
        // The variable is split on semicolons with empty entries dropped, so "a;;b" gives two
        // folders and an unset variable gives none.
        FRoots->AllowedFolders = qEnvironmentVariable("KELVANE").split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // The counting settings are read when an export asks for them, so option steps carried out
        // later in Execute are seen.
        FRoots->ExportCountingSettings = [&options] { return options.ScanSettings(); };
        connect(FRoots, &TRoots::ScanStarted, this, [this](TRoot* root) { FOptions.NoteRecentlyScanned(root->Path); });
        connect(FRoots, &TRoots::ScanEnded, this, &TProgramRun::RootScanEnded);
        // A failed root only raises the status here; no message is written by this connection.
        connect(FRoots, &TRoots::RootFailed, this, [this] { RaiseStatus(1); });
    }
}

bool TProgramRun::CompareNow(TRoot& root, const QString& file)
{
    // Questions take the safe default without a window: compare anyway.
    if (const QString error = CompareWithXMLReport(root, file); !error.isEmpty()) {
        // The comparison's error is prefixed with the report file's path; the result decides the
        // step's success in Invoke.
        Fail(QStringLiteral("Path \"%1\": %2").arg(file, error));
        return false;
    }
    return true;
}

bool TProgramRun::OpenReport(const QString& file)
{
    QString error;
    TRoot* root = LoadXMLReport(*FRoots, file, &error);
    // A report that cannot be read is still recorded, as null, so the n-th /OPEN stays at index n
    // for OpenedReport.
    FOpenedReports.push_back(root);
    if (!root) {
        Fail(QStringLiteral("Path \"%1\": %2").arg(file, error));
        return false;
    }
    // Only a report that loaded is sorted, and it is expanded only for a positive expand level.
    SortBranch(root->RootFolder.get(), FOptions.SortType, FOptions.ViewType);
    if (FRun.ExpandLevel > 0)
        root->RootFolder->ExpandNewTreeToLevel(FRun.ExpandLevel, FRun.ExpandThreshold, FOptions.ViewType);
    return true;
}

bool TProgramRun::ScanPath(const QString& path, const TPostProcessInformation* postProcessing, const QString& title)
{
    TSmbSession& smb = TSmbSession::Instance();
    // The credentials file is loaded into the shared session only when one is set and it is not
    // already the session's file; a load failure fails this path before any scan starts.
    if (!FOptions.SmbCredentialsFile.isEmpty() && FOptions.SmbCredentialsFile != smb.CredentialsFile()) {
        QString error;
        if (!smb.SetCredentialsFile(FOptions.SmbCredentialsFile, &error)) {
            Fail(error);
            return false;
        }
    }
    // Without any requested output the scan gets no post-processing record; the result is whether
    // the roots made anything for the path.
    if (!postProcessing || !postProcessing->AllFlags())
        return !FRoots->ScanPath(path, FOptions.ScanSettings(), nullptr, title).empty();
    // Outputs are named in the order of the command line, not in the order
    // the scans happen to end.
    TPostProcessInformation named = *postProcessing;
    // Every non-empty output file name, and the printer when printing is asked for, is numbered
    // now, while the steps run in command-line order; each record in More is numbered the same
    // way.
    auto name = [this](TPostProcessInformation& p) {
        for (QString* file : {&p.ExcelFile, &p.HtmlFile, &p.TextFile, &p.ChartFile, &p.XmlFile, &p.NcduFile, &p.ExtensionsFile, &p.UsersFile})
            if (!file->isEmpty())
                *file = OutputName(*file);
        if (p.Flags & TPostProcessInformation::ppPrint)
            p.PrinterName = PrinterForOutput();
    };
    name(named);
    for (TPostProcessInformation& again : named.More)
        name(again);
    return !FRoots->ScanPath(path, FOptions.ScanSettings(), &named, title).empty();
}

void TProgramRun::RootScanEnded(TRoot* root)
{
    // A stopped scan frees its kept files and returns before history and outputs.
    if (root->Aborted) {
        root->KeptFiles.reset();
        return; // a stopped scan exports nothing
    }
    NoteUnreadableFolders(*root);
    SortBranch(root->RootFolder.get(), FOptions.SortType, FOptions.ViewType);
    // Expansion is redone and full-branch export switched off when there is no window or nobody
    // watching, when more than one level is asked for, or when the top folder is closed. Media
    // from 1 on change in the options themselves, so later roots of the run export that way too;
    // medium 0 keeps its value.
    if (FRun.Unattended || FRun.NoWindow || FRun.ExpandLevel > 1 || !root->RootFolder->IsExpanded()) {
        // Exports never look below a closed folder: only a window shows
        // what its branch keeps open.
        if (FRun.NoWindow)
            root->RootFolder->ExpandNewTreeToLevel(FRun.ExpandLevel, FRun.ExpandThreshold, FOptions.ViewType);
        else
            root->RootFolder->ExpandToLevel(FRun.ExpandLevel, FRun.ExpandThreshold, FOptions.ViewType);
        for (int medium = 1; medium < MediumCount; ++medium)
            FOptions.Media(medium).ExportFullBranch = false;
    }
    // A failed history write is only a warning and leaves the exit status as it is.
    if (BelongsInHistory(*root))
        if (const QString error = AppendHistoryEntry(*root, FOptions.HistoryFilePath()); !error.isEmpty())
            ShowMessage(EEventType::Warning, error);
    // A root without a record has flags 0: nothing is written, and the quit decision sees only the
    // flags of earlier roots.
    const uint16_t flags = root->PostProcessing ? root->PostProcessing->AllFlags() : 0;
    if (flags)
        RunPostProcessing(*root, *root->PostProcessing);
    root->KeptFiles.reset(); // written: the memory goes back
    ScanEnded(flags);
}

QString TProgramRun::OutputName(const QString& name)
{
    // Names are counted per exact text: the first use keeps the name, the n-th gets _n before the
    // extension. The extension starts at the last dot only when that dot follows the last slash
    // with at least one character between; otherwise _n goes at the end. Second uses: "out/r.html"
    // becomes "out/r_2.html", "out/.cfg" becomes "out/.cfg_2", "a.d/r" becomes "a.d/r_2".
    const int n = ++FOutputNames[name];
    if (n == 1)
        return name;
    const int slash = int(name.lastIndexOf(QLatin1Char('/')));
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    const int split = dot > slash + 1 ? dot : int(name.size());
    return name.left(split) + QStringLiteral("_%1").arg(n) + name.mid(split);
}

QString TProgramRun::PrinterForOutput()
{
    const QString& printer = FOptions.PrinterName;
    // Any other printer, and a bare "pdf:" without a file, is returned as it is; otherwise the
    // prefix keeps its case and only the file part is numbered, so a second "PDF:x.pdf" becomes
    // "PDF:x_2.pdf".
    if (!printer.startsWith(QLatin1String("pdf:"), Qt::CaseInsensitive) || printer.size() == 4)
        return printer;
    return printer.left(4) + OutputName(printer.mid(4));
}

void TProgramRun::Report(const QString& error)
{
    // An empty text means the output succeeded.
    if (!error.isEmpty())
        Fail(error);
}

void TProgramRun::RunPostProcessing(TRoot& root, const TPostProcessInformation& p)
{
    // Outputs run in a fixed order whatever the command line's order: comparison, spreadsheet,
    // text, HTML, XML, ncdu, chart, extension and owner lists, print, mail, file list, then the
    // records in More. Each failure goes through Fail and the remaining outputs still run.
    TFolderData& top = *root.RootFolder;
    const TExportOptions options = FOptions.ExportOptions();
    // A requested output whose action is missing fails the run naming the root; when its flag is
    // not set this does nothing, so the else branches below may call it freely.
    auto skipped = [this, &root, &p](uint16_t flag, const char* what) {
        if (p.Flags & flag)
            Fail(QStringLiteral("%1 of \"%2\" was skipped: it is not available in this version").arg(QString::fromLatin1(what), root.Path));
    };
    if (p.Flags & TPostProcessInformation::ppCompare)
        CompareNow(root, p.CompareFile);
    if (p.Flags & TPostProcessInformation::ppExcel) {
        // Without its own file name the spreadsheet goes to the options' default file.
        const QString file = p.ExcelFile.isEmpty() ? FOptions.DefaultExcelExportFileW : p.ExcelFile;
        const TSpreadsheetResult written = ExportSpreadsheet(top, file, options, FOptions.SizeUnit);
        for (const QString& note : written.Notes)
            ShowMessage(EEventType::Warning, note);
        Report(written.Error);
    }
    if (p.Flags & TPostProcessInformation::ppText)
        Report(ExportTextFile(top, p.TextFile, options));
    if (p.Flags & TPostProcessInformation::ppHtml)
        Report(ExportHTMLFile(top, p.HtmlFile, options, p.ChartFile));
    if (p.Flags & TPostProcessInformation::ppXml) {
        const QString& file = p.XmlFile;
        if (const QString error = SaveXMLReport(root, file); !error.isEmpty())
            Fail(QStringLiteral("An error occurred while writing to the file: %1\r\nError: %2").arg(file, error));
    }
    if (p.Flags & TPostProcessInformation::ppNcdu) {
        const QString& file = p.NcduFile;
        if (const QString error = SaveNcduExport(root, file); !error.isEmpty())
            Fail(QStringLiteral("An error occurred while writing to the file: %1\r\nError: %2").arg(file, error));
    }
    if ((p.Flags & TPostProcessInformation::ppChart) && FActions.SaveChart)
        Report(FActions.SaveChart(root, p.ChartFile, p.BarChart));
    else
        skipped(TPostProcessInformation::ppChart, "The chart image");
    if (p.Flags & TPostProcessInformation::ppExtensionsList)
        Report(SaveAggregateList(ExtensionList(top, options), p.ExtensionsFile));
    if (p.Flags & TPostProcessInformation::ppUsersList)
        Report(SaveAggregateList(OwnerList(top, options), p.UsersFile));
    // A record without its own printer name gets the options' printer, numbered like an output
    // file.
    if ((p.Flags & TPostProcessInformation::ppPrint) && FActions.PrintReport)
        Report(FActions.PrintReport(root, p.PrintFirstLevelOnly, p.PrinterName.isEmpty() ? PrinterForOutput() : p.PrinterName));
    else
        skipped(TPostProcessInformation::ppPrint, "Printing");
    // Mail is sent only with a recipient; a mail request without one is passed over silently.
    // MailTo is converted from the local 8-bit encoding.
    if ((p.Flags & TPostProcessInformation::ppEmail) && !p.MailTo.isEmpty())
        Report(SendReportByMail(root, QString::fromLocal8Bit(p.MailTo), FOptions));
    // While any root is still scanning the file lists are not copied for this root, since
    // CopyFileLists covers every root.
    if ((p.Flags & TPostProcessInformation::ppFileList) && !(FRoots && FRoots->IsAnyScanning()))
        CopyFileLists();
    // Records for kinds asked for again run after the first record, against the same root.
    for (const TPostProcessInformation& again : p.More)
        RunPostProcessing(root, again);
}

TRoot* TProgramRun::OpenedReport(const TCommandStep& step) const
{
    // A negative or too large index, like a report that failed to load, gives null.
    return step.Report >= 0 && size_t(step.Report) < FOpenedReports.size() ? FOpenedReports[size_t(step.Report)] : nullptr;
}

void TProgramRun::CopyFileLists()
{
    // Without roots nothing is built and the clipboard is left alone.
    if (!FRoots)
        return;
    QString text;
    const TExportOptions options = FOptions.ExportOptions();
    const auto& roots = FRoots->Items();
    // Roots are walked from the last to the first, and their lists joined in that order.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
        TRoot& root = **it;
        text += BuildFileList(*root.RootFolder, options, root.ExtensionFilter, root.UserFilter);
    }
    if (FActions.SetClipboardText)
        FActions.SetClipboardText(text);
    // The clipboard of a windowless run ends with the process.
    if (FRun.NoWindow) {
        // Only windowless runs also write the lists to standard output, after converting them to
        // local path form.
        WriteText(stdout, QByteArray::fromStdString(ToLocalPath(text)));
    }
}

void TProgramRun::Execute(const TRunActions& actions)
{
    // The actions are kept for the scans that end after Execute returns.
    FActions = actions;
    // A command line with an error does nothing of what it asks.
    QStringList errors = FRun.Errors;
    // Every option step is checked with its value before any step runs, so one bad option stops
    // the whole command line.
    for (const TCommandStep& step : FRun.Steps)
        if (step.Kind == TCommandStep::SetOption)
            if (const QString error = FOptions.CheckOptionByName(step.Name, step.Value); !error.isEmpty())
                errors.append(error);
    if (!errors.isEmpty()) {
        for (const QString& error : errors)
            ShowMessage(EEventType::Error, QStringLiteral("Error: ") + error);
        RaiseStatus(2);
        FQuitSent = true;
        // The quit signal is queued rather than emitted, since the caller starts the event loop
        // only after Execute returns; FQuitSent keeps a later quit decision from sending it again.
        QTimer::singleShot(0, this, &TProgramRun::QuitRequested);
        return;
    }
    // Search-window and admin-flag runs carry out no steps; only the quit decision follows.
    if (FRun.SearchWindow || FRun.SetAdminFlag) {
        CheckQuit(false, 0);
        return;
    }
    if (!FRun.ListSeparator.isNull())
        SetListSeparator(FRun.ListSeparator);
    // A folder that cannot be created fails the run, but the steps still go on.
    for (const QString& folder : FRun.FoldersToCreate)
        if (!ForceDirectories(folder))
            Fail(QStringLiteral("Path \"%1\": Unable to create directory").arg(folder));

    // Steps run in command-line order, so an option step takes effect before the scan steps that
    // follow it.
    for (const TCommandStep& step : FRun.Steps) {
        switch (step.Kind) {
        case TCommandStep::SetOption:
            if (const QString error = FOptions.SetOptionByName(step.Name, step.Value); !error.isEmpty())
                Fail(QStringLiteral("Error: ") + error); // checked above: only what one option does to another
            break;
        case TCommandStep::SetIncludePatterns:
            FOptions.SetIncludePatternsForRun(step.Value);
            break;
        case TCommandStep::SetExcludePatterns:
            FOptions.SetExcludePatternsForRun(step.Value);
            break;
        // Every other kind goes to Invoke; a false result raises the status to 1 even where Invoke
        // wrote no message.
        default:
            if (!Invoke(step))
                RaiseStatus(1);
        }
    }
    // Without paths, the start-up paths (last entry first), without outputs.
    if (FRoots && FRun.NoPathsGiven && !FRun.ContextFlag
        && (FOptions.StartupBehaviour == TGlobalOptions::sbLastPaths || FOptions.StartupBehaviour == TGlobalOptions::sbSpecifiedPaths))
        for (auto it = FOptions.StartupPaths.crbegin(); it != FOptions.StartupPaths.crend(); ++it)
            ScanPath(*it, nullptr, QString());
    // /CONTEXT without a usable path: the user picks the folder.
    if (FRoots && FRun.ContextFlag && !FRun.NoWindow && !FRun.Unattended && FRoots->Items().empty() && FActions.AskForFolder)
        if (const QString folder = FActions.AskForFolder(); !folder.isEmpty())
            ScanPath(folder, nullptr, FRun.Title);
    // Without a watching user, error dialogs are switched off for the rest of the run; the value
    // held now, after the option steps, is remembered as a run-only value, and the roots get the
    // same setting.
    if (FRun.ShowErrorsOff || FRun.NoWindow || FRun.Unattended) {
        FOptions.RememberRunOnlyValue(QStringLiteral("ShowErrors"), FOptions.ShowErrors);
        FOptions.ShowErrors = false;
        if (FRoots)
            FRoots->ShowErrors = false;
    }
    // The quit decision after the arguments; scans that end later decide again through ScanEnded.
    CheckQuit(false, 0);
}

bool TProgramRun::Invoke(const TCommandStep& step)
{
    // A step whose feature needs roots fails with a message and returns false.
    auto missing = [this](const QString& what) {
        Fail(QStringLiteral("%1 is not available in this version").arg(what));
        return false;
    };
    switch (step.Kind) {
    case TCommandStep::ScanPath:
        return FRoots ? ScanPath(step.Path, &step.PostProcessing, step.Title) : missing(QStringLiteral("Scanning"));
    case TCommandStep::OpenReport:
        return FRoots ? OpenReport(step.Path) : missing(QStringLiteral("Opening reports"));
    case TCommandStep::CompareNow:
        // A report that could not be read was reported already.
        if (TRoot* report = OpenedReport(step))
            return CompareNow(*report, step.Path);
        return false;
    case TCommandStep::ExportNow:
        if (TRoot* report = OpenedReport(step)) {
            // RunPostProcessing returns nothing, so success is an unchanged exit status. With the
            // status already 1, a further failure leaves it at 1 and the step counts as done; the
            // final status is 1 either way.
            const int before = FExitStatus;
            RunPostProcessing(*report, step.PostProcessing);
            return FExitStatus == before;
        }
        return false;
    case TCommandStep::ChartForm:
        if (FActions.ChartForm)
            FActions.ChartForm(step.Value);
        // A missing chart-form or clipboard action is passed over silently and the step counts as
        // done.
        return true;
    case TCommandStep::ClearClipboard:
        if (FActions.ClearClipboard)
            FActions.ClearClipboard();
        return true;
    // Kinds handled in Execute, and any others, succeed here.
    default:
        return true;
    }
}

void TProgramRun::ScanEnded(uint16_t rootFlags)
{
    // Forwards to the quit decision as the end of a scan.
    CheckQuit(true, rootFlags);
}

void TProgramRun::CheckQuit(bool afterScan, uint16_t rootFlags)
{
    // Without roots nothing is scanning and nothing is present.
    const bool scanning = FRoots && FRoots->IsAnyScanning();
    const bool present = FRoots && !FRoots->Items().empty();
    // The outputs of every scan ended so far count, also of one that ended
    // while the arguments were still being worked through (while a server
    // is being asked, events go on) or while another root was scanning.
    FEndedRootFlags |= rootFlags;
    // The conditional binds looser than ||: after a scan only QuitAfterScan decides; after the
    // arguments either QuitAfterArguments does or, when some scan has already ended with outputs,
    // QuitAfterScan on all flags so far.
    const bool quit = afterScan ? QuitAfterScan(FRun, FEndedRootFlags, scanning)
                                : QuitAfterArguments(FRun, scanning, present)
            || (FEndedRootFlags != 0 && QuitAfterScan(FRun, FEndedRootFlags, scanning));
    if (quit && !FQuitSent) {
        FQuitSent = true;
        // Unreadable folders are reported once, just before the queued quit, so the line counts
        // every root ended so far.
        ReportUnreadableFolders();
        QTimer::singleShot(0, this, &TProgramRun::QuitRequested);
    }
}

void TProgramRun::NoteUnreadableFolders(const TRoot& root)
{
    const std::vector<const TFolderData*> unreadable = UnreadableFolders(*root.RootFolder);
    if (unreadable.empty())
        return;
    // The example is the first unreadable folder of the first root that had any; the count adds up
    // over all roots.
    if (FUnreadableExample.isEmpty()) {
        const TFolderData& first = *unreadable.front();
        FUnreadableExample = QStringLiteral("\"%1\": %2").arg(first.GetFullPath(), GetErrorText(first.Error));
    }
    FUnreadableFolders += int(unreadable.size());
}

void TProgramRun::ReportUnreadableFolders()
{
    // With a window and an attended run nothing is written; the folders were only counted.
    if (FUnreadableFolders == 0 || !(FRun.NoWindow || FRun.Unattended))
        return;
    const QString what = FUnreadableFolders == 1 ? QStringLiteral("1 folder could not be read")
                                                 : QStringLiteral("%1 folders could not be read").arg(FUnreadableFolders);
    ShowMessage(EEventType::Warning, QStringLiteral("%1, e.g. %2").arg(what, FUnreadableExample));
}

void TProgramRun::Fail(const QString& message)
{
    // Every failure is an error message plus status 1, which never lowers a status of 2.
    ShowMessage(EEventType::Error, message);
    RaiseStatus(1);
}

} // namespace kelvane
