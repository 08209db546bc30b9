#pragma once
#include <QElapsedTimer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <deque>
#include <memory>

class QTimer;

namespace kelvane {

class TFolderData;
class TFolderTreemap;
class TGlobalOptions;
class TRoot;
class TWorkerThreadPool;

// The "Treemap" page: the current folder's branch as a squarified cushion
// treemap down to the files. Hovering shows an item's path and size, a click
// selects the item's folder in the tree (and marks it here), a double click
// zooms into that folder, Backspace zooms out. Layouts are made on a worker
// thread while the page is shown, kept per folder, and made anew about once
// a second while the folder's root is being scanned.
class TTreemapPage : public QWidget {
    Q_OBJECT
public:
    TTreemapPage(const TGlobalOptions& options, QWidget* parent);
    ~TTreemapPage() override;

    // The window's current folder (null for none). The page shows it,
    // unless the page itself chose it inside the folder it shows: then it
    // marks it and stays.
    void SetFolder(TFolderData* folder);
    TFolderData* ShownFolder() const { return FShown; }
    TFolderData* MarkedFolder() const { return FMarked; }
    // The nodes below top go away, and top too unless topStays: layouts that
    // name them are dropped and a running one is cancelled.
    void ForgetBranch(TFolderData* top, bool topStays);
    // A scan of the root starts: its counting rules change and its layouts
    // are out of date.
    void ForgetRoot(const TRoot* root);
    // Stops the layout being made (its root's counting rules are about to change).
    void CancelJob();

    // The treemap drawn now; null while none is there.
    const TFolderTreemap* Treemap() const { return FTreemap.get(); }
    bool IsLayingOut() const { return FJob != nullptr; }
    // The text shown for the item under a point of the page.
    QString TextAt(const QPoint& at) const;

signals:
    // A click chose a folder, or zooming changed the shown one.
    void FolderChosen(kelvane::TFolderData* folder);
    void Message(const QString& text);
    // A new layout is drawn.
    void TreemapShown();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class TJob;
    // What a layout depends on.
    struct TKey {
        TFolderData* Folder = nullptr;
        QSize Pixels;
        int ValueType = 0;
        QString UserFilter;
        QString ExtensionFilter;
        bool operator==(const TKey&) const = default;
    };
    struct TCached {
        TKey Key;
        std::shared_ptr<const TFolderTreemap> Treemap;
        bool MadeWhileScanning = false;
        qint64 Interval = 0; // milliseconds until a running scan makes it out of date
        QElapsedTimer Age;
    };

    TKey KeyOf(TFolderData* folder) const;
    // Shows the cached layout of the shown folder and asks for a new one
    // when there is none or it is out of date.
    void Refresh();
    bool IsOutOfDate(const TCached& cached) const;
    void StartJob(const TKey& key);
    void JobDone(quint64 number);
    void Zoom(TFolderData* folder);
    // The item under a point of the page.
    int ItemAt(const QPointF& at) const;
    QRectF ItemRect(int item) const;

    const TGlobalOptions& FOptions;
    TWorkerThreadPool* FPool;
    QTimer* FFollowScan;
    QTimer* FResized;
    TFolderData* FShown = nullptr;
    TFolderData* FMarked = nullptr;
    std::shared_ptr<const TFolderTreemap> FTreemap; // drawn now
    TFolderData* FTreemapFolder = nullptr;          // the folder it shows
    std::deque<TCached> FCache;                     // most recently used first
    std::shared_ptr<TJob> FJob;
    quint64 FJobNumber = 0;
    int FHovered = -1;
};

} // namespace kelvane
