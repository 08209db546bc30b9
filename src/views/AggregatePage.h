#pragma once
#include <QWidget>

class QChartView;
class QTreeView;

namespace kelvane {

class TAggregateListModel;
class TFolderData;
class TGlobalOptions;

// The "Extensions" or "Users" page: the branch's statistics by extension or
// by owner, a chart of the rows below the list, and a toolbar that limits
// the tree to the selected row's share or saves the list.
class TAggregatePage : public QWidget {
    Q_OBJECT
public:
    TAggregatePage(bool extensions, const TGlobalOptions& options, QWidget* parent);

    bool IsExtensions() const { return FExtensions; }
    TAggregateListModel* Model() const { return FModel; }
    QTreeView* List() const { return FList; }
    // Fills the list for the folder's branch (null empties it).
    void SetFolder(const TFolderData* folder);

signals:
    // The tree is to show this key's share only (empty: everything).
    void LimitChosen(const QString& key);
    void SaveListRequested();

private:
    void RebuildChart();

    const bool FExtensions;
    const TGlobalOptions& FOptions;
    QTreeView* FList;
    TAggregateListModel* FModel;
    QChartView* FChart;
};

} // namespace kelvane
