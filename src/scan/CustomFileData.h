#pragma once
#include "DisplayFormat.h"
#include "lib/platform/FileTime.h"

#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

struct TFindRecord;

// One file as the largest-files list (and later the search results) keep it.
class TCustomFileData {
public:
    static TCustomFileData FromFindRecord(const TFindRecord& record, std::string_view directoryPath, bool available);
    static TCustomFileData FromNameAndSize(std::string_view name, TFileTime lastWrite, int64_t size, std::string_view directoryPath);

    int64_t GetSize() const { return Size; }
    std::string GetFullPathBytes() const { return Path + Name; }
    QString GetFullPath() const;
    QString GetFileName() const;
    bool IsCompressed() const;
    QString GetColumnText(int column, const TDisplayFormat& format) const;
    // Negative when this file sorts first.
    int CompareTo(const TCustomFileData& other, int column) const;
    QString GetHint(const TDisplayFormat& format) const;
    // The columns of the long tooltip, and one of its lines: the label
    // (with its colon) padded to 29 blanks, then the text.
    static const std::vector<int>& HintColumns();
    static QString HintLine(const QString& label, const QString& text);
    static QString HintLabel(int column) { return DefaultColumnCaption(column) + QStringLiteral(":  "); }

    std::string Path; // the folder, with a trailing "/"
    std::string Name;
    uint32_t Attributes = 0;
    TFileTime CreationTime = 0;
    TFileTime LastAccessTime = 0;
    TFileTime LastWriteTime = 0;
    int64_t Size = 0;
    bool Available = false;
    int32_t ImageIndex = -1;
};

} // namespace kelvane
