#include "TreemapCushions.h"

#include "TreemapLayout.h"

#include <QImage>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace kelvane {

namespace {

// The top level's ridge height, and the share of it each level below keeps:
// big folders show as broad cushions, their content as smaller bumps on them.
constexpr double TopHeight = 0.3;
constexpr double HeightPerLevel = 0.85;
// Ambient and direct light; the light comes from the upper left, high up.
constexpr float Ambient = 0.25f;
constexpr float Direct = 0.78f;
const float LightLength = std::sqrt(1.0f + 1.0f + 10.0f * 10.0f);
const float LightX = -1.0f / LightLength;
const float LightY = -1.0f / LightLength;
const float LightZ = 10.0f / LightLength;

// z = X2·x² + X1·x + Y2·y² + Y1·y: the sum of the ridges of an item and
// of every item above it.
struct TSurface {
    double X1 = 0;
    double X2 = 0;
    double Y1 = 0;
    double Y2 = 0;
};

// A parabola of the given height over [from, to], zero at both ends.
void AddRidge(double from, double to, double height, double& linear, double& square)
{
    const double width = to - from;
    if (width <= 0)
        return;
    linear += 4 * height * (to + from) / width;
    square -= 4 * height / width;
}

int Pixel(double coordinate, int limit)
{
    return std::clamp(int(std::lround(coordinate)), 0, limit);
}

void PaintCushion(const TTreemapRect& rect, const TSurface& surface, QRgb colour, QImage& image, std::vector<float>& slopesX)
{
    const int left = Pixel(rect.Left, image.width());
    const int right = Pixel(rect.Right(), image.width());
    const int top = Pixel(rect.Top, image.height());
    const int bottom = Pixel(rect.Bottom(), image.height());
    if (left >= right || top >= bottom)
        return;
    const float red = float(qRed(colour));
    const float green = float(qGreen(colour));
    const float blue = float(qBlue(colour));
    // The slope across x depends on the column only; the surface's terms
    // are large and nearly cancel, so they are taken in double first.
    slopesX.resize(size_t(right - left));
    for (int x = left; x < right; ++x)
        slopesX[size_t(x - left)] = float(-(2 * surface.X2 * (x + 0.5) + surface.X1));
    for (int y = top; y < bottom; ++y) {
        const auto slopeY = float(-(2 * surface.Y2 * (y + 0.5) + surface.Y1));
        const float towardsY = slopeY * LightY + LightZ;
        const float lengthY = slopeY * slopeY + 1.0f;
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y)) + left;
        for (int x = 0; x < right - left; ++x) {
            const float slopeX = slopesX[size_t(x)];
            const float facing = (slopeX * LightX + towardsY) / std::sqrt(slopeX * slopeX + lengthY);
            const float light = Ambient + Direct * std::max(0.0f, facing);
            line[x] = 0xFF000000u | (uint32_t(std::min(255.0f, red * light)) << 16) | (uint32_t(std::min(255.0f, green * light)) << 8)
                | uint32_t(std::min(255.0f, blue * light));
        }
    }
}

} // namespace

void DrawTreemapCushions(const TTreemapLayout& layout, std::span<const QRgb> colours, QImage& image)
{
    if (image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    image.fill(Qt::white);
    const auto& items = layout.Items();
    if (items.empty() || colours.size() < items.size())
        return;
    // Parents come before their children: one pass hands every item its
    // parent's surface and height.
    std::vector<TSurface> surfaces(items.size());
    std::vector<double> heights(items.size());
    std::vector<float> slopesX;
    for (size_t i = 0; i < items.size(); ++i) {
        const TTreemapLayout::TItem& item = items[i];
        const bool top = item.Parent < 0;
        TSurface surface = top ? TSurface{} : surfaces[size_t(item.Parent)];
        const double height = top ? TopHeight : heights[size_t(item.Parent)] * HeightPerLevel;
        AddRidge(item.Rect.Left, item.Rect.Right(), height, surface.X1, surface.X2);
        AddRidge(item.Rect.Top, item.Rect.Bottom(), height, surface.Y1, surface.Y2);
        surfaces[i] = surface;
        heights[i] = height;
        if (item.ChildCount == 0)
            PaintCushion(item.Rect, surface, colours[i], image, slopesX);
    }
}

} // namespace kelvane
