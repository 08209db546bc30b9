/*
 * Keeps a search's found rows in five pages, each a vector of owned rows. On the duplicates page,
 * group rows own their member rows. Add and SetDuplicateGroups fill the pages and SortForReport
 * fixes their order. ForEachRow walks one page in tree order for RowCount and AddFoundFiles, and
 * CheckedFiles and PageFiles use AddFoundFiles to collect TFoundFile lists.
 */
#include "search/SearchResults.h"

#include "lib/platform/DirectoryLister.h"

#include <algorithm>

namespace kelvane {

void TSearchResults::Add(std::vector<std::unique_ptr<TFileData>> records, bool autoCheck)
{
    for (auto& record : records) {
        // With autoCheck, Checked is overwritten with Available, so a record that came checked but
        // is unavailable ends unchecked.
        if (autoCheck)
            record->Checked = record->Available;
        // ListIndex picks the page directly and must be 0 to 4; each record is moved out, leaving
        // null pointers in records.
        FPages[size_t(record->ListIndex)].push_back(std::move(record));
    }
}

void TSearchResults::SetDuplicateGroups(std::vector<TDuplicateGroup> groups, bool autoCheck)
{
    TRows& page = FPages[DuplicatesPage];
    // The duplicates page is replaced whole, which frees the groups it held.
    page.clear();
    for (TDuplicateGroup& group : groups) {
        // A group without members is dropped, since its row takes its name from the first member.
        if (group.Members.empty())
            continue;
        const TDuplicateEntry& first = group.Members.front();
        auto row = std::make_unique<TFileGroup>(std::string_view(first.Name.constData(), size_t(first.Name.size())), group.Size);
        for (const TDuplicateEntry& member : group.Members) {
            auto file = TFileData::FromNameAndSize(std::string_view(member.Name.constData(), size_t(member.Name.size())),
                                                   member.LastWriteTime, member.Size, ToLocalPath(member.Folder));
            if (autoCheck)
                file->Checked = file->Available;
            row->Members.push_back(std::move(file));
        }
        page.push_back(std::move(row));
    }
}

void TSearchResults::Clear()
{
    for (TRows& page : FPages)
        page.clear();
}

void TSearchResults::SortForReport()
{
    auto byPath = [](const std::unique_ptr<TFileData>& a, const std::unique_ptr<TFileData>& b) {
        return a->GetFullPathBytes() < b->GetFullPathBytes();
    };
    // Page 0 goes by size, largest first, and equal sizes by full path, so sizes 10, 30, 30 give
    // the two 30s in path order, then 10.
    std::stable_sort(FPages[0].begin(), FPages[0].end(), [&](const auto& a, const auto& b) {
        return a->Size != b->Size ? a->Size > b->Size : byPath(a, b);
    });
    // Pages from 1 up to but not including DuplicatesPage go by path; the duplicates page keeps
    // its group order.
    for (int page = 1; page < DuplicatesPage; ++page)
        std::stable_sort(FPages[size_t(page)].begin(), FPages[size_t(page)].end(), byPath);
}

void TSearchResults::ForEachRow(int page, const std::function<void(const TFileData&, bool)>& visit) const
{
    for (const auto& row : FPages[size_t(page)]) {
        visit(*row, false);
        // Only group rows have members, and they are visited right after their group with member
        // true.
        if (const auto* group = dynamic_cast<const TFileGroup*>(row.get()))
            for (const auto& member : group->Members)
                visit(*member, true);
    }
}

int TSearchResults::RowCount(int page) const
{
    int count = 0;
    ForEachRow(page, [&count](const TFileData&, bool) { ++count; });
    return count;
}

void TSearchResults::AddFoundFiles(int page, bool checkedOnly, std::vector<TFoundFile>& files) const
{
    ForEachRow(page, [&](const TFileData& row, bool) {
        // Group rows are never exported, even when unchecked rows are wanted.
        if ((!checkedOnly || row.Checked) && !row.IsGroup())
            files.push_back({FromLocalPath(row.GetFullPathBytes()), row.Size, row.LastWriteNs, row.IsFolder()});
    });
}

std::vector<TFoundFile> TSearchResults::CheckedFiles() const
{
    std::vector<TFoundFile> files;
    for (int page = 0; page < int(FPages.size()); ++page)
        AddFoundFiles(page, true, files);
    return files;
}

std::vector<TFoundFile> TSearchResults::PageFiles(int page) const
{
    std::vector<TFoundFile> files;
    AddFoundFiles(page, false, files);
    return files;
}

} // namespace kelvane
