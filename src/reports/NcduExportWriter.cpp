/*
 * Writes a scanned root as an ncdu export: a JSON array holding the format numbers 1 and 2, a
 * metadata object, and then the root folder as nested arrays, each made of one info object
 * followed by file objects and subfolder arrays. TNcduExportWriter walks the folder tree
 * depth-first with an explicit stack. For each folder it either lists the directory on disk,
 * replays the files the scan kept, or, for a loaded report, writes only that folder's own share of
 * the sizes. Output is gathered in TJsonOutput's 64 KiB block before it reaches the buffered file
 * stream, and SaveNcduExport commits the file only after the walk finishes.
 */
#include "NcduExportWriter.h"

#include "BufferedFileStream.h"
#include "lib/platform/DirectoryLister.h"
#include "scan/CountFile.h"
#include "scan/KeptFiles.h"
#include "scan/Root.h"

#include <QDateTime>
#include <optional>
#include <rapidjson/writer.h>
#include <sys/stat.h>

namespace kelvane {

namespace {

// RapidJSON's output, a character at a time into a block that goes to the
// file whole.
class TJsonOutput {
public:
    using Ch = char;
    explicit TJsonOutput(TBufferedFileStream& file)
        : FFile(file)
    {
    }
    void Put(char c)
    {
        // The block is flushed before it overflows, so no character is dropped; the final partial
        // block needs the explicit Flush at the end.
        if (FUsed == sizeof FBuffer)
            Flush();
        FBuffer[FUsed++] = c;
    }
    void Flush()
    {
        // Only the used bytes are sent, and resetting the count lets the same block be refilled.
        FFile.WriteBuffered(FBuffer, qsizetype(FUsed));
        FUsed = 0;
    }

private:
    TBufferedFileStream& FFile;
    char FBuffer[64 * 1024];
    size_t FUsed = 0;
};

using TJsonWriter = rapidjson::Writer<TJsonOutput>;

int64_t UnixSeconds(TFileTime time)
{
    // The time counts 100-nanosecond ticks, so the Unix epoch in ticks is subtracted and the
    // result divided by 10,000,000 ticks per second. For example, 15,000,000 ticks past the epoch
    // gives 1, because integer division truncates.
    return (int64_t(time) - int64_t(FileTimeUnixEpoch)) / 10000000;
}

class TNcduExportWriter {
public:
    TNcduExportWriter(TRoot& root, TJsonWriter& json, const TReportProgress& progress)
        : FRoot(root)
        , FJson(json)
        , FProgress(progress)
        , FTotal(int(std::min<int64_t>(root.RootFolder->SizeData().Folders + 1, INT_MAX)))
    {
    }

