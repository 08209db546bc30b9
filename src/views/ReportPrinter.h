#pragma once
#include "PrintCanvas.h"
#include "reports/ExportOptions.h"
#include "reports/XMLReportWriter.h"
#include "scan/NodeTexts.h"

#include <QString>
#include <functional>
#include <vector>

class QGraphicsView;

namespace kelvane {

class TDetailsModel;
class TFolderData;
class TRoot;

// The printed documents of the main window: the report of a root (a
// tree-shaped table of its folders in the "Printed Report" columns, with
// the header lines and a footer on every page), a chart, and the contents
// of the details list.
class TReportPrinter {
public:
    TReportPrinter(TPrintCanvas& canvas, const TExportOptions& options, bool boldForPrinting);

    // Called when a page after the first begins (for "Printing Page n ...").
    std::function<void(int page)> PageStarted;

    // Returns false when the progress was cancelled (what was printed stays).
    bool PrintReport(TRoot& root, bool firstPageOnly, const TReportProgress& progress = {});
    // The chart shown by view, under the header lines of folder.
    void PrintChart(QGraphicsView& view, TFolderData& folder, bool withFolderLine, const QString& pageTitle);
    // The rows of the details list in list order.
    void PrintFolderContents(const TDetailsModel& list);

    // "This Folder:  Size: ... Wasted Space: ..." of a folder.
    QString SummaryLine(const TFolderData& folder) const;
    // The document title of a root's report.
    static QString ReportTitle(TRoot& root);

private:
    struct TColumn {
        int Type;
        QString Title;
        int Width; // 0.1 mm
        TPrintCanvas::EAlign Align;
    };
    void ReportHeader(TRoot& root);
    // Titles, then a rule; moves y below them.
    void ColumnHeader(double x);
    void Footer(const QString& title, bool centredPageNumber);
    // Past the bottom limit: footer, new page, column titles again. False
    // when only the first page was to be printed.
    bool BreakPage(const QString& footerTitle, bool firstPageOnly, int headerHeight, double headerX);
    void TreeLines(const std::vector<const TFolderData*>& ancestors, bool first, int indent);

    TPrintCanvas& FCanvas;
    const TExportOptions& FOptions;
    TNodeTexts FTexts;
    bool FBoldForPrinting;
    std::vector<TColumn> FColumns;
    double FY = 0;
};

} // namespace kelvane
