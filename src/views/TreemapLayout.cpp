/*
 * Squarify turns a list of sizes into rectangles that tile the bounds, taking the largest first
 * and packing them row by row. TTreemapLayout::Build applies it level by level, appending each
 * item's children to one flat vector, so that an item's children form a contiguous range after it.
 * ItemAt walks down through those ranges to the innermost hit, and IsWithin walks the Parent links
 * up. Both queries read only FItems, so they answer for the last Build.
 */
#include "TreemapLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvane {

namespace {

// The worse of the aspect ratios of the row's largest and smallest item
// (areas), the row lying along side.
double WorstRatio(double rowArea, double largest, double smallest, double side)
{
    // The row's thickness is rowArea/side, and an item of area a is a·side/rowArea long, so the
    // largest item's ratio is side²·largest/rowArea² and the smallest's is the inverse form. For
    // example, side 2, row area 8, largest 6 and smallest 2 give max(0.375, 8) = 8.
    const double sideSquared = side * side;
    const double areaSquared = rowArea * rowArea;
    return std::max(sideSquared * largest / areaSquared, areaSquared / (sideSquared * smallest));
}

} // namespace

std::vector<TTreemapRect> Squarify(std::span<const double> sizes, const TTreemapRect& bounds)
{
    // Skipped sizes come back as these empty rectangles at the top-left corner.
    std::vector<TTreemapRect> rects(sizes.size(), TTreemapRect{bounds.Left, bounds.Top, 0, 0});
    std::vector<uint32_t> order;
    order.reserve(sizes.size());
    double total = 0;
    for (size_t i = 0; i < sizes.size(); ++i)
        if (sizes[i] > 0 && std::isfinite(sizes[i])) {
            // Only positive, finite sizes get a place, and only they count towards total.
            order.push_back(uint32_t(i));
            total += sizes[i];
        }
    // The !(… > 0) tests also reject NaN bounds, and a total that overflowed to infinity falls
    // back to all-empty rectangles.
    if (order.empty() || !(bounds.Width > 0) || !(bounds.Height > 0) || !std::isfinite(total))
        return rects;
    // Stable, so equal sizes keep their input order and the same input always gives the same
    // picture.
    std::stable_sort(order.begin(), order.end(), [&sizes](uint32_t a, uint32_t b) { return sizes[a] > sizes[b]; });
    // Converts sizes to pixel areas: sizes 3 and 1 in 4×2 bounds give a scale of 2 and areas 6 and
    // 2.
    const double scale = bounds.Area() / total;
    auto area = [&](size_t position) { return sizes[order[position]] * scale; };

    TTreemapRect free = bounds;
    for (size_t first = 0; first < order.size();) {
        const double side = std::min(free.Width, free.Height);
        double rowArea = area(first);
        const double largest = rowArea;
        double worst = WorstRatio(rowArea, largest, rowArea, side);
        size_t end = first + 1;
        for (; end < order.size(); ++end) {
            const double next = area(end);
            const double ratio = WorstRatio(rowArea + next, largest, next, side);
            // An item that leaves the worst ratio unchanged still joins the row.
            if (ratio > worst)
                break;
            rowArea += next;
            worst = ratio;
        }
        // The row lies along the shorter side; the last one takes what is
        // left, so that rounding never leaves a gap at the far edge.
        const bool column = free.Width >= free.Height;
        const bool last = end == order.size();
        const double length = column ? free.Height : free.Width;
        // Tracing 4×2 bounds with areas 6 and 2: the first row is 6 alone (ratio 1.5, then 8 with
        // the 2 added); it becomes a column 2 high and 6/2 = 3 thick at {0,0,3,2}. The last row
        // takes the remaining width 1, at {3,0,1,2}.
        const double thickness = last ? (column ? free.Width : free.Height) : rowArea / length;
        // Edges from the running share of the row: neighbours share them exactly.
        double done = 0;
        double edge = column ? free.Top : free.Left;
        for (size_t position = first; position < end; ++position) {
            done += area(position);
            // The last item's far edge is copied from free, not computed, so accumulated rounding
            // cannot shift it.
            const double next = position + 1 == end ? (column ? free.Bottom() : free.Right())
                                                    : (column ? free.Top : free.Left) + length * (done / rowArea);
            TTreemapRect& rect = rects[order[position]];
            rect = column ? TTreemapRect{free.Left, edge, thickness, next - edge} : TTreemapRect{edge, free.Top, next - edge, thickness};
            edge = next;
        }
        if (column) {
            const double right = free.Right();
            // After the last row, free shrinks to zero width; the loop then ends.
            free.Left = last ? right : free.Left + thickness;
            free.Width = right - free.Left;
        } else {
            const double bottom = free.Bottom();
            free.Top = last ? bottom : free.Top + thickness;
            free.Height = bottom - free.Top;
        }
        first = end;
    }
    return rects;
}

// Because children are appended behind the index being processed, one forward pass visits the tree
// level by level and never recurses.
bool TTreemapLayout::Build(const TChild& top, const TTreemapRect& bounds, double minimumSide, const TChildSource& source)
{
    FItems.clear();
    FItems.push_back(TItem{bounds, top.Size, top.Data, -1, 0, 0});
    std::vector<TChild> children;
    std::vector<double> sizes;
    for (size_t index = 0; index < FItems.size(); ++index) {
        const TItem item = FItems[index]; // a copy: the array grows below
        // Such items keep FirstChild 0 and ChildCount 0, which makes them leaves.
        if (!(item.Size > 0) || item.Rect.Width < minimumSide || item.Rect.Height < minimumSide)
            continue;
        children.clear();
        // Returning here leaves FItems with only the items placed so far.
        if (!source(item, children))
            return false;
        std::erase_if(children, [](const TChild& child) { return !(child.Size > 0); });
        // Keeps every index within int32_t; an item whose children would pass that limit stays
        // whole.
        if (children.empty() || FItems.size() + children.size() > size_t(std::numeric_limits<int32_t>::max()))
            continue;
        sizes.resize(children.size());
        std::transform(children.begin(), children.end(), sizes.begin(), [](const TChild& child) { return child.Size; });
        const std::vector<TTreemapRect> rects = Squarify(sizes, item.Rect);
        // The index the first child takes with the push_back calls below.
        FItems[index].FirstChild = int32_t(FItems.size());
        FItems[index].ChildCount = int32_t(children.size());
        for (size_t i = 0; i < children.size(); ++i)
            FItems.push_back(TItem{rects[i], children[i].Size, children[i].Data, int32_t(index), 0, 0});
    }
    return true;
}

// Sibling rectangles tile their parent, and Contains is half open, so at most one child can hold
// the point. Child indices are always larger than their parent's, so the walk ends at a leaf, or
// at the item none of whose children hold the point.
int TTreemapLayout::ItemAt(double x, double y) const
{
    if (FItems.empty() || !FItems.front().Rect.Contains(x, y))
        return -1;
    int current = 0;
    for (;;) {
        const TItem& item = FItems[size_t(current)];
        const auto first = FItems.begin() + item.FirstChild;
        const auto found = std::find_if(first, first + item.ChildCount, [x, y](const TItem& child) { return child.Rect.Contains(x, y); });
        if (found == first + item.ChildCount)
            return current;
        current = int(found - FItems.begin());
    }
}

bool TTreemapLayout::IsWithin(int item, int ancestor) const
{
    // Climbs until the top item's Parent of -1, so an item counts as within itself.
    for (; item >= 0; item = FItems[size_t(item)].Parent)
        if (item == ancestor)
            return true;
    return false;
}

} // namespace kelvane
