/*
 * Runs one search through a small state machine: Idle, then Walking, then Comparing when
 * duplicates are wanted, then Idle again. Start builds the shared state, which every work item
 * also holds, and queues one TSearchThread per outermost path on the object's own pool. Each time
 * the pool reports that all work has ended, AllDone either queues the duplicate comparison or
 * emits Finished. Stop marks the shared state stopped and lets AllDone end the search.
 */
#include "search/FileSearch.h"

#include "lib/Dispatcher.h"
#include "lib/WorkerThreadPool.h"
#include "lib/platform/Paths.h"
#include "search/SearchThread.h"

#include <QPointer>

namespace kelvane {

namespace {

// Finds the groups of equal files once every walk has ended, on a worker:
// comparing by content reads files.
class TDuplicateStep : public TBasicWorkItem {
public:
    TDuplicateStep(std::shared_ptr<TSearchShared> shared, std::shared_ptr<std::vector<TDuplicateGroup>> groups)
        : F(std::move(shared))
        , FGroups(std::move(groups))
    {
    }
    // Runs on a worker thread and writes into the vector shared with this object; AllDone reads it
    // only after the pool reports this item ended.
    void Execute() override
    {
        *FGroups = F->Duplicates->FindDuplicateGroups(F->Criteria.CompareType, F->Criteria.KeepLastAccessTime);
    }

private:
    std::shared_ptr<TSearchShared> F;
    std::shared_ptr<std::vector<TDuplicateGroup>> FGroups;
};

// The paths to walk: each folder once, none inside another.
QStringList OutermostPaths(const QStringList& paths)
{
    // With "/a", "/a/b" and "/a" again, only the first "/a" is kept: "/a/b" lies inside it, and
    // the second "/a" matches a kept path.
    QStringList result;
    for (const QString& path : paths) {
        bool covered = false;
        for (const QString& other : paths)
            covered = covered || (&other != &path && IsPathInside(other, path));
        for (const QString& kept : result)
            covered = covered || SamePath(kept, path);
        if (!covered && !path.isEmpty())
            result.append(path);
    }
    return result;
}

} // namespace

TFileSearch::TFileSearch(QObject* parent)
    : QObject(parent)
    , FDispatcher(std::make_shared<TQtDispatcher>(this))
    , FPool(std::make_unique<TWorkerThreadPool>(nullptr, FDispatcher))
{
    FPool->SetOnAllDone([this] { AllDone(); });
}

TFileSearch::~TFileSearch()
{
    if (F) {
        // The work items can outlive this object through the shared state, so it is marked stopped
        // and its pool pointer is cleared under PoolLock before the pool goes away.
        std::lock_guard lock(F->PoolLock);
        F->Stopped = true;
        F->Pool = nullptr;
    }
    // Cleared first so that stopping the pool cannot call AllDone on an object being destroyed.
    FPool->SetOnAllDone({});
    FPool->StopAll(true);
}

bool TFileSearch::Start(const TFileSearchOptions& options, const TSearchSettings& settings)
{
    if (IsRunning())
        return false;
    // Nothing changes in this object until a valid top folder exists, so a failed Start leaves an
    // earlier search's results in place.
    auto shared = std::make_shared<TSearchShared>(TSearchCriteria(options, settings));
    std::vector<std::shared_ptr<TSearchFolder>> tops;
    for (const QString& path : OutermostPaths(options.ScanPaths))
        if (auto top = TSearchThread::SearchPathFolder(ToLocalPath(IncludeTrailingPathDelimiter(path)))) {
            top->Excluded = shared->Criteria.IsExcludedFolder(top->Path);
            tops.push_back(std::move(top));
        }
    if (tops.empty())
        return false;
    if (shared->Criteria.Duplicates)
        shared->Duplicates = std::make_unique<TDuplicateFileList>();
    shared->Dispatcher = FDispatcher;
    // OnStatus may be called after this object is gone; the QPointer becomes null then and the
    // callback does nothing.
    QPointer<TFileSearch> self(this);
    shared->OnStatus = [self](const QString& folder) {
        if (self && self->IsRunning())
            emit self->StatusChanged(QStringLiteral("%1 thread(s) running     %2").arg(self->FPool->ThreadCount()).arg(folder));
    };
    shared->Pool = FPool.get();
    F = std::move(shared);
    // Groups from an earlier search that were never taken are dropped here.
    FDuplicateGroups.clear();
    FPool->SetPriority(F->Criteria.Priority);
    // Set before the first item is queued, so IsRunning is already true when any walk starts.
    FState = EState::Walking;
    for (auto& top : tops)
        F->AddWorkItem(std::make_shared<TSearchThread>(F, std::move(top)));
    return true;
}

void TFileSearch::Stop()
{
    if (!IsRunning())
        return;
    F->Stopped = true;
    if (F->Duplicates)
        F->Duplicates->CancelList();
    // Ends at once when work was outstanding; otherwise the end the pool had
    // posted no longer counts, and the search ends here.
    FPool->StopAll(false);
    if (IsRunning())
        AllDone();
}

bool TFileSearch::WasStopped() const
{
    return F && F->Stopped;
}

std::vector<std::unique_ptr<TFileData>> TFileSearch::TakeResults()
{
    return F ? F->TakeResults() : std::vector<std::unique_ptr<TFileData>>{};
}

void TFileSearch::SetThreadLimit(int limit)
{
    FPool->SetThreadLimit(limit);
}

void TFileSearch::AllDone()
{
    // The first end of the walks queues the comparison instead of finishing; AllDone runs again
    // when that item ends, now in Comparing.
    if (FState == EState::Walking && F->Duplicates && !F->Stopped) {
        // Every walk has ended: no candidate comes any more.
        FState = EState::Comparing;
        FComparedGroups = std::make_shared<std::vector<TDuplicateGroup>>();
        F->AddWorkItem(std::make_shared<TDuplicateStep>(F, FComparedGroups));
        return;
    }
    // A second call after Stop has already ended the search does nothing.
    if (FState == EState::Idle)
        return;
    // A stopped comparison's groups are dropped, so TakeDuplicateGroups returns nothing after a
    // stopped search.
    if (FState == EState::Comparing && !F->Stopped)
        FDuplicateGroups = std::move(*FComparedGroups);
    FComparedGroups.reset();
    FState = EState::Idle;
    emit Finished();
}

} // namespace kelvane
