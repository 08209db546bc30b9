#pragma once
#include <QString>
#include <map>
#include <vector>

namespace kelvane {

// One cell of a worksheet as a spreadsheet file keeps it: its value, the
// number format it is shown in and whether its font is bold.
struct TWorkbookCell {
    enum EKind { ckNumber, ckText, ckBoolean, ckFormula };
    int Row = 0;
    int Column = 0;
    EKind Kind = ckText;
    double Number = 0;   // numbers, booleans (0 or 1) and a formula's last result
    QString Text;        // texts; for a formula the formula without "="
    QString NumberFormat; // empty: "General"
    bool Bold = false;
};

// A worksheet: its name, its cells in row order and the widths of the
// columns that have one (in characters).
struct TWorksheet {
    QString Name;
    std::vector<TWorkbookCell> Cells;
    std::map<int, double> ColumnWidths;
};

} // namespace kelvane
