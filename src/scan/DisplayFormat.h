#pragma once
#include "ViewType.h"

namespace kelvane {

// How the texts of nodes are shown: the unit and decimals of sizes, whether
// dates carry the time, which folders are bold, and the blank width that
// lines numbers up in the tree. A small value the views and exports pass in.
struct TDisplayFormat {
    TUnitType Unit = viewtypes::Mega;
    int Decimals = 1;
    bool ShowDateAndTime = false;
    // The value that decides bold folders (and which folders open by size).
    int ViewType = viewtypes::vt_size;
    // Bold from this share of the root in percent, or from this many MB.
    int BoldFactor = 15;
    bool BoldInMegabytes = false;
    // The blank width of the main window's font, in pixels.
    int SpaceWidth = 4;
};

} // namespace kelvane
