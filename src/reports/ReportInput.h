#pragma once
#include <QIODevice>
#include <QString>
#include <memory>

namespace kelvane {

// The content of a report file. A file compressed with zstd or gzip (told by
// its first bytes, whatever its name) is read through a streaming
// decompressor, any other as it is. The file stays open beside the content:
// its position tells how far reading has come.
struct TReportContent {
    std::unique_ptr<QIODevice> File;
    QIODevice* Content = nullptr; // File itself, or the decompressor reading it
    bool Compressed = false;

    TReportContent() = default;
    TReportContent(TReportContent&&) = default;
    TReportContent& operator=(TReportContent&&) = default;
    ~TReportContent();
    // Why reading the content failed (a read error, corrupt or truncated
    // compressed data), or empty: read() gives no more at the end either way.
    QString ReadError() const;

private:
    friend TReportContent OpenReportContent(std::unique_ptr<QIODevice> file);
    std::unique_ptr<QIODevice> FDecompressor;
};

TReportContent OpenReportContent(std::unique_ptr<QIODevice> file);

// Whether content not yet read is an ncdu export: its first character other
// than white space opens a JSON array.
bool IsNcduExport(QIODevice& content);

} // namespace kelvane
