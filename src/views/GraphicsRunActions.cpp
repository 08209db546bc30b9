#include "GraphicsRunActions.h"

#include "ChartData.h"
#include "MainChart.h"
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
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return actions;
    actions.ClearClipboard = [] { QGuiApplication::clipboard()->clear(); };
    actions.SetClipboardText = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
    actions.SaveChart = [](TRoot& root, const QString& file, bool bars) { return SaveRootChart(root, file, !bars); };
    return actions;
}

QString SaveRootChart(TRoot& root, const QString& fileName, bool pie, QSize shown)
{
    const TGlobalOptions& options = GlobalOptions();
    TChartSettings settings = TChartSettings::FromOptions(options, pie);
    settings.ChartHeight = 100000; // an image shows every bar
    return SaveChartImage(BuildMainChart(*root.RootFolder, settings), fileName, shown, options.ChartShowGradient);
}

QString CopyBranchToClipboard(TFolderData& folder)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return QStringLiteral("Error while accessing clipboard: no clipboard");
    clipboard->setText(ExportTextToString(folder, GlobalOptions().ExportOptions()));
    return {};
}

} // namespace kelvane
