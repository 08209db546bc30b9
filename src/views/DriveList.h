#pragma once
#include <QTreeView>

class QSocketNotifier;

namespace kelvane {

class TDriveListModel;
class TGlobalOptions;

// The drive list panel below the tree: the model's rows with a bar of the
// free share, a context menu to add paths, all shares of a server or to
// remove rows for good, and a double click that scans the row. It follows
// mounts and unmounts as the system reports them.
class TDriveList : public QTreeView {
    Q_OBJECT
public:
    TDriveList(TGlobalOptions& options, QWidget* parent = nullptr);
    TDriveListModel* Model() const { return FModel; }
    // First activation: exclusions of the first start, then the rows.
    void Activate(bool firstStart);

signals:
    void ScanRequested(const QString& path);
    // "Print Drive List": the rows as shown, titled with the program's name.
    void PrintRequested();

private:
    void ShowMenu(const QPoint& at);
    void AskForPath();
    void AskForServer();
    void RemoveSelected();
    void WatchMounts();

    TGlobalOptions& FOptions;
    TDriveListModel* FModel;
    QSocketNotifier* FMountWatch = nullptr;
};

} // namespace kelvane
