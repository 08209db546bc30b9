#include "PrintCanvas.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>

namespace kelvane {

TPrintCanvas::TPrintCanvas(QPagedPaintDevice& device, const TPrintMargins& margins)
    : FDevice(device)
    , FMargins(margins)
{
    const QSizeF paper = device.pageLayout().fullRect(QPageLayout::Millimeter).size();
    FPaperWidth = paper.width() * 10;
    FPaperHeight = paper.height() * 10;
    if (!FPainter.begin(&device))
        return;
    // One unit is 0.1 mm.
    FPainter.scale(device.logicalDpiX() / 254.0, device.logicalDpiY() / 254.0);
    FPainter.setRenderHint(QPainter::Antialiasing);
    FPainter.setPen(QPen(Qt::black, 2));
    SetFont(Sans, 34, false);
}

TPrintCanvas::~TPrintCanvas()
{
    if (FPainter.isActive())
        FPainter.end();
}

bool TPrintCanvas::NewPage()
{
    ++FPage;
    return FDevice.newPage();
}

void TPrintCanvas::SetFont(EFamily family, int height, bool bold)
{
    // The fonts printed reports were made for; fontconfig takes its metric
    // twins (Liberation, DejaVu) where they are missing.
    FFont = QFont(family == Sans ? QStringLiteral("Arial") : QStringLiteral("Times New Roman"));
    // Names are printed letter for letter: no ligatures, so "fi" in a path
    // stays two letters for whoever copies it out of the document.
    FFont.setStyleHint(family == Sans ? QFont::SansSerif : QFont::Serif, QFont::PreferNoShaping);
    SetHeight(height);
    SetBold(bold);
}

void TPrintCanvas::SetBold(bool bold)
{
    FFont.setBold(bold);
    FPainter.setFont(FFont);
}

void TPrintCanvas::SetHeight(int height)
{
    // A height is the font's cell height, its leading included; the em is
    // about 0.87 of it in both families.
    FFont.setPixelSize(qMax(1, qRound(height * 0.87)));
    FPainter.setFont(FFont);
}

double TPrintCanvas::TextWidth(const QString& text) const
{
    return QFontMetricsF(FFont).horizontalAdvance(text);
}

void TPrintCanvas::Text(double x, double y, const QString& text)
{
    FPainter.drawText(QPointF(x, y + QFontMetricsF(FFont).ascent()), text);
}

void TPrintCanvas::Text(double x, double y, double width, EAlign align, const QString& text)
{
    switch (align) {
    case Left:
        Text(x, y, text);
        break;
    case Right:
        Text(x + width - TextWidth(text), y, text);
        break;
    case Centre:
        Text(x + (width - TextWidth(text)) / 2, y, text);
        break;
    }
}

void TPrintCanvas::Centred(double y, const QString& text)
{
    Text(LeftX(), y, PrintableWidth(), Centre, text);
}

void TPrintCanvas::Line(double x1, double y1, double x2, double y2)
{
    FPainter.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

QString TPrintCanvas::FitText(const QString& text, double width) const
{
    if (TextWidth(text) <= width)
        return text;
    const QString tail = text.right(4);
    QString rest = text.left(text.size() - tail.size());
    const QString dots = QStringLiteral("...");
    // Halving first: a path of thousands of characters need not lose them
    // one by one.
    while (rest.size() > 2 && TextWidth(rest.left(rest.size() / 2) + dots + tail) > width)
        rest.truncate(rest.size() / 2);
    while (rest.size() > 2 && TextWidth(rest + dots + tail) > width)
        rest.chop(1);
    return rest + dots + tail;
}

} // namespace kelvane
