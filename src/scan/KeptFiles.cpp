/*
 * Stores each listing's entries as one byte buffer per folder. Each entry is a header with the
 * kind and name length, a block of fields for counted files only, then the name's bytes. A
 * TListing fills its buffers without locking, and Take moves them under FLock into the map keyed
 * by folder, filing each subfolder's own entry under that subfolder's record. OwnEntry and
 * ForEachEntry answer only for folders whose own listing was taken.
 */
#include "KeptFiles.h"

#include <cstring>

namespace kelvane {

namespace {

// The fields an export writes, packed without padding between entries.
struct TPackedEntry {
    int64_t Size;
    int64_t AllocatedSize;
    uint64_t Device;
    uint64_t Inode;
    TFileTime LastWriteTime;
    uint32_t LinkCount;
    uint32_t Uid;
    uint32_t Gid;
    uint32_t Mode;
    uint32_t Attributes;
};

// Pack and Unpack copy this struct and TPackedEntry whole with memcpy at unaligned offsets, so any
// padding inside them is stored as well.
struct THeader {
    uint8_t Kind;
    uint32_t NameLength;
};

} // namespace

void TKeptFiles::TListing::Add(EKind kind, const TFindRecord& entry)
{
    Pack(FEntries, kind, entry);
}

void TKeptFiles::TListing::SetOwnEntry(const TFolderData* folder, const TFindRecord& entry)
{
    FOwnEntries.emplace_back(folder, std::vector<char>());
    Pack(FOwnEntries.back().second, ekFile, entry);
}

void TKeptFiles::Take(const TFolderData* folder, TListing&& listing)
{
    std::lock_guard lock(FLock);
    TKept& kept = FFolders[folder];
    kept.Entries = std::move(listing.FEntries);
    // Spare capacity is released because the kept bytes grow with the number of files.
    kept.Entries.shrink_to_fit();
    kept.Listed = true;
    // A subfolder not yet listed gets a record with Listed false here, so the order in which
    // listings are taken does not change OwnEntry's answer.
    for (auto& [subfolder, own] : listing.FOwnEntries)
        FFolders[subfolder].OwnEntry = std::move(own);
    listing.FOwnEntries.clear();
}

bool TKeptFiles::OwnEntry(const TFolderData* folder, TFindRecord& entry) const
{
    std::lock_guard lock(FLock);
    const auto it = FFolders.find(folder);
    if (it == FFolders.end() || it->second.OwnEntry.empty() || !it->second.Listed)
        return false;
    size_t at = 0;
    Unpack(it->second.OwnEntry, at, entry);
    // The kept name bytes are not handed out.
    entry.Name = {};
    return true;
}

const std::vector<char>* TKeptFiles::Entries(const TFolderData* folder) const
{
    std::lock_guard lock(FLock);
    const auto it = FFolders.find(folder);
    // The pointer is used after the lock is released; unordered_map keeps element addresses when
    // other records are inserted.
    return it == FFolders.end() || !it->second.Listed ? nullptr : &it->second.Entries;
}

void TKeptFiles::Pack(std::vector<char>& bytes, EKind kind, const TFindRecord& entry)
{
    const THeader header{kind, uint32_t(entry.Name.size())};
    const size_t at = bytes.size();
    const size_t fixed = kind == ekFile ? sizeof(TPackedEntry) : 0;
    // One resize per entry. A file named "ab" takes sizeof header + sizeof(TPackedEntry) + 2
    // bytes, while an excluded one takes sizeof header + 2.
    bytes.resize(at + sizeof header + fixed + entry.Name.size());
    char* out = bytes.data() + at;
    std::memcpy(out, &header, sizeof header);
    out += sizeof header;
    if (kind == ekFile) {
        const TPackedEntry packed{entry.Size,      entry.AllocatedSize, entry.Device, entry.Inode, entry.LastWriteTime,
                                  entry.LinkCount, entry.Uid,           entry.Gid,    entry.Mode,  entry.Attributes};
        std::memcpy(out, &packed, sizeof packed);
        out += sizeof packed;
    }
    if (!entry.Name.empty())
        std::memcpy(out, entry.Name.data(), entry.Name.size());
}

TKeptFiles::EKind TKeptFiles::Unpack(const std::vector<char>& bytes, size_t& at, TFindRecord& entry)
{
    THeader header;
    std::memcpy(&header, bytes.data() + at, sizeof header);
    at += sizeof header;
    // ForEachEntry reuses one record, so without this reset an excluded entry would keep the
    // previous file's fields.
    entry = TFindRecord();
    const auto kind = EKind(header.Kind);
    if (kind == ekFile) {
        TPackedEntry packed;
        std::memcpy(&packed, bytes.data() + at, sizeof packed);
        at += sizeof packed;
        entry.Size = packed.Size;
        entry.AllocatedSize = packed.AllocatedSize;
        entry.Device = packed.Device;
        entry.Inode = packed.Inode;
        entry.LastWriteTime = packed.LastWriteTime;
        entry.LinkCount = packed.LinkCount;
        entry.Uid = packed.Uid;
        entry.Gid = packed.Gid;
        entry.Mode = packed.Mode;
        entry.Attributes = packed.Attributes;
    }
    entry.Name = std::string_view(bytes.data() + at, header.NameLength);
    at += header.NameLength;
    return kind;
}

} // namespace kelvane
