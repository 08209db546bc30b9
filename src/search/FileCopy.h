#pragma once
// Copying single entries between folders held open, for moves across file
// systems.
#include "search/FileDigest.h"
#include "search/FolderTreeWalk.h"

#include <QString>
#include <string>

namespace kelvane {

// The system's text for an errno value.
QString ErrorText(int error);

// Whether the entry below folderFd is still the one described: the same file
// (device and inode), size and last write time.
bool Unchanged(int folderFd, const TTreeEntry& entry);

// Copies a regular file or symbolic link, described by source as it was found,
// from sourceFolder to targetFolder under the same name. Nothing there is ever
// replaced. The copy keeps mode, times and, when permitted, the owner; a file
// is synced and read back, and counts only when it holds the bytes the source
// held. On failure nothing is left at the target and reason says why; the
// source is never touched.
bool CopyEntry(int sourceFolder, int targetFolder, const TTreeEntry& source, TContentBuffer& buffer,
               QString& reason);

// Gives a copied folder the mode, owner (when permitted) and times of its
// source.
void CopyFolderAttributes(const TTreeEntry& source, int sourceParent, int targetFolder);

// Opens the folder at the relative path below base, making the folders that
// are missing. Links are followed only when followLinks. Returns the
// descriptor or -1 with errno set.
int OpenOrMakeFolders(int base, const std::string& relative, bool followLinks);

} // namespace kelvane
