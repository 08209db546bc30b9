/*
 * Supplies the run's steps that need a GUI application: the clipboard actions, saving the main
 * chart as an image, and printing a root's report. GraphicsRunActions fills a TRunActions only
 * when the running application is a QGuiApplication; otherwise every action keeps its default.
 * SaveRootChart and PrintRootReport read the global options and return an empty string on success
 * or the error text.
 */
#include "GraphicsRunActions.h"

#include "ChartData.h"
#include "MainChart.h"
#include "PrintTarget.h"
#include "ReportPrinter.h"
#include "WindowValues.h"
#include "app/GlobalOptions.h"
#include "scan/Root.h"

#include "reports/TextExport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <memory>

namespace kelvane {

TRunActions GraphicsRunActions()
{
    TRunActions actions;
    // A plain QCoreApplication has no clipboard or painting, so the actions are returned unset.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return actions;
    actions.ClearClipboard = [] { QGuiApplication::clipboard()->clear(); };
    actions.SetClipboardText = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
    // The action's flag asks for bars, so it is inverted into SaveRootChart's pie argument.
    actions.SaveChart = [](TRoot& root, const QString& file, bool bars) { return SaveRootChart(root, file, !bars); };
    actions.PrintReport = PrintRootReport;
    return actions;
}

QString SaveRootChart(TRoot& root, const QString& fileName, bool pie, QSize shown)
{
    const TGlobalOptions& options = GlobalOptions();
    TChartSettings settings = TChartSettings::FromOptions(options, pie);
    settings.ChartHeight = 100000; // an image shows every bar
    return SaveChartImage(BuildMainChart(*root.RootFolder, settings), fileName, shown, options.ChartShowGradient);
}

QString PrintRootReport(TRoot& root, bool firstPageOnly, const QString& printerName)
{
    TGlobalOptions& options = GlobalOptions();
    TWindowValues values;
    values.Load(options.Settings());
    const TPrintMargins margins{values.MarginLeft, values.MarginTop, values.MarginRight, values.MarginBot};
    TPrintTarget target(printerName, options.PrintOrientation == TGlobalOptions::poLandscape, TReportPrinter::ReportTitle(root));
    // Every failure message names the root's path and then the reason.
    const auto failed = [&root](const QString& why) { return QStringLiteral("The report of \"%1\" was not printed: %2").arg(root.Path, why); };
    if (!target.Device())
        return failed(target.Error());
    {
        TPrintCanvas canvas(*target.Device(), margins);
        if (!canvas.IsActive())
            return failed(QStringLiteral("the printer refused the document"));
        const TExportOptions exportOptions = options.ExportOptions();
        TReportPrinter(canvas, exportOptions, options.BoldForPrinting).PrintReport(root, firstPageOnly);
    }
    // Finish can still fail after printing; its error is reported like the others.
    if (const QString error = target.Finish(); !error.isEmpty())
        return failed(error);
    return {};
}

QString CopyBranchToClipboard(TFolderData& folder)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard pointer is checked before use; when it is null, the error text is returned and
    // nothing is exported.
    if (!clipboard)
        return QStringLiteral("Error while accessing clipboard: no clipboard");
    clipboard->setText(ExportTextToString(folder, GlobalOptions().ExportOptions()));
    return {};
}

} // namespace kelvane
