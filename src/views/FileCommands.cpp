/*
 * Runs the main window's commands that read or write a file: opening, saving and comparing XML
 * reports, exporting text and HTML, saving the details list, aggregate lists and the chart, and
 * copying a file list to the clipboard. Each command builds a TCommand and passes it to Run. Run
 * asks for a file name through FAskForFile, adds the chosen filter's extension when asked, calls
 * the operation with the shared progress dialog's callback, closes that dialog and shows any
 * returned error. Operations return an error text, empty on success.
 */
#include "FileCommands.h"

#include "ChartPage.h"
#include "DetailsModel.h"
#include "GraphicsRunActions.h"
#include "MainForm.h"
#include "ProgressDialog.h"
#include "StatusPanels.h"
#include "app/GlobalOptions.h"
#include "lib/EventLog.h"
#include "reports/AggregateList.h"
#include "reports/FileList.h"
#include "reports/HtmlExport.h"
#include "reports/ListText.h"
#include "reports/TextExport.h"
#include "reports/XMLReportComparer.h"
#include "reports/XMLReportReader.h"
#include "scan/Root.h"
#include "scan/TreeOrder.h"

#include <QChartView>
#include <QClipboard>
#include <QGuiApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTreeView>

namespace kelvane {

namespace {

QString AddFilterExtension(const QString& file, const QString& filter)
{
    // Captures the extension only from a "(*.ext)" group. Example: "CSV (*.csv)" gives ".csv", so
    // "list" becomes "list.csv" while "list.CSV" stays as it is; "Reports (*.xml *.ncdu)" gives no
    // match and the name is left alone.
    static const QRegularExpression single(QStringLiteral("\\(\\*(\\.[^ *;)]+)\\)"));
    const QString extension = single.match(filter).captured(1);
    if (extension.isEmpty() || file.endsWith(extension, Qt::CaseInsensitive))
        return file;
    return file + extension;
}

const QString ReportFilter = QStringLiteral("XML Reports (*.xml);;All files (*)");
const QString TextFilter = QStringLiteral("Text Files (*.txt);;CSV Files (*.csv);;All files (*)");

} // namespace

// The progress dialog has the form as its parent, and one instance serves every command.
TFileCommands::TFileCommands(TMainForm& form, TGlobalOptions& options)
    : QObject(&form)
    , FForm(form)
    , FOptions(options)
    , FProgress(new TProgressDialog(&form))
    , FAskForFile([&form](EDialog dialog, const QString& title, const QString& filter, QString* selectedFilter) {
        // The default uses Qt's standard dialogs; selectedFilter receives the filter the user
        // picked, which Run needs to add the extension.
        return dialog == EDialog::Open ? QFileDialog::getOpenFileName(&form, title, {}, filter, selectedFilter)
                                       : QFileDialog::getSaveFileName(&form, title, {}, filter, selectedFilter);
    })
{
}

bool TFileCommands::Run(const TCommand& command)
{
    QString selectedFilter;
    QString file = FAskForFile(command.Dialog, command.Title, command.Filter, &selectedFilter);
    // A cancelled dialog returns false so callers skip their follow-up work; true is returned even
    // when the operation itself failed.
    if (file.isEmpty())
        return false;
    if (command.AddsFilterExtension)
        file = AddFilterExtension(file, selectedFilter);
    const QString error = command.Operation(file, FProgress->Callback());
    // The progress dialog is closed after every operation, successful or not, before any error is
    // shown.
    FProgress->Close();
    if (!error.isEmpty())
        ShowMessage(EEventType::Error, error);
    return true;
}

void TFileCommands::OpenReport()
{
    TRoots* roots = FForm.Roots();
    if (!roots)
        return;
    // The lambda sets loaded by reference. It stays null when the dialog is cancelled, and
    // otherwise holds whatever LoadXMLReport returned.
    TRoot* loaded = nullptr;
    Run({EDialog::Open, tr("Open Kelvane XML Report or ncdu Export"), tr("Reports and ncdu exports (*.xml *.ncdu *.json *.zst *.gz);;All files (*)"), false, [&](const QString& file, const TReportProgress& progress) {
             QString error;
             loaded = LoadXMLReport(*roots, file, &error, progress);
             return error;
         }});
    if (!loaded)
        return;
    // The sort is given the larger of vt_size and the current view type.
    SortBranch(loaded->RootFolder.get(), FOptions.SortType, qMax(int(viewtypes::vt_size), int(FOptions.ViewType)));
    FForm.SetCurrentFolder(loaded->RootFolder.get());
    FForm.SyncExpansion();
}

void TFileCommands::SaveReport()
{
    TRoot* root = FForm.CurrentRoot();
    // A root that is still being scanned is not saved.
    if (!root || root->IsScanning())
        return;
    Run({EDialog::Save, tr("Save Kelvane Data"), QStringLiteral("XML Reports (*.xml)"), false,
         [root](const QString& file, const TReportProgress& progress) {
             const QString error = SaveXMLReport(*root, file, progress);
             return error.isEmpty() ? error : QStringLiteral("An error occurred while writing to the file: %1\r\nError: %2").arg(file, error);
         }});
}

void TFileCommands::CompareReport()
{
    TRoot* root = FForm.CurrentRoot();
    if (!root || root->IsScanning())
        return;
    if (Run({EDialog::Open, tr("Compare with XML Report"), ReportFilter, false, [root](const QString& file, const TReportProgress& progress) {
                 return CompareWithXMLReport(*root, file, {}, progress);
             }}))
        FForm.RepaintAll();
}

void TFileCommands::ExportText()
{
    TRoot* root = FForm.CurrentRoot();
    if (!root)
        return;
    Run({EDialog::Save, tr("Save Kelvane Data"), TextFilter, false, [this, root](const QString& file, const TReportProgress& progress) {
             return ExportTextFile(*root->RootFolder, file, FOptions.ExportOptions(), false, progress);
         }});
}

void TFileCommands::ExportHtml()
{
    TRoot* root = FForm.CurrentRoot();
    if (!root)
        return;
    TChartPage* chart = FForm.ChartPage();
    // The chart goes into the HTML only while the chart page is showing in the right pane.
    const bool withChart = FForm.RightPane()->currentWidget() == chart;
    Run({EDialog::Save, tr("Save Kelvane Data"), tr("Kelvane HTML Report (*.html *.htm);;All files (*)"), false,
         [this, root, chart, withChart](const QString& file, const TReportProgress& progress) {
             QString image;
             QString chartError;
             if (withChart) {
                 const QFileInfo page(file);
                 // The image sits next to the page under the same base name: /x/report.html gives
                 // /x/report.jpg.
                 image = page.dir().filePath(page.completeBaseName() + QStringLiteral(".jpg"));
                 chartError = SaveRootChart(*root, image, chart->IsPie(), chart->View()->size());
                 // A chart that failed to save is left out of the page, and its error is returned
                 // only when the page itself was written.
                 if (!chartError.isEmpty())
                     image.clear();
             }
             const QString error = ExportHTMLFile(*root->RootFolder, file, FOptions.ExportOptions(), image, progress);
             return error.isEmpty() ? chartError : error;
         }});
}

void TFileCommands::SaveDetailsList()
{
    // The operation captures model and view by reference; Run calls it before returning, so both
    // are still alive.
    const TDetailsModel& model = *FForm.DetailsModel();
    const QTreeView& view = *FForm.Details();
    if (model.rowCount() == 0)
        return;
    Run({EDialog::Save, tr("Save the list content to a file"), tr("Text (*.txt);;CSV (*.csv);;All files (*)"), true,
         [&](const QString& file, const TReportProgress&) {
             TListTable list;
             const QItemSelectionModel& selection = *view.selectionModel();
             // More than one selected entry: only those.
             const bool selectedOnly = selection.selectedRows().size() > 1;
             for (int column = 0; column < model.columnCount(); ++column)
                 list.Captions.append(model.headerData(column, Qt::Horizontal).toString());
             for (int row = 0; row < model.rowCount(); ++row) {
                 // With one row or none selected, every row is written.
                 if (selectedOnly && !selection.isRowSelected(row))
                     continue;
                 QStringList cells;
                 for (int column = 0; column < model.columnCount(); ++column)
                     cells.append(model.index(row, column).data().toString());
                 list.Rows.push_back(cells);
             }
             return SaveListToFile(list, file);
         }});
}

void TFileCommands::SaveAggregateList(bool extensions)
{
    const TFolderData* folder = FForm.CurrentFolder();
    if (!folder)
        return;
    Run({EDialog::Save, tr("Save Kelvane Data"), TextFilter, false, [this, folder, extensions](const QString& file, const TReportProgress&) {
             const TExportOptions options = FOptions.ExportOptions();
             // The list is either per extension or per owner, built from the current folder with
             // the current export options.
             return kelvane::SaveAggregateList(extensions ? ExtensionList(*folder, options) : OwnerList(*folder, options), file);
         }});
}

void TFileCommands::SaveChart()
{
    TRoot* root = FForm.CurrentRoot();
    if (!root)
        return;
    const TChartPage& chart = *FForm.ChartPage();
    Run({EDialog::Save, tr("Save Chart"), tr("Bitmap Files (*.bmp);;JPEG Files (*.jpg *.jpeg);;PNG Files (*.png);;All files (*)"), false,
         [root, &chart](const QString& file, const TReportProgress&) { return SaveRootChart(*root, file, chart.IsPie(), chart.View()->size()); }});
}

void TFileCommands::CopyFileList(const TFolderData& folder)
{
    const TRoot& root = *folder.Root;
    // The status text is shown before the possibly long build and cleared once the list is on the
    // clipboard.
    FForm.StatusPanels()->ShowMessage(tr("Copying file list for \"%1\" to the clipboard. This may take a while ...").arg(folder.GetFullPath()));
    const QString list = BuildFileList(folder, FOptions.ExportOptions(), root.ExtensionFilter, root.UserFilter, FProgress->Callback());
    FProgress->Close();
    QGuiApplication::clipboard()->setText(list);
    FForm.StatusPanels()->ShowMessage(QString());
}

} // namespace kelvane
