#include "search/DuplicateFileList.h"

namespace kelvane {

struct TDuplicateFileList::TStore {
    std::mutex FolderLock;
    std::vector<QString> Folders;
    std::mutex EntryLock;
    int Count = 0;
};

TDuplicateFileList::TDuplicateFileList() : F(std::make_unique<TStore>()) {}
TDuplicateFileList::~TDuplicateFileList() = default;

int TDuplicateFileList::AddFolder(const QString& folder)
{
    std::lock_guard lock(F->FolderLock);
    F->Folders.push_back(folder);
    return int(F->Folders.size()) - 1;
}

void TDuplicateFileList::AddCandidate(int, const QByteArray&, int64_t, int64_t, uint64_t, uint64_t)
{
    std::lock_guard lock(F->EntryLock);
    ++F->Count;
}

void TDuplicateFileList::CancelList() { FCancelled = true; }
bool TDuplicateFileList::Cancelled() const { return FCancelled; }

int TDuplicateFileList::Count() const
{
    std::lock_guard lock(F->EntryLock);
    return F->Count;
}

std::vector<TDuplicateGroup> TDuplicateFileList::FindDuplicateGroups(TDuplicatesCompareType, bool)
{
    return {};
}

int CompareGroupBytes(TDuplicateGroup&)
{
    return 0;
}

} // namespace kelvane
