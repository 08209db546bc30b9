#pragma once
#include <QObject>
#include <QString>
#include <functional>

class QAbstractItemView;
class QMimeData;
class QModelIndex;
class QPoint;

namespace kelvane {

class TEntryVerbs;

// Files and folders dropped on an entry of a view go into the folder the
// entry stands for: moved, or copied while Ctrl is held. Dropped on no entry
// they go to the elsewhere handler (the window scans dropped folders); on an
// entry that is no folder, or on one of the dragged entries themselves, the
// drop is refused.
class TEntryDropTarget : public QObject {
    Q_OBJECT
public:
    // The folder (path without final "/") an entry stands for; empty: none.
    using TFolderAt = std::function<QString(const QModelIndex& index)>;
    using TElsewhere = std::function<void(const QMimeData* data)>;

    TEntryDropTarget(QAbstractItemView& view, TEntryVerbs& verbs, TFolderAt folderAt, TElsewhere elsewhere);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class EPlace { Nowhere, Refused, Folder };
    // Where a drop at the position would go; folder receives the target.
    EPlace PlaceAt(const QPoint& position, const QMimeData* data, QString* folder) const;

    QAbstractItemView& FView;
    TEntryVerbs& FVerbs;
    TFolderAt FFolderAt;
    TElsewhere FElsewhere;
};

} // namespace kelvane
