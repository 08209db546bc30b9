#pragma once
#include "DisplayFormat.h"

#include <QString>
#include <functional>

namespace kelvane {

class TFolderData;

// The texts that views and exports show for a node: column values, the long
// hint, and whether the node stands out in bold, all in one display format.
class TNodeTexts {
public:
    TNodeTexts() = default;
    explicit TNodeTexts(const TDisplayFormat& format)
        : FFormat(format)
    {
    }

    // With plain, numbers are bare byte counts; with padded, blanks in front
    // line numbers up in the tree and two blanks follow.
    QString ColumnText(const TFolderData& node, int viewType, bool plain, bool padded) const;
    // Every column of the node, one "caption: value" line each.
    QString Hint(const TFolderData& node) const;
    // Large folders: over the bold factor's share of the root, or over the
    // bold factor in MB.
    bool IsEmphasized(const TFolderData& node) const;

    const TDisplayFormat& Format() const { return FFormat; }

private:
    TDisplayFormat FFormat;
};

// How wide a text is in the main window's font; 100 without a window.
void SetTextWidthMeasure(std::function<int(const QString&)> measure);

} // namespace kelvane
