/*
 * Carries out the main window's output commands: spreadsheet export, mailing a report, printing,
 * page setup and a root's title. Each command takes the current root, folder or list from the form
 * and returns quietly when there is none. Defaults kept in the options are proposed and then
 * replaced by the user's choice: the export file, the printer and the orientation. Every print
 * goes through ChoosePrinter and then Print, which wraps a paint callback in a status message and
 * a wait cursor. Long work reports through the one shared progress dialog, which is closed after
 * each run, and margins are kept in the window values in hundredths of a millimetre.
 */
#include "OutputCommands.h"

#include "DetailsModel.h"
#include "FileManagerActions.h"
#include "MainForm.h"
#include "ProgressDialog.h"
#include "ListPrinter.h"
#include "ReportPrinter.h"
#include "StatusPanels.h"
#include "WindowValues.h"
#include "app/GlobalOptions.h"
#include "app/ReportMail.h"
#include "lib/ApplicationInfo.h"
#include "lib/EventLog.h"
#include "reports/SpreadsheetExport.h"
#include "scan/Root.h"
#include "scan/Roots.h"

#include <QApplication>
#include <QChartView>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QThread>
#include <memory>

namespace kelvane {

namespace {

// Longer bodies do not fit on a command line: the mail program gets the
// report as an attached file instead.
constexpr qsizetype LongestMailBody = 100000;

QString PlainCaption(QString caption)
{
    // Removes every '&' mnemonic marker from a tab caption, so "&Chart" prints as "Chart".
    return caption.remove(QLatin1Char('&'));
}

} // namespace

// The progress dialog is parented to the form, which deletes it; every command reuses this one
// dialog.
TOutputCommands::TOutputCommands(TMainForm& form, TGlobalOptions& options, TWindowValues& values)
    : QObject(&form)
    , FForm(form)
    , FOptions(options)
    , FValues(values)
    , FProgress(new TProgressDialog(&form))
{
}

TPrintMargins TOutputCommands::Margins() const
{
    return {FValues.MarginLeft, FValues.MarginTop, FValues.MarginRight, FValues.MarginBot};
}

void TOutputCommands::ExportExcel()
{
    TRoot* root = FForm.CurrentRoot();
    if (!root)
        return;
    // A stored file skips the save dialog entirely; a file chosen once is stored, so later exports
    // go there without asking.
    QString file = FOptions.DefaultExcelExportFileW;
    if (file.isEmpty()) {
        file = QFileDialog::getSaveFileName(&FForm, tr("Export to Excel"), {}, tr("Excel Workbook (*.xlsx);;All files (*)"));
        if (file.isEmpty())
            return;
        FOptions.DefaultExcelExportFileW = file;
    }
    const TSpreadsheetResult result = ExportSpreadsheet(*root->RootFolder, file, FOptions.ExportOptions(), FOptions.SizeUnit, FProgress->Callback());
    // The progress dialog is closed before any note or error is shown over it.
    FProgress->Close();
    for (const QString& note : result.Notes)
        ShowMessage(EEventType::Information, note);
    if (!result.Error.isEmpty()) {
        ShowMessage(EEventType::Error, result.Error);
        return;
    }
    // A failed export returns above, so only a written file is opened, and only when the form is
    // not restricted.
    if (!FForm.IsRestricted())
        OpenWithDesktop(result.FileName);
}

void TOutputCommands::SendByEmail()
{
    TRoot* root = FForm.CurrentRoot();
    if (!root)
        return;
    // A server of only blanks counts as none.
    if (FOptions.SmtpServer.trimmed().isEmpty()) {
        // No server of our own: the desktop's mail program composes the mail.
        const TMailMessage message = ReportMailMessage(*root, FOptions.ExportOptions());
        QStringList arguments{QStringLiteral("--utf8"), QStringLiteral("--subject"), message.Subject};
        // The limit counts UTF-16 units: a body of 100000 goes on the command line, one of 100001
        // goes into a file.
        if (message.Body.size() <= LongestMailBody) {
            arguments << QStringLiteral("--body") << message.Body;
        } else {
            // A fixed name in the temporary folder, so each long report overwrites the previous
            // one.
            const QString file = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath(ApplicationTitle() + QStringLiteral(" Report.txt"));
            QFile report(file);
            // write returns -1 on failure; a file that cannot be opened or written stops the
            // command with its error text.
            if (!report.open(QIODevice::WriteOnly) || report.write(message.Body.toUtf8()) < 0) {
                ShowMessage(EEventType::Error, QStringLiteral("An error occurred while writing to the file: %1\r\n%2").arg(file, report.errorString()));
                return;
            }
            arguments << QStringLiteral("--attach") << file;
        }
        // False only when xdg-email cannot be started; what the mail program does afterwards is
        // not seen here.
        if (!QProcess::startDetached(QStringLiteral("xdg-email"), arguments))
            ShowMessage(EEventType::Error, tr("The desktop's mail program could not be started (xdg-email). Set a mail server in the options "
                                              "to send reports directly."));
        return;
    }
    bool ok = false;
    const QString recipients = QInputDialog::getText(&FForm, tr("Send by Email"), tr("Send the report to (separate addresses with \",\" or \";\"):"),
                                                     QLineEdit::Normal, QString(), &ok);
    // Cancelling or entering only blanks sends nothing.
    if (!ok || recipients.trimmed().isEmpty())
        return;
    QString error;
    const std::optional<TPreparedMail> prepared = PrepareReportMail(*root, recipients, FOptions, &error);
    if (!prepared) {
        ShowMessage(EEventType::Error, error);
        return;
    }
    // The server may take its time: the window stays responsive meanwhile.
    FForm.StatusPanels()->ShowMessage(tr("Sending the report by e-mail ..."));
    // The mail is copied into shared ownership so the worker's lambda keeps it alive after this
    // method returns; result is shared by the worker, which writes it, and the finished handler,
    // which reads it afterwards.
    auto mail = std::make_shared<TPreparedMail>(*prepared);
    auto result = std::make_shared<QString>();
    QThread* sending = QThread::create([mail, result] { *result = mail->Send(); });
    // The handler runs in this object's thread: it frees the thread object, then either reports
    // success in the status bar or clears it and shows the error.
    connect(sending, &QThread::finished, this, [this, result, sending] {
        sending->deleteLater();
        FForm.StatusPanels()->ShowMessage(result->isEmpty() ? tr("The report was sent.") : QString());
        if (!result->isEmpty())
            ShowMessage(EEventType::Error, QStringLiteral("Sending the report by e-mail failed: ") + *result);
    });
    sending->start();
}

bool TOutputCommands::ChoosePrinter(QPrinter& printer)
{
    // Full-page mode makes coordinates span the whole sheet; the margins are applied from the
    // window values in Print.
    printer.setFullPage(true);
    printer.setPageOrientation(FOptions.PrintOrientation == TGlobalOptions::poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    const QString& stored = FOptions.PrinterName;
    // A stored "pdf:" entry means PDF output: "pdf:/tmp/r.pdf" gives the file "/tmp/r.pdf" after
    // mid(4) drops the four prefix characters. A printer name is proposed only if that printer
    // still exists; otherwise the dialog's default stays.
    if (stored.startsWith(QLatin1String("pdf:"), Qt::CaseInsensitive)) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(stored.mid(4));
    } else if (!stored.isEmpty() && !QPrinterInfo::printerInfo(stored).isNull()) {
        printer.setPrinterName(stored);
    }
    QPrintDialog dialog(&printer, &FForm);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Stored in the same "pdf:" form, so the next ChoosePrinter proposes this choice again.
    FOptions.PrinterName = printer.outputFormat() == QPrinter::PdfFormat ? QStringLiteral("pdf:") + printer.outputFileName() : printer.printerName();
    FOptions.PrintOrientation = printer.pageLayout().orientation() == QPageLayout::Landscape ? TGlobalOptions::poLandscape : TGlobalOptions::poPortrait;
    return true;
}

void TOutputCommands::Print(QPrinter& printer, const QString& documentTitle, const std::function<void(TPrintCanvas&)>& paint)
{
    printer.setDocName(documentTitle);
    TStatusPanels& status = *FForm.StatusPanels();
    status.ShowMessage(QStringLiteral("Printing Page 1 ..."));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    {
        TPrintCanvas canvas(printer, Margins());
        // When the canvas is not active the paint callback is skipped and only the error is shown.
        if (canvas.IsActive())
            paint(canvas);
        else
            ShowMessage(EEventType::Error, QStringLiteral("Error: the printer refused the document"));
    }
    QApplication::restoreOverrideCursor();
    status.ShowMessage(QString());
}

void TOutputCommands::PrintReport()
{
    TRoot* root = FForm.CurrentRoot();
    QPrinter printer(QPrinter::HighResolution);
    // The root is checked first, so without one no print dialog appears.
    if (!root || !ChoosePrinter(printer))
        return;
    // Print calls the lambda before it returns, so the captured root pointer is still current.
    Print(printer, TReportPrinter::ReportTitle(*root), [this, root](TPrintCanvas& canvas) {
        const TExportOptions options = FOptions.ExportOptions();
        TReportPrinter report(canvas, options, FOptions.BoldForPrinting);
        report.PageStarted = [this](int page) { FForm.StatusPanels()->ShowMessage(QStringLiteral("Printing Page %1 ...").arg(page)); };
        report.PrintReport(*root, false, FProgress->Callback());
        FProgress->Close();
    });
}

void TOutputCommands::PrintReportForAll()
{
    TRoots* roots = FForm.Roots();
    QPrinter printer(QPrinter::HighResolution);
    if (!roots || roots->Items().empty() || !ChoosePrinter(printer))
        return;
    // For PDF output the first root keeps the chosen file, and later ones get numbered names: with
    // "/tmp/r.pdf" and three roots, n goes 0, 1, 2, giving "r.pdf", "r_2.pdf" and "r_3.pdf". For a
    // printer, n is never counted.
    const QString pdf = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
    int n = 0;
    // Each root is a document of its own; into a PDF file each gets its own file.
    for (const auto& root : roots->Items()) {
        if (!pdf.isEmpty() && n++ > 0) {
            const QFileInfo info(pdf);
            printer.setOutputFileName(info.dir().filePath(info.completeBaseName() + QStringLiteral("_%1.").arg(n) + info.suffix()));
        }
        Print(printer, TReportPrinter::ReportTitle(*root), [this, &root](TPrintCanvas& canvas) {
            const TExportOptions options = FOptions.ExportOptions();
            TReportPrinter(canvas, options, FOptions.BoldForPrinting).PrintReport(*root, false, FProgress->Callback());
            FProgress->Close();
        });
        // Cancelling in the progress dialog stops the remaining roots after the current document.
        if (FProgress->Cancelled())
            break;
    }
}

void TOutputCommands::PrintChart()
{
    QWidget* page = FForm.RightPane()->currentWidget();
    auto* view = qobject_cast<QChartView*>(page);
    // The tab's page is either the chart view itself or a widget that contains one.
    if (!view && page)
        view = page->findChild<QChartView*>();
    TFolderData* folder = FForm.CurrentFolder();
    TRoot* root = FForm.CurrentRoot();
    QPrinter printer(QPrinter::HighResolution);
    if (!view || !folder || !root || !ChoosePrinter(printer))
        return;
    const QString title = PlainCaption(FForm.RightPane()->tabText(FForm.RightPane()->currentIndex()));
    // The last tab is treated as the history chart, which is printed for the root's folder rather
    // than the current folder.
    const bool history = page == FForm.RightPane()->widget(FForm.RightPane()->count() - 1);
    Print(printer, ApplicationTitle() + QStringLiteral(" - Chart"), [&](TPrintCanvas& canvas) {
        const TExportOptions options = FOptions.ExportOptions();
        TReportPrinter printerOfPage(canvas, options, FOptions.BoldForPrinting);
        printerOfPage.PrintChart(*view, history ? *root->RootFolder : *folder, true, title);
    });
}

void TOutputCommands::PrintFolderContents()
{
    const TDetailsModel& list = *FForm.DetailsModel();
    QPrinter printer(QPrinter::HighResolution);
    if (!list.Folder() || !ChoosePrinter(printer))
        return;
    Print(printer, ApplicationTitle() + QStringLiteral(" - Folder Contents"), [&](TPrintCanvas& canvas) {
        const TExportOptions options = FOptions.ExportOptions();
        TReportPrinter(canvas, options, FOptions.BoldForPrinting).PrintFolderContents(list);
    });
}

void TOutputCommands::PrintShownList()
{
    QString title;
    // ShownList fills the title as well; a null list means none is shown and nothing is printed.
    if (const QTreeView* list = FForm.ShownList(title))
        PrintList(*list, title, false);
}

void TOutputCommands::PrintList(const QTreeView& list, const QString& title, bool selectedOnly)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!ChoosePrinter(printer))
        return;
    Print(printer, ApplicationTitle(), [&](TPrintCanvas& canvas) { TListPrinter::Print(canvas, list, title, selectedOnly); });
}

