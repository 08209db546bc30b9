#pragma once
#include <QString>
#include <cstdint>
#include <functional>

namespace kelvane {

struct TFindRecord;

// Per-file compression on the file systems that offer it (btrfs, f2fs).
// Compressing sets the file's compression attribute, so that what is
// written later is compressed too; on btrfs the data already there is
// stored compressed at once. Decompressing clears the attribute: what is
// written later is stored plain. Each returns false, changing nothing,
// where the file system cannot; only files and folders are touched.

// Asked between parts of a big file: true stops the work there.
using TCancelled = std::function<bool()>;

bool SetCompression(const QString& path, bool uncompress);
// The entry name inside the open folder dirFd; symbolic links are left alone.
bool SetCompressionAt(int dirFd, const char* name, bool uncompress, const TCancelled& cancelled = {});
// The entry as a listing of the open folder dirFd gave it; on success the
// entry tells how it is stored now, without listing it again.
bool SetCompressionOfEntry(int dirFd, TFindRecord& entry, bool uncompress, const TCancelled& cancelled = {});
// The open file or folder itself.
bool SetCompressionOf(int fd, bool uncompress, const TCancelled& cancelled = {});
// Sets or clears the compressed bit of attributes.
void SetCompressedBit(uint32_t& attributes, bool compressed);
// On success the compressed bit of attributes follows.
bool SetCompressionAndAttribute(const QString& path, bool uncompress, uint32_t& attributes);
// The folder, its files, and with recurse its subfolders (links not followed).
bool SetFolderCompression(const QString& path, bool uncompress, bool recurse);

} // namespace kelvane
