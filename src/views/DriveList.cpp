/*
 * A tree view over TDriveListModel that sorts and draws the free share as a bar through
 * TPercentBarDelegate. Its context menu calls the model to add a path, add a server's shares or
 * exclude rows. A double click emits ScanRequested with the row's path. WatchMounts keeps the
 * mount table open and reloads the model when the kernel signals a change, while the view is
 * enabled.
 */
#include "DriveList.h"

#include "DriveListModel.h"
#include "PercentBarDelegate.h"
#include "app/GlobalOptions.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QSocketNotifier>
#include <fcntl.h>
#include <unistd.h>

namespace kelvane {

TDriveList::TDriveList(TGlobalOptions& options, QWidget* parent)
    : QTreeView(parent)
    , FOptions(options)
    , FModel(new TDriveListModel(options, this))
{
    setObjectName(QStringLiteral("DriveList"));
    setModel(FModel);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(true);
    setItemDelegate(new TPercentBarDelegate(this));
    setToolTip(tr("Drive List. Right Click for more actions ..."));
    setContextMenuPolicy(Qt::CustomContextMenu);
    header()->setStretchLastSection(false);
    // The name column takes the spare width; Activate sizes the others to their contents.
    header()->setSectionResizeMode(TDriveListModel::cnName, QHeaderView::Stretch);
    connect(this, &QWidget::customContextMenuRequested, this, &TDriveList::ShowMenu);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        const QString path = FModel->PathAt(index.row());
        // PathAt gives an empty path for an invalid row, so nothing is requested then.
        if (!path.isEmpty())
            emit ScanRequested(path);
    });
    WatchMounts();
}

void TDriveList::Activate(bool firstStart)
{
    // The model itself does nothing here once any exclusion exists.
    if (firstStart)
        FModel->ExcludeSmallDrives();
    FModel->Reload();
    // From column 1, because column 0 stretches.
    for (int c = 1; c < TDriveListModel::ColumnCount; ++c)
        resizeColumnToContents(c);
}

void TDriveList::WatchMounts()
{
    // The kernel marks /proc/self/mountinfo with POLLPRI whenever a file
    // system is mounted or unmounted.
    const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    // The Exception notifier type waits for POLLPRI, the priority event the kernel raises on the
    // mount file.
    FMountWatch = new QSocketNotifier(fd, QSocketNotifier::Exception, this);
    connect(FMountWatch, &QSocketNotifier::activated, this, [this, fd] {
        char buffer[4096];
        ::lseek(fd, 0, SEEK_SET);
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
        // A change seen while disabled is not loaded; the next change or Activate's Reload brings
        // the rows up to date.
        if (isEnabled())
            FModel->Reload();
    });
    // The descriptor lives as long as the notifier, which the view owns, and is closed when it
    // goes.
    connect(FMountWatch, &QObject::destroyed, [fd] { ::close(fd); });
}

void TDriveList::ShowMenu(const QPoint& at)
{
    QMenu menu(this);
    menu.addAction(tr("&Add Drive or UNC Path ..."), this, &TDriveList::AskForPath);
    menu.addAction(tr("Add All &Shares of a Server ..."), this, &TDriveList::AskForServer);
    QAction* remove = menu.addAction(tr("&Remove from List Permanently"), this, &TDriveList::RemoveSelected);
    // Removal needs a selection.
    remove->setEnabled(selectionModel()->hasSelection());
    menu.addSeparator();
    menu.addAction(tr("&Print Drive List"), this, &TDriveList::PrintRequested);
    menu.exec(viewport()->mapToGlobal(at));
}

void TDriveList::AskForPath()
{
    bool ok = false;
    const QString path = QInputDialog::getText(this, tr("Add Drive or UNC Path"),
                                               tr("Folder or share (//server/share) to add to the list:"), QLineEdit::Normal,
                                               QString(), &ok);
    // Blank input is ignored; the model trims and normalises the rest.
    if (ok && !path.trimmed().isEmpty())
        FModel->AddPath(path);
}

void TDriveList::AskForServer()
{
    const QString preset = QStringLiteral("//Server");
    bool ok = false;
    const QString server = QInputDialog::getText(this, tr("Add All Shares of a Server"), tr("Please enter a valid server name:"),
                                                 QLineEdit::Normal, preset, &ok);
    // Leaving the preset unchanged counts as cancel.
    if (!ok || server.trimmed().isEmpty() || server == preset)
        return;
    // AddServerShares returns only when the shares are listed, so the busy cursor covers that
    // wait.
    setCursor(Qt::BusyCursor);
    const QString error = FModel->AddServerShares(server);
    unsetCursor();
    // An empty text means the shares were added.
    if (!error.isEmpty())
        QMessageBox::critical(this, tr("Add All Shares of a Server"), error);
}

void TDriveList::RemoveSelected()
{
    QList<int> rows;
    // selectedRows yields one index per row, not per cell.
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.append(index.row());
    FModel->RemovePermanently(rows);
}

} // namespace kelvane