void TOutputCommands::PageSetup()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    // Stored hundredths of a millimetre become millimetres: 1000 gives 10.0 mm.
    printer.setPageMargins(QMarginsF(FValues.MarginLeft / 100.0, FValues.MarginTop / 100.0, FValues.MarginRight / 100.0,
                                     FValues.MarginBot / 100.0),
                           QPageLayout::Millimeter);
    QPageSetupDialog dialog(&printer, &FForm);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QMarginsF margins = printer.pageLayout().margins(QPageLayout::Millimeter);
    // Converted back to hundredths: 10.5 mm is stored as 1050. A cancelled dialog above leaves the
    // stored margins untouched.
    FValues.MarginLeft = qRound(margins.left() * 100);
    FValues.MarginTop = qRound(margins.top() * 100);
    FValues.MarginRight = qRound(margins.right() * 100);
    FValues.MarginBot = qRound(margins.bottom() * 100);
}

void TOutputCommands::SetTitle()
{
    TRoot* root = FForm.CurrentRoot();
    if (!root)
        return;
    bool ok = false;
    const QString title = QInputDialog::getText(&FForm, QStringLiteral("Enter Title"), QStringLiteral("Please enter title for printing and exporting:"),
                                                QLineEdit::Normal, root->GetTitle(), &ok);
    // Cancelling keeps the old title; accepting an empty text stores an empty Title.
    if (!ok)
        return;
    root->Title = title;
    // Everything is redrawn so every place that shows the title picks up the new one.
    FForm.RepaintAll();
}

} // namespace kelvane
