/*
 * Reads the saved scan history of one root from an XML report. The parser keeps one entry per Root
 * element whose path attribute equals the root's path, ignoring case, and fills it from that
 * element's Date, Freespace, SizeData and pattern children. At the Root's end it drops the entry
 * when its patterns differ from the current ones. ReadHistoryData parses bytes, ReadHistory reads
 * a file first, and GetHistory loads a root's history on demand and keeps it on the root. No file,
 * or no entry left, gives null; a read or parse failure gives null plus a message.
 */
#include "HistoryReader.h"

#include "XMLFileStream.h"
#include "XMLReportParser.h"
#include "scan/Roots.h"

#include <QFile>
#include <climits>

namespace kelvane {

namespace {

// The name is decoded from UTF-8 before the comparison, so "root" and "ROOT" both match "Root".
bool SameIgnoringCase(std::string_view a, const char* b)
{
    return QString::fromUtf8(a.data(), qsizetype(a.size())).compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Counts and order must agree, while case is ignored per pattern: {"*.tmp"} equals {"*.TMP"}, but
// {"a","b"} differs from {"b","a"}.
bool SamePatterns(const QStringList& a, const QStringList& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].compare(b[i], Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

class THistoryReader : public TReportParser {
public:
    THistoryReader(const QString& path, const QStringList& patterns)
        : FPath(path)
        , FPatterns(patterns)
    {
    }

    // Created at the first matching Root, so it stays null when the document names no such root.
    std::unique_ptr<THistoryDataCollection> Entries;

private:
    void OnStart(std::string_view n, const TReportAttributes& a) override
    {
        if (SameIgnoringCase(n, "Root")) {
            const std::optional<std::string_view> path = a.Find("path");
            // Reset at every Root start, so the children of a Root for another path are ignored.
            FCurrent = nullptr;
            if (path && QString::fromUtf8(path->data(), qsizetype(path->size())).compare(FPath, Qt::CaseInsensitive) == 0) {
                if (!Entries)
                    Entries = std::make_unique<THistoryDataCollection>();
                FCurrent = &Entries->emplace_back();
            }
        } else if (FCurrent && SameIgnoringCase(n, "SizeData")) {
            FCurrent->SizeData = Counters(a);
        }
    }

    void OnEnd(std::string_view n, const std::string& text) override
    {
        // Elements outside a matching Root end here unread.
        if (!FCurrent)
            return;
        if (SameIgnoringCase(n, "Root")) {
            // Scans made with other exclusions are not comparable.
            if (!SamePatterns(FCurrent->Patterns, FPatterns))
                Entries->pop_back();
            FCurrent = nullptr;
        } else if (SameIgnoringCase(n, "Date")) {
            bool ok = false;
            // The date is a number written as text and trimmed first; a non-numeric date stops the
            // whole parse, and the message becomes ReadHistoryData's error.
            FCurrent->Date = QByteArray::fromStdString(Trimmed(text)).toDouble(&ok);
            if (!ok)
                throw TReportStop{QStringLiteral("Invalid date \"%1\"").arg(QString::fromStdString(text))};
        } else if (SameIgnoringCase(n, "Freespace")) {
            FCurrent->Freespace = ToNumber(text, "Freespace");
        } else if (SameIgnoringCase(n, "pattern")) {
            // Patterns are collected in document order and compared at the Root's end.
            FCurrent->Patterns.append(QString::fromStdString(Trimmed(text)));
        }
    }

    QString FPath;
    QStringList FPatterns;
    // The entry of the Root being read; null outside a matching one.
    THistoryData* FCurrent = nullptr;
};

} // namespace

std::unique_ptr<THistoryDataCollection> ReadHistoryData(const QByteArray& data, const QString& path,
                                                        const QStringList& excludePatterns, QString* error)
{
    THistoryReader reader(path, excludePatterns);
    const QString message = reader.Parse(data);
    if (!message.isEmpty()) {
        if (error)
            *error = message;
        return nullptr;
    }
    // Every matching Root may have been dropped for its patterns; that empty collection is
    // returned as null, like no history at all.
    if (reader.Entries && reader.Entries->empty())
        return nullptr;
    return std::move(reader.Entries);
}

std::unique_ptr<THistoryDataCollection> ReadHistory(const QString& historyFile, const QString& path,
                                                    const QStringList& excludePatterns, QString* error)
{
    QFile file(historyFile);
    // A missing history file is not an error: null comes back and error stays untouched.
    if (!file.exists())
        return nullptr;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Could not parse XML file %1!\r\n\r\n%2").arg(historyFile, file.errorString());
        return nullptr;
    }
    QString message;
    auto entries = ReadHistoryData(file.readAll(), path, excludePatterns, &message);
    if (!message.isEmpty() && error)
        *error = QStringLiteral("Could not parse XML file %1!\r\n\r\n%2").arg(historyFile, message);
    return entries;
}

const THistoryDataCollection* GetHistory(TRoot& root)
{
    // No error text is passed here. A null result leaves History empty, so the next call reads the
    // file again.
    if (!root.History && !root.Roots.HistoryFilePath.isEmpty())
        root.History = ReadHistory(root.Roots.HistoryFilePath, root.Path, root.ExcludePatterns.Patterns());
    return root.History.get();
}

} // namespace kelvane
