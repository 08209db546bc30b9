#pragma once
#include "lib/platform/DirectoryLister.h"

#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kelvane {

class TFolderData;

// The directory entries a scan listed, kept for an export that writes every
// file (the ncdu export), so that it need not list the disk a second time.
// Kept only when asked: the memory grows with the number of files, about
// 70 bytes and the name for each. Entries are packed one after the other,
// a fixed part and then the name's bytes.
class TKeptFiles {
public:
    enum EKind : uint8_t {
        ekFile,           // a file the scan counted
        ekExcludedFile,   // a file the filters left out (only its name is kept)
        ekExcludedFolder, // a subfolder left out by name (only its name is kept)
    };

    // What one listing keeps, gathered without a lock and handed over
    // whole when the listing ends.
    class TListing {
    public:
        void Add(EKind kind, const TFindRecord& entry);
        // The folder's own entry, as its parent's listing or its own
        // opening saw it.
        void SetOwnEntry(const TFolderData* folder, const TFindRecord& entry);

    private:
        friend class TKeptFiles;
        std::vector<char> FEntries;
        std::vector<std::pair<const TFolderData*, std::vector<char>>> FOwnEntries;
    };

    // Takes what a listing of folder kept (any thread).
    void Take(const TFolderData* folder, TListing&& listing);

    // The folder's own entry; false unless both it and the folder's
    // listing were kept.
    bool OwnEntry(const TFolderData* folder, TFindRecord& entry) const;
    // Calls visit(kind, entry) for each entry the listing of folder kept, in
    // the order it listed them (entry.Name points into the kept bytes);
    // false when the folder was not listed with this record.
    template <typename Visit>
    bool ForEachEntry(const TFolderData* folder, Visit visit) const
    {
        const std::vector<char>* entries = Entries(folder);
        if (!entries)
            return false;
        TFindRecord entry;
        for (size_t at = 0; at < entries->size();)
            visit(Unpack(*entries, at, entry), entry);
        return true;
    }

private:
    struct TKept {
        std::vector<char> Entries;
        std::vector<char> OwnEntry;
        bool Listed = false;
    };
    static void Pack(std::vector<char>& bytes, EKind kind, const TFindRecord& entry);
    static EKind Unpack(const std::vector<char>& bytes, size_t& at, TFindRecord& entry);
    const std::vector<char>* Entries(const TFolderData* folder) const;

    mutable std::mutex FLock;
    std::unordered_map<const TFolderData*, TKept> FFolders;
};

} // namespace kelvane
