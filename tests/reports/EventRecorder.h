#pragma once
#include "reports/ReportPartParser.h"
#include "reports/XMLReportParser.h"

#include <QBuffer>
#include <optional>
#include <string>

// What a report parser hands over, written down as text (all but the end
// of the document element), read in one pass or as one part in chunks of a
// given size.
class TEventRecorder : public kelvane::TReportParser {
public:
    // The events, or nothing when the one pass refuses the document.
    static std::optional<std::string> OnePass(const QByteArray& document)
    {
        TEventRecorder recorder;
        if (!recorder.Parse(document).isEmpty())
            return std::nullopt;
        return recorder.FEvents;
    }

    // The document read as one part, all but its last end tag, which the
    // part's suffix closes; nothing when the part gives up.
    static std::optional<std::string> InChunks(const QByteArray& document, size_t chunkSize)
    {
        const qsizetype end = document.lastIndexOf("</");
        if (end < 0)
            return std::nullopt;
        QBuffer input;
        input.setData(document);
        input.open(QIODevice::ReadOnly);
        TEventRecorder recorder;
        const std::string closing = document.mid(end).trimmed().toStdString();
        if (!kelvane::TReportPartParser(recorder, chunkSize).Parse(input, end, {}, [&] { return std::optional(closing); }))
            return std::nullopt;
        return recorder.FEvents;
    }

protected:
    void OnStart(std::string_view name, const kelvane::TReportAttributes& attributes) override
    {
        FEvents.append("<").append(name);
        for (const char* n : {"a", "b", "name", "Size", "fullpath", "IsFilesNode"})
            if (const std::optional<std::string_view> value = attributes.Find(n))
                FEvents.append(" ").append(n).append("=[").append(*value).append("]");
        FEvents.append(">");
    }
    void OnEnd(std::string_view name, const std::string& text) override
    {
        if (Depth() == 0)
            return; // the document element's end: a part's unseen suffix holds it
        FEvents.append("[").append(text).append("]</").append(name).append(">");
    }

private:
    std::string FEvents;
};
