/*
 * The page keeps at most one worker job and a most-recently-used cache of finished treemaps, keyed
 * by folder, device pixel size, value type and the root's filters. Refresh is the hub: showing the
 * page, the resize timer, the scan-follow timer and finished jobs all call it. It shows a matching
 * cached treemap and starts a job when there is none or the cached one is out of date. Jobs report
 * back by number, so results of cancelled or superseded jobs are dropped. FShown is the folder
 * laid out, FMarked the folder framed inside it.
 */
#include "TreemapPage.h"

#include "FolderTreemap.h"
#include "app/GlobalOptions.h"
#include "lib/WorkItem.h"
#include "lib/WorkerThreadPool.h"
#include "scan/FolderData.h"
#include "scan/Root.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <algorithm>

namespace kelvane {

namespace {

// Layouts kept: a few folders to zoom back and forth between.
constexpr size_t CachedLayouts = 8;
// While a scan runs, a layout is made anew this often at most, and never
// sooner than the last one took to make.
constexpr qint64 ScanFollowMilliseconds = 1000;

} // namespace

// One layout on a worker thread; its guard holds the folder's root until
// the page cancels it.
class TTreemapPage::TJob : public TBasicWorkItem {
public:
    TJob(TFolderTreemap::TSource source, TRoot* root)
        : FSource(std::move(source))
    {
        Guard.Root = root;
        // Times the whole job; JobDone derives the cached layout's refresh interval from it.
        Started.start();
    }
    // Runs on the pool's thread and reads only the snapshot taken on the page's thread; when
    // Result stays null, JobDone only repaints.
    void Execute() override { Result = TFolderTreemap::Build(FSource, Guard); }
    void Cancel() override
    {
        TBasicWorkItem::Cancel();
        // Both the work item and its guard get the cancel.
        Guard.Cancel();
    }

