#pragma once
#include <QString>

class QTreeView;

namespace kelvane {

class TPrintCanvas;

// Prints any of the window's lists as it is shown: the title lines, the
// visible columns in display order at their screen widths, the rows in
// list order (expanded children included), the column header repeated on
// every page and a footer with the page number and the time printed.
class TListPrinter {
public:
    // headerLine: the title; carriage returns split it into lines, line
    // feeds are dropped. selectedOnly prints the selected rows only.
    static void Print(TPrintCanvas& canvas, const QTreeView& list, const QString& headerLine, bool selectedOnly);
};

} // namespace kelvane
