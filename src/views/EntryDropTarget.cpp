/*
 * Turns a view's viewport into a drop target. The constructor installs this object as the
 * viewport's event filter, and eventFilter handles drag-enter, drag-move and drop events by asking
 * PlaceAt where the pointer is. PlaceAt maps the entry under the pointer to a folder through the
 * folderAt callback, and refuses folders that are among or below the dragged paths. A drop on a
 * folder goes to TEntryVerbs::Drop as a move, or as a copy while Ctrl is held; a drop on empty
 * space goes to the elsewhere callback.
 */
#include "EntryDropTarget.h"

#include "EntryVerbs.h"
#include "lib/platform/Paths.h"

#include <QAbstractItemView>
#include <QDropEvent>
#include <QMimeData>

namespace kelvane {

TEntryDropTarget::TEntryDropTarget(QAbstractItemView& view, TEntryVerbs& verbs, TFolderAt folderAt, TElsewhere elsewhere)
    : QObject(&view)
    , FView(view)
    , FVerbs(verbs)
    , FFolderAt(std::move(folderAt))
    , FElsewhere(std::move(elsewhere))
{
    // Drag events arrive at the viewport, not at the view itself, so drops are enabled and
    // filtered there; the view is this object's parent, so the filter lives exactly as long as the
    // view.
    view.viewport()->setAcceptDrops(true);
    view.viewport()->installEventFilter(this);
}

TEntryDropTarget::EPlace TEntryDropTarget::PlaceAt(const QPoint& position, const QMimeData* data, QString* folder) const
{
    const QModelIndex index = FView.indexAt(position);
    if (!index.isValid())
        return EPlace::Nowhere;
    *folder = FFolderAt(index);
    if (folder->isEmpty())
        return EPlace::Refused;
    // Never into one of the dragged entries, or below one.
    const QString inside = IncludeTrailingPathDelimiter(*folder);
    // Example: dragging /a/b and pointing at /a/b/c gives inside "/a/b/c/", which starts with
    // "/a/b/", so the drop is refused; /a/bc stays allowed because the added delimiter keeps
    // "/a/b/" from matching "/a/bc/".
    for (const QString& path : TEntryVerbs::PathsIn(data))
        if (SamePath(path, *folder) || inside.startsWith(IncludeTrailingPathDelimiter(path)))
            return EPlace::Refused;
    return EPlace::Folder;
}

bool TEntryDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);
    const QMimeData* data = drop->mimeData();
    if (!data || !data->hasUrls()) {
        drop->ignore();
        return true;
    }
    QString folder;
    const EPlace place = PlaceAt(drop->position().toPoint(), data, &folder);
    const bool move = !(drop->modifiers() & Qt::ControlModifier);
    if (type == QEvent::DragEnter) {
        drop->acceptProposedAction(); // the moves over the entries decide
        return true;
    }
    if (place == EPlace::Refused) {
        drop->ignore();
        return true;
    }
    if (type == QEvent::DragMove) {
        // Over empty space the cursor always shows copy; over a folder it shows move unless Ctrl
        // is held.
        drop->setDropAction(place == EPlace::Nowhere || !move ? Qt::CopyAction : Qt::MoveAction);
        drop->accept();
        return true;
    }
    if (place == EPlace::Nowhere) {
        FElsewhere(data);
    } else {
        FVerbs.Drop(data, folder, move);
    }
    // The files were moved here: the source must not delete anything.
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    return true;
}

} // namespace kelvane
