#pragma once
#include "ChartData.h"

#include <QPen>
#include <QSize>
#include <QString>
#include <functional>

class QChart;
class QBarSet;
class QPieSeries;
class QPieSlice;

namespace kelvane {

// The main chart drawn with Qt Charts: a pie, or stacked horizontal bars
// (size, and wasted space in orange), with the slice palette, the title and
// the background gradient. The caller owns the chart.
QChart* CreateMainChart(const TMainChartData& data, bool gradient);

// Qt Charts draws titles, slice labels, axis categories and legend entries
// as rich text: names go through here so that they show literally.
QString ChartText(const QString& plain);

// Slices and bars are outlined with a thin darker line, so that a white one
// stays visible on the white background. The outline follows the colour
// when it changes.
QPen ChartOutline(const QColor& fill);
void OutlineSlice(QPieSlice* slice);
void OutlineBars(QBarSet* set);

// Shows the labels of the pie's slices that fit beside it, the largest
// slices first: a label that would cover one already shown is hidden (the
// legend still names its slice), and one that reaches out of the plot area
// (of the given size) is cut short, or hidden when little of it would be
// left. The pie is made a little smaller where that leaves room for more
// whole labels. The main chart does this whenever its plot area changes.
void PlacePieLabels(QPieSeries* pie, const QSizeF& area);

// The item behind a double-clicked slice or bar: onItem gets its index in
// data.Items.
void ConnectChartItems(QChart* chart, const TMainChartData& data, std::function<void(int)> onItem);

// The image size of a saved chart: at least 800 × 800; bars get 22 pixels
// each (all of them: an image has no paging).
QSize ChartImageSize(const TMainChartData& data, QSize shown);

// Renders the chart into an image file without a display: ".bmp" (any case)
// a bitmap, ".png" a PNG, anything else a JPEG of quality 80. Returns an
// empty text or the error.
QString SaveChartImage(const TMainChartData& data, const QString& fileName, QSize shown, bool gradient);

} // namespace kelvane
