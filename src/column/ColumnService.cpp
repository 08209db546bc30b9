/*
 * Answers the size column for one path. Ask queues Answer on the workers and calls done with the
 * result unless the request is cancelled before or during the work. Answer takes the current
 * settings, then sizes a single file from its own status or a folder by walking it with the shared
 * contents cache.
 */
#include "ColumnService.h"

#include "FileSize.h"
#include "SizeText.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace pelmark {

TColumnService::TColumnService(std::string settingsPath, unsigned threads, TWalkLimits limits)
    : FSettings(std::move(settingsPath))
    , FLimits(limits)
    , FWorkers(threads)
{
}

TShellColumnSettings TColumnService::Settings()
{
    return FSettings.Reload();
}

std::shared_ptr<TItemRequest> TColumnService::Ask(std::string path, std::function<void(const TColumnAnswer&)> done)
{
    auto request = std::make_shared<TItemRequest>(std::move(path));
    // The job holds the request by shared_ptr, so Cancelled stays valid after the caller drops its
    // copy; it is checked before the work and again before done.
    FWorkers.Post([this, request, done = std::move(done)] {
        if (request->Cancelled)
            return;
        const std::optional<TColumnAnswer> answer = Answer(request->Path, &request->Cancelled);
        if (answer && !request->Cancelled)
            done(*answer);
    });
    return request;
}

std::optional<TColumnAnswer> TColumnService::Answer(const std::string& path, const std::atomic<bool>* cancel)
{
    const TShellColumnSettings settings = FSettings.Current();
    // With the column off, Show stays false and the item gets no value.
    if (!settings.Enabled)
        return TColumnAnswer{};
    TColumnAnswer answer{true, {}};
    struct statx entry {};
    // When the status call fails or the path lies on a pseudo file system, the answer is shown
    // with empty text.
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_SIZE | STATX_BLOCKS,
            &entry) != 0
        || IsPseudoFileSystem(path))
        return answer;
    const std::string separator = LocaleDecimalSeparator();
    if (!S_ISDIR(entry.stx_mode)) {
        // A single file is rounded to 512-byte sectors, not to the file system's block size, and
        // its value is always marked complete.
        const TFileSizes sizes = FileSizes(entry, SingleFileCluster);
        answer.Text = SizeText(settings.AllocatedSpace ? sizes.Allocated : sizes.Bytes, true, settings, separator);
        return answer;
    }
    const TFolderSize size = FolderSize(path, FCache, FLimits, cancel);
    // A cancelled walk returns nothing, so Ask never calls done for it.
    if (cancel && cancel->load())
        return std::nullopt;
    // An unreadable folder keeps Show true with empty text.
    if (size.Readable)
        answer.Text = SizeText(settings.AllocatedSpace ? size.Allocated : size.Bytes, size.Complete, settings, separator);
    return answer;
}

} // namespace pelmark
