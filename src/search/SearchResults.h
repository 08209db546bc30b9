#pragma once
#include "search/DuplicateFileList.h"
#include "search/FileData.h"
#include "search/FileOperations.h"

#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace kelvane {

// What a search found, page by page: the biggest, oldest, temporary and
// internet files, and the duplicate groups with their members. Rows are in
// tree order: each group followed by its members.
class TSearchResults {
public:
    using TRows = std::vector<std::unique_ptr<TFileData>>;

    TRows& Page(int page) { return FPages[size_t(page)]; }
    const TRows& Page(int page) const { return FPages[size_t(page)]; }

    // Records go to the page of their list; with autoCheck every row that has
    // a check box (an existing file or folder) arrives checked, otherwise as
    // it came.
    void Add(std::vector<std::unique_ptr<TFileData>> records, bool autoCheck);
    void SetDuplicateGroups(std::vector<TDuplicateGroup> groups, bool autoCheck);
    void Clear();
    // An order that is the same on every run: the biggest files largest
    // first, the other pages by path, byte by byte (groups keep theirs).
    void SortForReport();

    // Every row of a page in tree order; member is true below a group.
    void ForEachRow(int page, const std::function<void(const TFileData& row, bool member)>& visit) const;
    int RowCount(int page) const;

    // The checked rows of every page, in page and tree order, as the file
    // operations take them.
    std::vector<TFoundFile> CheckedFiles() const;
    // Every row of one page, checked or not.
    std::vector<TFoundFile> PageFiles(int page) const;

private:
    void AddFoundFiles(int page, bool checkedOnly, std::vector<TFoundFile>& files) const;

    std::array<TRows, 5> FPages;
};

} // namespace kelvane