    // Writes the root folder's branch; false once cancelled.
    bool Write()
    {
        // One entry per folder whose array is still open: NextChild is where to resume, PathLength
        // is this folder's path length including its trailing slash, and Device is what the
        // children compare against.
        struct TOpen {
            const TFolderData* Folder;
            size_t NextChild;
            size_t PathLength;
            uint64_t Device;
        };
        std::string path = FRoot.PathBytes;
        std::vector<TOpen> open;
        uint64_t device = Enter(*FRoot.RootFolder, path, 0);
        open.push_back({FRoot.RootFolder.get(), 0, path.size(), device});
        while (!open.empty()) {
            TOpen& top = open.back();
            const auto& children = top.Folder->Children();
            // Files were already written by Enter, so this loop only looks for the next subfolder.
            while (top.NextChild < children.size() && !children[top.NextChild]->IsFolder())
                ++top.NextChild;
            // Once every subfolder is done, the folder's array is closed and counted for progress.
            // Returning false on cancel leaves the arrays open; the caller then skips the commit.
            if (top.NextChild == children.size()) {
                FJson.EndArray();
                open.pop_back();
                if (FProgress && !FProgress(++FDone, FTotal))
                    return false;
                continue;
            }
            const TFolderData& child = *children[top.NextChild++];
            // Cutting the path back to the parent's length keeps siblings from piling up: "/a/"
            // plus "b/" gives "/a/b/", and the next sibling restarts from "/a/" to give "/a/c/".
            path.resize(top.PathLength);
            path.append(child.Name).append(1, '/');
            device = Enter(child, path, top.Device);
            open.push_back({&child, 0, path.size(), device});
        }
        return true;
    }

private:
    // Opens the folder's array: its info and its files. Returns its device.
    uint64_t Enter(const TFolderData& folder, const std::string& path, uint64_t parentDevice)
    {
        FJson.StartArray();
        FJson.StartObject();
        // The root folder is named by the root path, without its trailing slash.
        Name(folder.Parent ? std::string_view(folder.Name) : TopName());
        // A loaded report has no disk to read, so only the folder's own sizes and its error flag
        // are written, and the parent's device passes through unchanged.
        if (FRoot.IsLoadedReport) {
            OwnShare(folder);
            if (folder.Error != 0)
                Flag("read_error");
            FJson.EndObject();
            return parentDevice;
        }
        if (folder.Error != 0) {
            Flag("read_error");
            FJson.EndObject();
            return parentDevice;
        }
        // A reparse point that the settings do not follow is marked the way ncdu marks another
        // file system, and it is not listed.
        if (folder.Parent && (folder.Attributes & faReparsePoint) && !FRoot.Settings.FollowReparsePoints) {
            FJson.Key("excluded");
            FJson.String("othfs"); // as ncdu marks a file system it did not enter
            FJson.EndObject();
            return parentDevice;
        }
        // Files kept by the scan take precedence; the disk is listed only when none were kept for
        // this folder.
        if (FRoot.KeptFiles)
            if (const std::optional<uint64_t> device = EnterKept(folder, parentDevice))
                return *device;
        TDirectoryLister lister(FRoot.Settings.FollowReparsePoints ? TDirectoryLister::loResolveLinkTargets : TDirectoryLister::loNone);
        if (lister.Open(path) != 0) {
            Flag("read_error");
            FJson.EndObject();
            return parentDevice;
        }
        const TFindRecord& self = lister.Self();
        // For the root, ~self.Device always differs from self.Device, so the root always gets a
        // "dev" key; subfolders get one only when their device differs from their parent's.
        Fields(self, folder.Parent ? parentDevice : ~self.Device);
        FJson.EndObject();
        TFindRecord entry;
        TSizeData counted;
        while (lister.Next(entry)) {
            if (entry.IsDirectory()) {
                // Subfolders come from the tree; those left out by name stay
                // in the export as excluded, as ncdu writes them.
                if (!FRoot.ExcludePatterns.IsEmpty() && FRoot.ExcludePatterns.Matches(entry.Name))
                    Excluded(entry.Name);
                continue;
            }
            // CountFile applies the scan's rules, and a file it rejects is written as excluded by
            // pattern.
            if (CountFile(FRoot, entry, counted, false))
                File(entry, self.Device);
            else
                Excluded(entry.Name);
        }
        // The folder's own device is returned so that its children compare against it.
        return self.Device;
    }

    // The same from the files the scan kept, when it kept this folder's.
    std::optional<uint64_t> EnterKept(const TFolderData& folder, uint64_t parentDevice)
    {
        TFindRecord self;
        // Returning nullopt tells Enter to fall back to listing the directory.
        if (!FRoot.KeptFiles->OwnEntry(&folder, self))
            return std::nullopt;
        Fields(self, folder.Parent ? parentDevice : ~self.Device);
        FJson.EndObject();
        FRoot.KeptFiles->ForEachEntry(&folder, [&](TKeptFiles::EKind kind, const TFindRecord& entry) {
            if (kind == TKeptFiles::ekFile)
                File(entry, self.Device);
            else
                Excluded(entry.Name);
        });
        return self.Device;
    }

    std::string_view TopName() const
    {
        std::string_view name = FRoot.PathBytes;
        // The size check keeps "/" whole as the root's name.
        if (name.size() > 1 && name.back() == '/')
            name.remove_suffix(1);
        return name;
    }

    void Name(std::string_view name)
    {
        FJson.Key("name");
        // Names are bytes and need not be UTF-8: ncdu writes them as they
        // are, escaping only quotes, backslashes, control characters and
        // DEL, and reads nothing else (RapidJSON would leave DEL raw).
        FEscaped.assign(1, '"');
        for (const char c : name) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte == '"' || byte == '\\') {
                FEscaped += '\\';
                FEscaped += c;
            } else if (byte < 0x20 || byte == 0x7F) {
                static constexpr char Hex[] = "0123456789abcdef";
                FEscaped += "\\u00";
                FEscaped += Hex[byte >> 4];
                FEscaped += Hex[byte & 15];
            } else {
                FEscaped += c;
            }
        }
        FEscaped += '"';
        // RawValue writes the already-escaped bytes as they are, bypassing RapidJSON's own
        // escaping.
        FJson.RawValue(FEscaped.data(), FEscaped.size(), rapidjson::kStringType);
    }

