#pragma once
#include <QRgb>
#include <span>

class QImage;

namespace kelvane {

class TTreemapLayout;

// Draws a laid-out treemap into the image as cushions: every level of the
// tree adds a ridge to a surface lit from the upper left, so that nesting
// shows without frames or gaps. Items without children are painted in their
// colour (colours holds one per item); the layout's coordinates are the
// image's pixels. Works on any thread.
void DrawTreemapCushions(const TTreemapLayout& layout, std::span<const QRgb> colours, QImage& image);

} // namespace kelvane
