/*
 * Lays out printed reports on a TPrintCanvas: the folder-tree report, a chart page and the
 * contents of one folder. The constructor reads the print columns from the export options once.
 * Each report keeps its vertical position in FY and writes a header, the column titles and one row
 * per entry, calling BreakPage after every row. BreakPage writes the footer, starts a new page,
 * repeats the titles and notifies PageStarted. All sizes are in the canvas's 0.1 mm units.
 */
#include "ReportPrinter.h"

#include "DetailsModel.h"
#include "lib/ApplicationInfo.h"
#include "reports/ExportTable.h"
#include "scan/FolderData.h"
#include "scan/Root.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsView>
#include <QIcon>
#include <cmath>

namespace kelvane {

namespace {

using namespace viewtypes;

// In 0.1 mm: 2.5 mm between columns, 3.8 mm per row and 2.5 mm of indent per tree level.
constexpr int ColumnGap = 25;
constexpr int RowHeight = 38;
constexpr int LevelIndent = 25;

// Left alignment, and any value not listed, maps to TPrintCanvas::Left.
TPrintCanvas::EAlign PrintAlignment(TColumnLayout::TAlignment alignment)
{
    switch (alignment) {
    case TColumnLayout::alRight:
        return TPrintCanvas::Right;
    case TColumnLayout::alCenter:
        return TPrintCanvas::Centre;
    case TColumnLayout::alLeft:
        break;
    }
    return TPrintCanvas::Left;
}

} // namespace

TReportPrinter::TReportPrinter(TPrintCanvas& canvas, const TExportOptions& options, bool boldForPrinting)
    : FCanvas(canvas)
    , FOptions(options)
    , FTexts(options.Format)
    , FBoldForPrinting(boldForPrinting)
{
    const TExportTable table = TExportTable::ForMedium(options, emPrint, QStringLiteral("\t"), TCellSyntax::Tab);
    for (size_t i = 0; i < table.Columns.size(); ++i) {
        const TColumnLayout::TColumn& column = options.Columns.Column(table.Columns[i]);
        // A print width of zero or less in the layout still gives a column 1 unit wide.
        FColumns.push_back({table.Columns[i], table.Headers[i], qMax(1, column.Media[emPrint].Width), PrintAlignment(column.Alignment)});
    }
}

QString TReportPrinter::ReportTitle(TRoot& root)
{
    return ApplicationTitle() + QStringLiteral(" Report, (") + root.GetTitle() + QLatin1Char(')');
}

QString TReportPrinter::SummaryLine(const TFolderData& folder) const
{
    const TRoot& root = *folder.Root;
    const double allocatedKB = double(folder.SizeData().Allocated) / 1024.0;
    const double capacityKB = (double(root.TotalBytes) + 0.001) / 1024.0;
    // For 512 MiB allocated on an 8 GiB drive: 524288 KB / 8388608 KB * 100 = 6.25, rounded to 6.
    // A drive with no total shows 0.
    const long percent = root.TotalBytes > 0 ? std::lround(allocatedKB / capacityKB * 100.0) : 0;
    const QString gap = QStringLiteral("    ");
    return QStringLiteral("This Folder:  Size: ") + FTexts.ColumnText(folder, vt_size, false, false) + gap + QStringLiteral(" Allocated: ")
        + FTexts.ColumnText(folder, vt_alloc, false, false) + gap + QStringLiteral(" Percent of Drive: ") + QString::number(percent)
        + QStringLiteral(" %") + gap + QStringLiteral("    Objects: ") + FTexts.ColumnText(folder, vt_files, false, false).trimmed() + gap
        + QStringLiteral(" Wasted Space: ") + FTexts.ColumnText(folder, vt_wasted, false, false);
}

void TReportPrinter::ReportHeader(TRoot& root)
{
    TPrintCanvas& c = FCanvas;
    // FY returns to the top margin, and each line moves it down: 6 mm after the title and the
    // version lines, 10 mm before and after the drive lines.
    FY = c.FirstY();
    c.SetFont(TPrintCanvas::Sans, 58, true);
    c.Centred(FY, ApplicationTitle() + QStringLiteral(" Report, ") + DateStamp());
    c.SetHeight(24);
    c.Centred(FY += 60, QStringLiteral("V ") + ProgramVersion());
    c.SetHeight(36);
    c.Centred(FY += 60, root.ReportCaption());
    c.SetFont(TPrintCanvas::Sans, 34, false);
    c.Text(c.LeftX(), FY += 100, c.FitText(DriveLine(root, QStringLiteral("    "), FOptions.Format), c.PrintableWidth()));
    c.Text(c.LeftX(), FY += 60, c.FitText(SummaryLine(*root.RootFolder), c.PrintableWidth()));
    FY += 100;
}

void TReportPrinter::ColumnHeader(double x)
{
    for (const TColumn& column : FColumns) {
        FCanvas.Text(x, FY, column.Width, column.Align, FCanvas.FitText(column.Title, column.Width));
        x += column.Width + ColumnGap;
    }
    FY += 40;
    // After the loop, x is past the last column and its gap. The rule runs from 2 mm left of the
    // margin to that point.
    FCanvas.Line(FCanvas.LeftX() - 20, FY, x, FY);
}

void TReportPrinter::Footer(const QString& title, bool centredPageNumber)
{
    TPrintCanvas& c = FCanvas;
    const QString page = QStringLiteral("Page ") + QString::number(c.Page());
    // Footers sit 5 mm below the bottom limit of the text.
    const double y = c.BottomLimit() + 50;
    if (centredPageNumber) {
        // Only "Page " is measured, so that word is centred and the number follows it.
        c.Text(c.LeftX() + (c.PrintableWidth() - c.TextWidth(QStringLiteral("Page "))) / 2, y, page);
        return;
    }
    c.Text(c.PrintableWidth() - c.TextWidth(QStringLiteral("Page ")) - 100, y, page);
    // The title gets the printable width less the page text and 20 mm, and is cut in the middle if
    // it is longer.
    c.Text(c.LeftX(), y, c.FitText(title, c.PrintableWidth() - c.TextWidth(page) - 200));
}

bool TReportPrinter::BreakPage(const QString& footerTitle, bool firstPageOnly, int headerHeight, double headerX)
{
    // Returns true while the next row still starts within the limit, and also after a new page has
    // begun. It returns false only when the limit is passed and only the first page is wanted.
    if (FY <= FCanvas.BottomLimit())
        return true;
    if (firstPageOnly)
        return false;
    // The footer is written in the smaller sans font. The titles are then repeated in the header
    // font, and the font is left regular for the rows.
    FCanvas.SetFont(TPrintCanvas::Sans, 32, false);
    Footer(footerTitle, false);
    FCanvas.NewPage();
    FY = FCanvas.FirstY();
    FCanvas.SetFont(TPrintCanvas::Serif, headerHeight, true);
    ColumnHeader(headerX);
    FCanvas.SetBold(false);
    FY += 20;
    if (PageStarted)
        PageStarted(FCanvas.Page());
    return true;
}

void TReportPrinter::TreeLines(const std::vector<const TFolderData*>& ancestors, bool first, int indent)
{
    TPrintCanvas& c = FCanvas;
    // An elbow joins each row to its parent at the row's middle (FY + 19). Its vertical stroke
    // starts at the middle of the row above, or just above the row itself for a first child.
    const double x = c.LeftX() + indent - 12;
    c.Line(x, FY - (first ? 7 : 19), x, FY + 19);
    c.Line(x, FY + 19, c.LeftX() + indent - 1, FY + 19);
    // The lines of the levels above go on where their folder has a next
    // sibling; ancestors[n + 1] is the folder printed at level n.
    for (int level = indent / LevelIndent - 1; level >= 1; --level) {
        const TFolderData* ancestor = ancestors[size_t(level) + 1];
        const auto& siblings = ancestor->Parent->Children();
        if (ancestor != siblings.back()) {
            const double lx = c.LeftX() + level * LevelIndent - 12;
            c.Line(lx, FY - 19, lx, FY + 19);
        }
    }
}

bool TReportPrinter::PrintReport(TRoot& root, bool firstPageOnly, const TReportProgress& progress)
{
    TPrintCanvas& c = FCanvas;
    ReportHeader(root);
    c.SetFont(TPrintCanvas::Serif, 32, true);
    ColumnHeader(c.LeftX());
    c.SetBold(false);
    FY += 20;

    const QString title = root.GetTitle();
    // With a full branch, every folder's children are printed, not only those expanded on screen.
    const bool fullBranch = FOptions.Medium(emPrint).ExportFullBranch;
    TBranchProgress counter(*root.RootFolder, progress);
    // The folders whose children are being printed, root first: no
    // recursion, trees may be thousands of levels deep.
    struct TFrame {
        const TFolderData* Folder;
        size_t Next = 0;
    };
    // The root itself is not printed as a row; only its descendants are.
    std::vector<TFrame> frames{{root.RootFolder.get()}};
    // The folder each frame lists, and below it the row being printed.
    std::vector<const TFolderData*> ancestors{root.RootFolder.get()};
    bool completed = true;
    while (!frames.empty()) {
        TFrame& frame = frames.back();
        const auto& children = frame.Folder->Children();
        if (frame.Next >= children.size()) {
            frames.pop_back();
            ancestors.pop_back();
            continue;
        }
        // A first child's line reaches up to its parent's row instead of to a sibling's.
        const bool first = frame.Next == 0;
        const TFolderData& child = *children[frame.Next++];
        // Cancelling through the progress callback makes the result false. A child with an abort
        // requested also stops printing, but the report still counts as completed.
        if (counter.Cancelled() || child.IsAbortRequested()) {
            completed = !counter.Cancelled();
            break;
        }
        // Children of the root are at indent 0, their children at 25 (2.5 mm), and so on.
        const int indent = int(frames.size() - 1) * LevelIndent;
        // Drops the previous row and any branch just left, so ancestors holds one folder per frame
        // followed by this row.
        ancestors.resize(frames.size());
        ancestors.push_back(&child);
        // Set for every row, because BreakPage and the previous row may leave either weight.
        c.SetBold(FBoldForPrinting && FTexts.IsEmphasized(child));
        double x = c.LeftX();
        for (size_t i = 0; i < FColumns.size(); ++i) {
            const TColumn& column = FColumns[i];
            // The first column moves right with the level and loses that width.
            const double width = i == 0 ? column.Width - indent : column.Width;
            const double left = i == 0 ? x + indent : x;
            QString text = FTexts.ColumnText(child, column.Type, false, false);
            if (column.Type == vt_Name || column.Type == vt_fullpath)
                text += child.ErrorMark();
            c.Text(left, FY, width, column.Align, c.FitText(text, qMax(0.0, width)));
            // Every column moves x by its full width, so the later columns stay aligned whatever
            // the indent.
            x += column.Width + ColumnGap;
        }
        if (indent > 0)
            TreeLines(ancestors, first, indent);
        FY += RowHeight;
        if (!BreakPage(title, firstPageOnly, 32, c.LeftX()))
            break;
        // An opened folder counts as one now, and its children count as they are printed. A closed
        // folder counts itself and every folder below it at once. Files items add nothing.
        if (child.IsExpanded() || fullBranch) {
            counter.Advance(1);
            if (!child.Children().empty())
                frames.push_back({&child});
        } else if (!child.IsFilesItem()) {
            counter.Advance(child.SizeData().Folders + 1);
        }
    }
    // The last page gets its footer here, because BreakPage writes one only when it starts a new
    // page.
    c.SetFont(TPrintCanvas::Sans, 32, false);
    Footer(title, false);
    return completed;
}

void TReportPrinter::PrintChart(QGraphicsView& view, TFolderData& folder, bool withFolderLine, const QString& pageTitle)
{
    TPrintCanvas& c = FCanvas;
    TRoot& root = *folder.Root;
    // The chart page uses fixed offsets from the top margin and leaves FY alone.
    const double y = c.FirstY();
    c.SetFont(TPrintCanvas::Sans, 58, true);
    c.Centred(y, ApplicationTitle() + QStringLiteral(" - ") + (pageTitle.isEmpty() ? QStringLiteral("Chart") : pageTitle)
                     + QStringLiteral("   ") + DateStamp());
    c.SetHeight(24);
    c.Centred(y + 60, QStringLiteral("V ") + ProgramVersion());
    c.SetHeight(50);
    // A subfolder is named by its full path; the root by the report caption.
    c.Centred(y + 120, c.FitText(folder.Parent ? folder.GetFullPath() : root.ReportCaption(), c.PrintableWidth()));
    c.SetFont(TPrintCanvas::Sans, 34, false);
    c.Text(c.LeftX(), y + 220, c.FitText(DriveLine(root, QStringLiteral("    "), FOptions.Format), c.PrintableWidth()));
    if (withFolderLine)
        c.Text(c.LeftX(), y + 280, c.FitText(SummaryLine(folder), c.PrintableWidth()));

    // The chart without its title and background, as drawn on paper.
    auto* chartView = qobject_cast<QChartView*>(&view);
    QChart* chart = chartView ? chartView->chart() : nullptr;
    const QString chartTitle = chart ? chart->title() : QString();
    // The title and background are removed only while the chart is rendered, then put back below.
    const bool background = chart && chart->isBackgroundVisible();
    if (chart) {
        chart->setTitle(QString());
        chart->setBackgroundVisible(false);
    }
    // On A4 portrait (2100 x 2970), the area is 105, 594, 1890 x 2079.
    const QRectF target(c.PaperWidth() / 20, c.PaperHeight() / 5, c.PaperWidth() * 18 / 20, c.PaperHeight() * 7 / 10);
    QRectF source = view.viewport()->rect();
    // Keep the chart's proportions inside the rectangle.
    const double scale = std::min(target.width() / source.width(), target.height() / source.height());
    const QRectF fitted(target.topLeft(), source.size() * scale);
    // The spare width is split on both sides, and the chart keeps the top of the area.
    view.render(&c.Painter(), fitted.translated((target.width() - fitted.width()) / 2, 0), source.toRect());
    if (chart) {
        chart->setTitle(chartTitle);
        chart->setBackgroundVisible(background);
    }
    c.SetFont(TPrintCanvas::Sans, 34, false);
    Footer(QString(), true);
}

void TReportPrinter::PrintFolderContents(const TDetailsModel& list)
{
    TPrintCanvas& c = FCanvas;
    const TFolderData* folder = list.Folder();
    // With no folder shown in the list, nothing is printed, not even a footer.
    if (!folder)
        return;
    TRoot& root = *folder->Root;
    FY = c.FirstY();
    c.SetFont(TPrintCanvas::Sans, 58, true);
    c.Centred(FY, ApplicationTitle() + QStringLiteral(" - Folder Contents   ") + DateStamp());
    c.SetHeight(24);
    c.Centred(FY += 60, QStringLiteral("V ") + ProgramVersion());
    c.SetHeight(50);
    c.Centred(FY += 60, c.FitText(folder->GetFullPath() + QStringLiteral(" on [") + root.DriveRoot + QLatin1Char(']'), c.PrintableWidth()));
    c.SetFont(TPrintCanvas::Sans, 34, false);
    c.Text(c.LeftX(), FY += 100, c.FitText(SummaryLine(*folder), c.PrintableWidth()));
    FY += 100;
    // The cells start 4 mm right of the margin, leaving room for the 3 mm icon.
    const double cellsX = c.LeftX() + 40;
    c.SetFont(TPrintCanvas::Serif, 34, true);
    ColumnHeader(cellsX);
    c.SetBold(false);
    FY += 20;
    for (int row = 0; row < list.rowCount(); ++row) {
        const TFolderData& entry = *list.EntryAt(row);
        const QIcon icon = list.index(row, 0).data(Qt::DecorationRole).value<QIcon>();
        if (!icon.isNull())
            icon.paint(&c.Painter(), QRect(c.LeftX(), int(FY), 30, 30));
        double x = cellsX;
        for (size_t i = 0; i < FColumns.size(); ++i) {
            const TColumn& column = FColumns[i];
            // Only the first column of a folder's row is bold.
            c.SetBold(i == 0 && entry.IsFolder());
            c.Text(x, FY, column.Width, column.Align, c.FitText(FTexts.ColumnText(entry, column.Type, false, false), column.Width));
            x += column.Width + ColumnGap;
        }
        c.SetBold(false);
        FY += RowHeight;
        // firstPageOnly is false here, so BreakPage always returns true and every row is printed.
        BreakPage(folder->GetFullPath(), false, 34, cellsX);
    }
    c.SetFont(TPrintCanvas::Sans, 32, false);
    Footer(folder->GetFullPath(), false);
}

} // namespace kelvane