    void Flag(const char* key)
    {
        FJson.Key(key);
        FJson.Bool(true);
    }

    void File(const TFindRecord& entry, uint64_t folderDevice)
    {
        FJson.StartObject();
        Name(entry.Name);
        Fields(entry, folderDevice);
        FJson.EndObject();
    }

    void Excluded(std::string_view name)
    {
        FJson.StartObject();
        Name(name);
        FJson.Key("excluded");
        FJson.String("pattern");
        FJson.EndObject();
    }

    // Size, blocks, device where it differs from the parent's, hard links
    // and the extended fields.
    void Fields(const TFindRecord& r, uint64_t parentDevice)
    {
        FJson.Key("asize");
        FJson.Int64(r.Size);
        FJson.Key("dsize");
        FJson.Int64(r.AllocatedSize);
        if (r.Device != parentDevice) {
            FJson.Key("dev");
            FJson.Uint64(r.Device);
        }
        const unsigned type = r.Mode & S_IFMT;
        // The inode, the hlnkc flag and the link count are written only for non-folders that have
        // more than one link.
        if (type != S_IFDIR && r.LinkCount > 1) {
            FJson.Key("ino");
            FJson.Uint64(r.Inode);
            Flag("hlnkc");
            FJson.Key("nlink");
            FJson.Uint(r.LinkCount);
        }
        // Anything that is neither a folder nor a regular file, such as a symlink or a device, is
        // flagged notreg.
        if (type != S_IFDIR && type != S_IFREG)
            Flag("notreg");
        FJson.Key("uid");
        FJson.Uint(r.Uid);
        FJson.Key("gid");
        FJson.Uint(r.Gid);
        FJson.Key("mode");
        FJson.Uint(r.Mode);
        FJson.Key("mtime");
        // Times before 1970 are clamped to 0.
        FJson.Int64(std::max<int64_t>(0, UnixSeconds(r.LastWriteTime)));
    }

    // What a folder of a loaded report adds to the totals itself: its
    // counters less its subfolders'.
    void OwnShare(const TFolderData& folder)
    {
        // The folder's own share is its totals less each subfolder's. If any subtraction fails,
        // the share falls back to zero, and negative sizes are also written as 0.
        TSizeData own = folder.SizeData();
        for (const TFolderData* child : folder.Children())
            if (child->IsFolder() && !own.CheckedSubtract(child->SizeData()))
                own = TSizeData();
        FJson.Key("asize");
        FJson.Int64(std::max<int64_t>(0, own.Size));
        FJson.Key("dsize");
        FJson.Int64(std::max<int64_t>(0, own.Allocated));
    }

    TRoot& FRoot;
    TJsonWriter& FJson;
    TReportProgress FProgress;
    int FTotal;
    int FDone = 0;
    // A single buffer is reused for every escaped name.
    std::string FEscaped;
};

} // namespace

QString SaveNcduExport(TRoot& root, const QString& fileName, const TReportProgress& progress)
{
    // A comparison is refused before the file is opened.
    if (root.IsCompared)
        return QStringLiteral("A comparison holds differences, not sizes: it has no ncdu export");
    TBufferedFileStream file;
    if (const QString error = file.Open(fileName, false); !error.isEmpty())
        return error;
    TJsonOutput output(file);
    TJsonWriter json(output);
    json.StartArray();
    json.Uint(1);
    json.Uint(2);
    json.StartObject();
    json.Key("progname");
    json.String("dromlet");
    json.Key("progver");
    json.String(KELVANE_VERSION);
    json.Key("timestamp");
    json.Int64(QDateTime::currentSecsSinceEpoch());
    json.EndObject();
    if (!TNcduExportWriter(root, json, progress).Write())
        return QStringLiteral("Cancelled"); // the stream is dropped: nothing replaces the file
    json.EndArray(); // flushes the output
    // The trailing newline and the last partial block must reach the stream before Commit, which
    // returns the error text, empty on success.
    output.Put('\n');
    output.Flush();
    return file.Commit();
}

} // namespace kelvane
