#pragma once
#include "scan/ColumnLayout.h"
#include "scan/DisplayFormat.h"
#include "scan/MediaSettings.h"
#include "scan/ViewType.h"

#include <QString>
#include <array>

namespace kelvane {

// Per export medium: the whole branch or only what the tree shows open, and
// whether the header block is written.
struct TMediumOptions {
    bool ExportFullBranch = false;
    bool IncludeHeader = true;
};

// Everything an export reads of the program's options, handed to it as a
// value: exports run the same with or without a window.
struct TExportOptions {
    TDisplayFormat Format;
    TColumnLayout Columns;
    std::array<TMediumOptions, MediumCount> Media{};
    // Byte counts without unit or separators.
    bool UsePlainNumbers = false;
    // Linked from HTML pages when set.
    QString HTMLStyleSheet;
    // The order of extension and owner lists, as the tree's.
    TSortType SortType = viewtypes::stSize;

    const TMediumOptions& Medium(int medium) const { return Media[size_t(medium)]; }
};

} // namespace kelvane
