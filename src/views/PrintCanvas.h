#pragma once
#include <QFont>
#include <QPainter>
#include <QString>

class QPagedPaintDevice;

namespace kelvane {

// Page margins in 1/100 mm, as the window keeps them (800 each by default).
struct TPrintMargins {
    int Left = 800;
    int Top = 800;
    int Right = 800;
    int Bottom = 800;
};

// A printer's (or a PDF file's) pages drawn in units of 0.1 mm from the
// paper's top left corner, y growing downwards. Knows the printable width,
// the bottom limit of the text and the fonts of the printed documents.
class TPrintCanvas {
public:
    enum EFamily { Sans, Serif }; // Arial and Times New Roman
    enum EAlign { Left, Right, Centre };

    // The device must show the whole paper (a printer with full-page mode,
    // a PDF writer without margins).
    TPrintCanvas(QPagedPaintDevice& device, const TPrintMargins& margins);
    ~TPrintCanvas();
    TPrintCanvas(const TPrintCanvas&) = delete;
    TPrintCanvas& operator=(const TPrintCanvas&) = delete;

    bool IsActive() const { return FPainter.isActive(); }
    QPainter& Painter() { return FPainter; }
    // Paper size in 0.1 mm.
    double PaperWidth() const { return FPaperWidth; }
    double PaperHeight() const { return FPaperHeight; }
    int LeftX() const { return FMargins.Left / 10; }
    int FirstY() const { return FMargins.Top / 10; }
    int PrintableWidth() const { return int(FPaperWidth) - FMargins.Left / 10 - FMargins.Right / 10; }
    int BottomLimit() const { return int(FPaperHeight) - FMargins.Top / 10 - FMargins.Bottom / 10; }
    int Page() const { return FPage; }
    // Ends the page and starts the next; false when the device refused.
    bool NewPage();

    // Height in 0.1 mm (a font's cell height).
    void SetFont(EFamily family, int height, bool bold);
    void SetBold(bool bold);
    void SetHeight(int height);
    double TextWidth(const QString& text) const;
    // Text whose top is at y.
    void Text(double x, double y, const QString& text);
    // Text placed in a column: from x, ending at x + width, or centred on it.
    void Text(double x, double y, double width, EAlign align, const QString& text);
    // Centred in the printable width.
    void Centred(double y, const QString& text);
    void Line(double x1, double y1, double x2, double y2);
    // The text cut in the middle to fit the width: its last four characters
    // stay after "...".
    QString FitText(const QString& text, double width) const;

private:
    QPagedPaintDevice& FDevice;
    TPrintMargins FMargins;
    QPainter FPainter;
    QFont FFont;
    double FPaperWidth = 0;
    double FPaperHeight = 0;
    int FPage = 1;
};

} // namespace kelvane
