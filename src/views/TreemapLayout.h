#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace kelvane {

// A rectangle of a treemap, in pixels (fractions allowed).
struct TTreemapRect {
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;

    double Right() const { return Left + Width; }
    double Bottom() const { return Top + Height; }
    double Area() const { return Width * Height; }
    // Half open: a point on the right or bottom edge belongs to the neighbour.
    bool Contains(double x, double y) const { return x >= Left && x < Right() && y >= Top && y < Bottom(); }
};

// Places items in a rectangle, each with an area proportional to its size,
// in rows (or columns) along the shorter free side that are closed as soon
// as another item would make their worst aspect ratio worse: the squarified
// layout. The largest items come first, top left. Sizes of zero or less get
// an empty rectangle. Returns one rectangle per size, in the order of sizes;
// together the rectangles of the positive sizes fill bounds exactly.
std::vector<TTreemapRect> Squarify(std::span<const double> sizes, const TTreemapRect& bounds);

// A nested treemap: the top item fills the bounds, every item's children are
// squarified inside it. The items are kept in one array, level by level, so
// that a parent always comes before its children and the children of an item
// are neighbours; nothing recurses, for trees thousands of levels deep.
class TTreemapLayout {
public:
    struct TChild {
        double Size = 0;
        int32_t Data = 0; // the caller's: what the item stands for
    };
    struct TItem {
        TTreemapRect Rect;
        double Size = 0;
        int32_t Data = 0;
        int32_t Parent = -1;
        int32_t FirstChild = 0;
        int32_t ChildCount = 0;
    };
    // Fills children with the children of an item; false abandons the layout.
    using TChildSource = std::function<bool(const TItem& item, std::vector<TChild>& children)>;

    // Lays out the tree below top in bounds. Only items at least minimumSide
    // wide and high are asked for their children: smaller ones stay whole.
    // An item whose children have no size at all stays whole too. Returns
    // false when the source abandoned the layout (the items are then partial).
    bool Build(const TChild& top, const TTreemapRect& bounds, double minimumSide, const TChildSource& children);

    const std::vector<TItem>& Items() const { return FItems; }
    bool IsEmpty() const { return FItems.empty(); }
    // The innermost item at the point; -1 outside the top item.
    int ItemAt(double x, double y) const;
    // Whether ancestor is the item or one of its ancestors.
    bool IsWithin(int item, int ancestor) const;

private:
    std::vector<TItem> FItems;
};

} // namespace kelvane
