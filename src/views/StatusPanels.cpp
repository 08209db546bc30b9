/*
 * Owns four labels on a status bar, from left to right: free space, files, excluded, and a message
 * label that takes the remaining width. ShowFolder fills all four from the current folder and its
 * root. ShowSelection then overwrites the files and excluded labels with the count and the summed
 * size of the selected entries. Both the labels and this object are parented to the bar.
 */
#include "StatusPanels.h"

#include "app/GlobalOptions.h"
#include "scan/FolderData.h"
#include "scan/NodeTexts.h"
#include "scan/Root.h"

#include <QLabel>
#include <QStatusBar>

namespace kelvane {

TStatusPanels::TStatusPanels(QStatusBar& bar, const TGlobalOptions& options)
    : QObject(&bar)
    , FOptions(options)
    , FFreeSpace(new QLabel(&bar))
    , FFiles(new QLabel(&bar))
    , FExcluded(new QLabel(&bar))
    , FMessage(new QLabel(&bar))
{
    // Plain text keeps a path that contains markup characters from being rendered as rich text.
    FMessage->setTextFormat(Qt::PlainText); // shows paths
    FFreeSpace->setMinimumWidth(260);
    FFiles->setMinimumWidth(120);
    FExcluded->setMinimumWidth(120);
    bar.addWidget(FFreeSpace);
    bar.addWidget(FFiles);
    bar.addWidget(FExcluded);
    bar.addWidget(FMessage, 1);
}

void TStatusPanels::ShowFolder(const TFolderData* current)
{
    // A folder without a root is treated like no folder at all: every panel is cleared.
    TRoot* root = current ? current->Root : nullptr;
    if (!root) {
        FFreeSpace->clear();
        FFiles->clear();
        FExcluded->clear();
        FMessage->clear();
        return;
    }
    QString free = tr("Free Space") + QStringLiteral(": ");
    // A negative free size leaves only the caption, and a total of zero or less adds no "(of ...)"
    // part.
    if (root->FreeBytes >= 0)
        free += FormatSizeAndUnit(root->FreeBytes, FOptions.SizeUnit);
    if (root->TotalBytes > 0)
        free += QStringLiteral("  (of ") + FormatSizeAndUnit(root->TotalBytes, FOptions.SizeUnit) + QLatin1Char(')');
    FFreeSpace->setText(free);
    // The file count reuses the files column text of the display format, trimmed of padding, with
    // " Files" appended.
    FFiles->setText(TNodeTexts(FOptions.DisplayFormat()).ColumnText(*current, viewtypes::vt_files, false, false).trimmed() + QStringLiteral(" Files"));
    // The excluded count shows only while the current folder is scanning; otherwise the label is
    // emptied.
    FExcluded->setText(current->IsScanning() ? FormatNumber(root->ExcludedObjects.load(), 0) + QStringLiteral(" Excluded") : QString());
    FMessage->setText(root->IsScanning() ? tr("Scanning %1 ...").arg(root->Path) : root->GetTitle());
}

void TStatusPanels::ShowSelection(const TFolderData& current, const std::vector<const TFolderData*>& selected)
{
    // A folder object of its own sums the selected entries.
    TFolderData sum(nullptr, false, std::string(), current.Root);
    for (const TFolderData* entry : selected)
        sum.SizeData().Add(entry->SizeData());
    // View types below vt_size are raised to vt_size. With vt_percent, the sum is shown relative
    // to the current folder's own size.
    const int viewType = qMax(int(viewtypes::vt_size), int(FOptions.ViewType));
    if (viewType == viewtypes::vt_percent)
        FExcluded->setText(sum.SizeData().GetText(viewtypes::vt_percent, viewtypes::None, FOptions.Decimals, false, current.SizeData().Size));
    else
        FExcluded->setText(sum.SizeData().GetText(viewType, FOptions.SizeUnit, FOptions.Decimals, false));
    FFiles->setText(tr("%1 Objects").arg(selected.size()));
}

void TStatusPanels::ShowMessage(const QString& text)
{
    FMessage->setText(text);
}

} // namespace kelvane
