/*
 * Prints a tree view's rows through a print canvas, in units of 0.1 mm. TListPage takes the view's
 * visible columns at construction, and Print then calls Title, ColumnHeader, one Row per row
 * shown, and a closing Footer. FY carries the vertical position between these calls, and Row
 * starts a new page, closing the old one with a footer and heading the new one with the column
 * header, when FY nears the bottom limit.
 */
#include "ListPrinter.h"

#include "PrintCanvas.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QTreeView>
#include <vector>

namespace kelvane {
namespace {

// The title uses 1.5 times this in integer steps: 34 * 3 / 2 = 51.
constexpr int FontHeight = 34;
constexpr int ColumnGap = 40;
constexpr double ScreenToPrint = 2.4; // screen pixels to 0.1 mm

struct TPrintColumn {
    int Logical;
    double Width;
    TPrintCanvas::EAlign Align;
};

class TListPage {
public:
    TListPage(TPrintCanvas& canvas, const QTreeView& list) : FCanvas(canvas), FList(list)
    {
        const QHeaderView& header = *list.header();
        for (int visual = 0; visual < header.count(); ++visual) {
            const int logical = header.logicalIndex(visual);
            // Hidden sections and those 5 screen pixels wide or less are left out.
            if (header.isSectionHidden(logical) || header.sectionSize(logical) <= 5)
                continue;
            const int align = list.model()->headerData(logical, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
            // Right alignment wins over centring; anything else prints left-aligned.
            const TPrintCanvas::EAlign placed = (align & Qt::AlignRight) ? TPrintCanvas::Right
                                                : (align & Qt::AlignHCenter) ? TPrintCanvas::Centre
                                                                             : TPrintCanvas::Left;
            // A 100 px section becomes qRound(240.0) = 240 units wide.
            FColumns.push_back({logical, double(qRound(header.sectionSize(logical) * ScreenToPrint)), placed});
        }
    }

    void Title(const QString& headerLine)
    {
        FCanvas.SetFont(TPrintCanvas::Sans, FontHeight * 3 / 2, true);
        // 51 + 51 / 8 = 51 + 6 = 57 units per title line.
        const double lineHeight = FontHeight * 3 / 2 + FontHeight * 3 / 2 / 8;
        FY = FCanvas.FirstY() + 100;
        QString text = headerLine;
        // For example, "A\r\nB" loses its line feed and splits into the lines "A" and "B".
        text.remove(QLatin1Char('\n'));
        for (const QString& part : text.split(QLatin1Char('\r'))) {
            FCanvas.Text(FCanvas.LeftX() + (FCanvas.PrintableWidth() - FCanvas.TextWidth(part)) / 2, FY, part);
            FY += lineHeight;
        }
    }

    void ColumnHeader()
    {
        FCanvas.SetFont(TPrintCanvas::Sans, FontHeight, true);
        double x = FCanvas.LeftX() + 200;
        for (const TPrintColumn& column : FColumns) {
            const QString caption = FList.model()->headerData(column.Logical, Qt::Horizontal).toString();
            // Left captions print unclipped; all others, centred ones included, are fitted and
            // right-aligned in their width.
            if (column.Align == TPrintCanvas::Left)
                FCanvas.Text(x, FY, caption);
            else
                FCanvas.Text(x, FY, column.Width, TPrintCanvas::Right, FCanvas.FitText(caption, column.Width));
            x += column.Width + ColumnGap;
        }
        FY += LineHeight();
        // The rule starts 40 units left of the first column and ends where the last column's gap
        // ends.
        FCanvas.Line(FCanvas.LeftX() + 160, FY, x, FY);
        FY += 10;
        FCanvas.SetBold(false);
    }

    void Row(const QModelIndex& row)
    {
        // A row starting within 180 units of the bottom limit goes to a new page.
        if (FY > FCanvas.BottomLimit() - 180) {
            Footer();
            FCanvas.NewPage();
            FY = FCanvas.FirstY() + 100;
            ColumnHeader();
        }
        double x = FCanvas.LeftX() + 200;
        for (const TPrintColumn& column : FColumns) {
            const QString text = row.siblingAtColumn(column.Logical).data().toString();
            FCanvas.Text(x, FY, column.Width, column.Align, FCanvas.FitText(text, column.Width));
            x += column.Width + ColumnGap;
        }
        FY += LineHeight();
    }

    void Footer()
    {
        FCanvas.SetFont(TPrintCanvas::Sans, FontHeight, false);
        const double y = FCanvas.BottomLimit() + 100;
        FCanvas.Text(FCanvas.LeftX() + 200, y, QStringLiteral("Page ") + QString::number(FCanvas.Page()));
        const QString when = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
        // The time is right-aligned 400 units inside the paper's right edge, the page number at
        // the left.
        FCanvas.Text(FCanvas.PaperWidth() - 400 - FCanvas.TextWidth(when), y, when);
    }

private:
    // 34 + 34 / 8 = 34 + 4 = 38 units per row.
    static double LineHeight() { return FontHeight + FontHeight / 8; }

    TPrintCanvas& FCanvas;
    const QTreeView& FList;
    std::vector<TPrintColumn> FColumns;
    double FY = 0;
};

} // namespace

void TListPrinter::Print(TPrintCanvas& canvas, const QTreeView& list, const QString& headerLine, bool selectedOnly)
{
    // Without a model, nothing is printed, not even the title.
    if (!list.model())
        return;
    TListPage page(canvas, list);
    page.Title(headerLine);
    page.ColumnHeader();
    const QItemSelectionModel* selection = list.selectionModel();
    // Rows as shown: children of expanded rows below their parents.
    for (QModelIndex row = list.model()->index(0, 0); row.isValid(); row = list.indexBelow(row)) {
        // A row counts as selected by its row number under its own parent; without a selection
        // model every row prints.
        if (selectedOnly && selection && !selection->isRowSelected(row.row(), row.parent()))
            continue;
        page.Row(row);
    }
    page.Footer();
}

} // namespace kelvane
