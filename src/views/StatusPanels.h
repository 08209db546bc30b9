#pragma once
#include <QObject>
#include <vector>

class QLabel;
class QStatusBar;

namespace kelvane {

class TFolderData;
class TGlobalOptions;

// The main window's status bar: the root's free space, the current folder's
// file count, the excluded entries of a running scan, and the scan state or
// a passing message. A selection of several details entries shows its count
// and sum instead of the file and excluded counts.
class TStatusPanels : public QObject {
    Q_OBJECT
public:
    TStatusPanels(QStatusBar& bar, const TGlobalOptions& options);

    // The panels for the current folder; null clears them.
    void ShowFolder(const TFolderData* current);
    void ShowSelection(const TFolderData& current, const std::vector<const TFolderData*>& selected);
    void ShowMessage(const QString& text);

private:
    const TGlobalOptions& FOptions;
    QLabel* FFreeSpace;
    QLabel* FFiles;
    QLabel* FExcluded;
    QLabel* FMessage;
};

} // namespace kelvane
