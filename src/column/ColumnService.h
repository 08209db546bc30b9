#pragma once
#include "ColumnWorkers.h"
#include "FolderSize.h"
#include "ShellColumnSettings.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pelmark {

// What the column shows for one item. Show is false when the column is
// switched off: the item then gets no value at all.
struct TColumnAnswer {
    bool Show = false;
    std::string Text;
};

// One item the file manager asked about; cancelling it stops its walk and
// drops its answer.
struct TItemRequest {
    explicit TItemRequest(std::string path) : Path(std::move(path)) {}
    const std::string Path;
    std::atomic<bool> Cancelled{false};
};

// Answers the column for files and folders: the settings, the folder walks
// on the workers and the contents cache they share.
class TColumnService {
public:
    TColumnService(std::string settingsPath, unsigned threads, TWalkLimits limits = {});

    // The settings read again, as the file manager asks for the column.
    TShellColumnSettings Settings();

    // Works out the answer on a worker and hands it to done there, unless
    // the request is cancelled before.
    std::shared_ptr<TItemRequest> Ask(std::string path, std::function<void(const TColumnAnswer&)> done);

    // The answer for the item at path, worked out on the calling thread;
    // nothing when cancel is set before the end.
    std::optional<TColumnAnswer> Answer(const std::string& path, const std::atomic<bool>* cancel = nullptr);

private:
    TSettingsSource FSettings;
    const TWalkLimits FLimits;
    TFolderContentsCache FCache;
    // Last member: its threads stop before the rest goes.
    TColumnWorkers FWorkers;
};

} // namespace pelmark
