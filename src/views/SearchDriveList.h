#pragma once
#include <QListWidget>

namespace kelvane {

// The places a file search may search: the mounted file systems (pseudo file
// systems and the entries the user removed for good left out) and the
// folders and shares added by hand, each with a check box.
class TSearchDriveList : public QListWidget {
    Q_OBJECT
public:
    // removed: the paths the user removed permanently; kept up to date.
    TSearchDriveList(QStringList& removed, QWidget* parent = nullptr);

    // Lists the mount points not removed, unchecked.
    void AddMountPoints();
    // Adds the path (or finds it listed) and sets its check mark; a path the
    // user had removed comes back. Returns the entry.
    QListWidgetItem* AddPath(const QString& path, bool checked);
    // The placeholder of a share for the user to overwrite.
    void AddSharePlaceholder();
    void UncheckAll();
    QStringList CheckedPaths() const;
    // Removes the selected entries; local ones stay away on later runs.
    void RemoveSelectedPermanently();

private:
    QListWidgetItem* Find(const QString& path) const;

    QStringList& FRemoved;
};

} // namespace kelvane