    TKey Key;
    // JobDone compares this with FJob's number to tell the current job from older ones.
    quint64 Number = 0;
    bool MadeWhileScanning = false;
    QElapsedTimer Started;
    TFolderListing::TGuard Guard;
    std::unique_ptr<TFolderTreemap> Result; // read after Execute, on the page's thread

private:
    const TFolderTreemap::TSource FSource;
};

TTreemapPage::TTreemapPage(const TGlobalOptions& options, QWidget* parent)
    : QWidget(parent)
    , FOptions(options)
    , FPool(new TWorkerThreadPool(this))
    , FFollowScan(new QTimer(this))
    , FResized(new QTimer(this))
{
    setObjectName(QStringLiteral("TreemapPage"));
    // Move events arrive without a button held, for the hover message; StrongFocus lets Backspace
    // reach keyPressEvent.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // One layout at a time, below the window's thread; closing the window
    // never waits for a folder on a slow disk.
    FPool->SetThreadLimit(1);
    FPool->SetPriority(threadpriority::tpLower);
    FPool->SetHardTerminateTimeout(0);
    // Ticks every 250 ms; how often a layout is actually remade is decided by each cached layout's
    // Interval in IsOutOfDate.
    FFollowScan->setInterval(int(ScanFollowMilliseconds / 4));
    connect(FFollowScan, &QTimer::timeout, this, &TTreemapPage::Refresh);
    // While the page is being resized, the last picture is stretched.
    FResized->setSingleShot(true);
    // Restarted on every resize, so Refresh runs only once the size has been still for 150 ms.
    FResized->setInterval(150);
    connect(FResized, &QTimer::timeout, this, &TTreemapPage::Refresh);
}

TTreemapPage::~TTreemapPage()
{
    CancelJob();
}

TTreemapPage::TKey TTreemapPage::KeyOf(TFolderData* folder) const
{
    TKey key;
    key.Folder = folder;
    // In device pixels: an 800×600 page at ratio 1.5 gives 1200×900, so a change of scale misses
    // the cache.
    key.Pixels = (QSizeF(size()) * devicePixelRatioF()).toSize();
    key.ValueType = TFolderTreemap::AreaValueType(FOptions.ViewType);
    // The filters are part of the key, so changing them asks for a new layout.
    if (folder && folder->Root) {
        key.UserFilter = folder->Root->UserFilter;
        key.ExtensionFilter = folder->Root->ExtensionFilter;
    }
    return key;
}

void TTreemapPage::SetFolder(TFolderData* folder)
{
    // When the page itself chose the folder (a click set FMarked), the shown folder stays and the
    // folder is only framed.
    if (folder != FMarked || !FShown) {
        FShown = folder;
        FMarked = folder;
    }
    if (!FShown) {
        FTreemap.reset();
        FTreemapFolder = nullptr;
        FHovered = -1;
        update();
    }
    Refresh();
}

void TTreemapPage::Zoom(TFolderData* folder)
{
    if (!folder || folder == FShown)
        return;
    FShown = folder;
    FMarked = folder;
    Refresh();
    emit FolderChosen(folder);
}

bool TTreemapPage::IsOutOfDate(const TCached& cached) const
{
    const TRoot* root = cached.Key.Folder->Root;
    // During a scan, a layout goes stale once it is Interval old; after the scan, any layout made
    // during it is stale.
    if (root && root->IsScanning())
        return cached.Age.elapsed() >= cached.Interval;
    return cached.MadeWhileScanning;
}

void TTreemapPage::Refresh()
{
    const TRoot* root = FShown ? FShown->Root : nullptr;
    // The follow timer runs only while the shown folder's root is scanning and the page is
    // visible.
    if (root && root->IsScanning() && isVisible()) {
        if (!FFollowScan->isActive())
            FFollowScan->start();
    } else {
        FFollowScan->stop();
    }
    if (!FShown || !isVisible())
        return;
    const TKey key = KeyOf(FShown);
    // A page of zero size lays nothing out.
    if (key.Pixels.isEmpty())
        return;
    const auto cached = std::find_if(FCache.begin(), FCache.end(), [&key](const TCached& c) { return c.Key == key; });
    if (cached != FCache.end()) {
        // Moves the hit to the front, so the oldest entry is the one dropped in JobDone.
        std::rotate(FCache.begin(), cached, cached + 1);
        // Compares the shared pointers: repaint and signal only when the picture changes.
        if (FTreemap != FCache.front().Treemap) {
            FTreemap = FCache.front().Treemap;
            FTreemapFolder = key.Folder;
            FHovered = -1;
            update();
            emit TreemapShown();
        }
        if (!IsOutOfDate(FCache.front())) {
            // A fresh cached layout makes a job for another key pointless.
            if (FJob && !(FJob->Key == key))
                CancelJob();
            return;
        }
    } else if (FTreemapFolder != FShown) {
        // Another folder's picture would mislead: none until this one's is made.
        FTreemap.reset();
        FTreemapFolder = nullptr;
        FHovered = -1;
        update();
    }
    // The same layout is already being made: wait for it rather than start over.
    if (FJob && FJob->Key == key)
        return;
    StartJob(key);
}

void TTreemapPage::StartJob(const TKey& key)
{
    CancelJob();
    TRoot* root = key.Folder->Root;
    // The snapshot is taken here, on the page's thread, before the job is queued.
    auto job = std::make_shared<TJob>(TFolderTreemap::Snapshot(*key.Folder, FOptions.ViewType, key.Pixels), root);
    job->Key = key;
    job->Number = ++FJobNumber;
    job->MadeWhileScanning = root && root->IsScanning();
    // Captures the number, so the callback can tell whether this job is still the current one.
    job->SetOnFinished([this, number = job->Number](TBasicWorkItem&) { JobDone(number); });
    FJob = job;
    FPool->AddWorkItem(job);
    // Repaints to show the "Laying out" notice.
    update();
}

void TTreemapPage::CancelJob()
{
    if (FJob)
        FJob->Cancel();
    FJob.reset();
}

void TTreemapPage::JobDone(quint64 number)
{
    if (!FJob || FJob->Number != number)
        return; // cancelled, or a newer one is on its way
    // FJob is cleared first, so the Refresh at the end can start the next job.
    const std::shared_ptr<TJob> job = std::move(FJob);
    FJob.reset();
    if (!job->Result) {
        update();
        return;
    }
    // Any older layout with the same key is replaced.
    std::erase_if(FCache, [&job](const TCached& c) { return c.Key == job->Key; });
    // A slow layout waits as long again before the next.
    const qint64 interval = std::max(ScanFollowMilliseconds, job->Started.elapsed());
    FCache.push_front(TCached{job->Key, std::move(job->Result), job->MadeWhileScanning, interval, {}});
    FCache.front().Age.start();
    if (FCache.size() > CachedLayouts)
        FCache.pop_back();
    update();
    // Shows the new front entry and decides whether another job is needed.
    Refresh();
}

void TTreemapPage::ForgetBranch(TFolderData* top, bool topStays)
{
    // True for top and everything below it, except top itself when topStays.
    auto goes = [top, topStays](const TFolderData* node) {
        for (const TFolderData* p = node; p; p = p->Parent)
            if (p == top)
                return node != top || !topStays;
        return false;
    };
    CancelJob(); // its snapshot may name them
    // The whole cache goes, not only the branch's entries.
    FCache.clear();
    FTreemap.reset();
    FTreemapFolder = nullptr;
    FHovered = -1;
    if (FShown && goes(FShown))
        FShown = topStays ? top : nullptr;
    if (FMarked && goes(FMarked))
        FMarked = FShown;
    update();
    // Laid out again once the nodes are gone.
    QTimer::singleShot(0, this, &TTreemapPage::Refresh);
}

void TTreemapPage::ForgetRoot(const TRoot* root)
{
    // Only the job for this root is cancelled; other roots' cached layouts stay.
    if (FJob && FJob->Key.Folder->Root == root)
        CancelJob();
    std::erase_if(FCache, [root](const TCached& c) { return c.Key.Folder->Root == root; });
    QTimer::singleShot(0, this, &TTreemapPage::Refresh);
}

int TTreemapPage::ItemAt(const QPointF& at) const
{
    if (!FTreemap || FTreemap->Image().isNull() || width() <= 0 || height() <= 0)
        return -1;
    const QImage& image = FTreemap->Image();
    // Page coordinates are scaled to the image's pixels, which are the layout's: x 400 on an
    // 800-wide page over a 1200-wide image becomes 600.
    return FTreemap->Layout().ItemAt(at.x() * image.width() / width(), at.y() * image.height() / height());
}

QRectF TTreemapPage::ItemRect(int item) const
{
    const TTreemapRect& r = FTreemap->Layout().Items()[size_t(item)].Rect;
    // The inverse of ItemAt's scaling, from layout pixels back to page coordinates.
    const double x = double(width()) / FTreemap->Image().width();
    const double y = double(height()) / FTreemap->Image().height();
    return QRectF(r.Left * x, r.Top * y, r.Width * x, r.Height * y);
}

QString TTreemapPage::TextAt(const QPoint& at) const
{
    const int item = ItemAt(at);
    if (item < 0)
        return {};
    return FTreemap->PathOf(item) + QStringLiteral("  (") + FTreemap->ValueText(item, FOptions.DisplayFormat()) + QLatin1Char(')');
}

bool TTreemapPage::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString text = TextAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}

void TTreemapPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (FTreemap && !FTreemap->Image().isNull()) {
        painter.drawImage(QRectF(rect()), FTreemap->Image());
        // The shown folder itself fills the whole picture, so it is not framed.
        const int marked = FMarked && FMarked != FTreemapFolder ? FTreemap->ItemOf(FMarked) : -1;
        if (marked >= 0) {
            // Seen on any colour: a white frame around a black one.
            const QRectF frame = ItemRect(marked).adjusted(1, 1, -1, -1);
            painter.setPen(QPen(Qt::white, 3));
            painter.drawRect(frame);
            painter.setPen(QPen(Qt::black, 1));
            painter.drawRect(frame);
        }
    }
    if (FJob) {
        const QString notice = tr("Laying out ...");
        const QRect box = painter.fontMetrics().boundingRect(notice).adjusted(-6, -3, 6, 3);
        // Moves the box to the bottom-left corner, 4 pixels in from each edge.
        const QRect placed = box.translated(4 - box.left(), height() - 4 - box.bottom());
        painter.fillRect(placed, palette().toolTipBase());
        painter.setPen(palette().toolTipText().color());
        painter.drawText(placed, Qt::AlignCenter, notice);
    }
}

void TTreemapPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FResized->start();
}

void TTreemapPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Refresh does nothing while the page is hidden, so showing it catches up.
    Refresh();
}

void TTreemapPage::mouseMoveEvent(QMouseEvent* event)
{
    const int item = ItemAt(event->position());
    // A message goes out only when the hovered item changes.
    if (item == FHovered)
        return;
    FHovered = item;
    emit Message(TextAt(event->position().toPoint()));
}

void TTreemapPage::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !FTreemap)
        return;
    TFolderData* folder = FTreemap->FolderOf(ItemAt(event->position()));
    // A click where FolderOf finds no folder changes nothing.
    if (!folder)
        return;
    FMarked = folder;
    update();
    emit FolderChosen(folder);
}

void TTreemapPage::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && FTreemap)
        Zoom(FTreemap->FolderOf(ItemAt(event->position())));
}

void TTreemapPage::keyPressEvent(QKeyEvent* event)
{
    // At a folder without a parent, Backspace goes to the default handling.
    if (event->key() == Qt::Key_Backspace && FShown && FShown->Parent) {
        Zoom(FShown->Parent);
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace kelvane
