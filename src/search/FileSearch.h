#pragma once
#include "search/DuplicateFileList.h"
#include "search/FileData.h"
#include "search/SearchCriteria.h"

#include <QObject>
#include <memory>
#include <vector>

namespace kelvane {

class TQtDispatcher;
class TWorkerThreadPool;
struct TSearchShared;

// One file search at a time: starts a walk per search path on a pool of its
// own, collects what the walks find, finds the duplicates among the
// candidates once every walk has ended, and reports the end on the thread
// that owns it.
class TFileSearch : public QObject {
    Q_OBJECT
public:
    explicit TFileSearch(QObject* parent = nullptr);
    ~TFileSearch() override;

    // Searches options.ScanPaths, each path once and none that lies inside
    // another. Returns false (and starts nothing) while a search runs or when
    // no path is a folder.
    bool Start(const TFileSearchOptions& options, const TSearchSettings& settings = {});
    // Tells every walk to end, without waiting; Finished follows.
    void Stop();
    bool IsRunning() const { return FState != EState::Idle; }
    bool WasStopped() const;

    // The records found since the last call.
    std::vector<std::unique_ptr<TFileData>> TakeResults();
    // The groups of equal files, once the search has finished.
    std::vector<TDuplicateGroup> TakeDuplicateGroups() { return std::exchange(FDuplicateGroups, {}); }
    // The walks that may run at once (the pool's limit).
    void SetThreadLimit(int limit);

signals:
    // "%d thread(s) running     %s" with the folder being searched, at most
    // once every 2 seconds.
    void StatusChanged(const QString& text);
    void Finished();

private:
    enum class EState { Idle, Walking, Comparing };
    void AllDone();

    std::shared_ptr<TQtDispatcher> FDispatcher;
    std::unique_ptr<TWorkerThreadPool> FPool;
    std::shared_ptr<TSearchShared> F;
    EState FState = EState::Idle;
    std::vector<TDuplicateGroup> FDuplicateGroups;
    std::shared_ptr<std::vector<TDuplicateGroup>> FComparedGroups;
};

} // namespace kelvane
