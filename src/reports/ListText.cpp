/*
 * Turns a table of captions and rows into delimited text and saves it. TListTable::Text builds CR
 * LF lines from escaped fields. SaveListToFile picks its defaults from the file name and creates
 * the folder. A .csv file is written as UTF-8 with its byte-order mark, any other file as UTF-16LE
 * with its mark. The mark is written only into a new file.
 */
#include "ListText.h"

#include "BufferedFileStream.h"
#include "lib/ListSeparator.h"
#include "lib/platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>

namespace kelvane {

namespace {

QString Field(const QString& text, const QString& quote)
{
    // Without a quote, tabs and line breaks in a cell become blanks, so a cell cannot split a row
    // or add a tab-separated column: "a\tb" becomes "a b".
    if (quote.isEmpty()) {
        QString flat = text;
        for (QChar& c : flat)
            if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
                c = QLatin1Char(' ');
        return flat;
    }
    QString quoted = text;
    // Quote characters inside are doubled: with a double quote, ab"c becomes "ab""c".
    quoted.replace(quote, quote + quote);
    return quote + quoted + quote;
}

QString Line(const QStringList& cells, const QString& separator, const QString& quote)
{
    QStringList fields;
    fields.reserve(cells.size());
    for (const QString& cell : cells)
        fields.append(Field(cell, quote));
    return fields.join(separator) + QStringLiteral("\r\n");
}

} // namespace

QString TListTable::Text(const QString& separator, const QString& quote, bool includeHeader) const
{
    QString text;
    if (includeHeader)
        text += Line(Captions, separator, quote);
    for (const QStringList& row : Rows)
        text += Line(row, separator, quote);
    return text;
}

QString SaveListToFile(const TListTable& list, const QString& fileName, bool append, bool includeHeader, QString quote, QString separator)
{
    // ".csv" in any case selects UTF-8 and, when no quote is given, the double quote.
    const bool csv = fileName.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
    if (separator.isEmpty())
        separator = ListSeparator();
    if (quote.isEmpty() && csv)
        quote = QStringLiteral("\"");
    const QString folder = ExtractFileDir(QFileInfo(fileName).absoluteFilePath());
    if (!ForceDirectories(folder))
        return QStringLiteral("Could not create the folder %1").arg(folder);

    TBufferedFileStream file;
    if (const QString error = file.Open(fileName, append); !error.isEmpty())
        return QStringLiteral("An error occurred while opening the file: ") + fileName + QStringLiteral("\r\n") + error;
    const QString text = list.Text(separator, quote, includeHeader);
    // Appending to an existing file adds no second mark in the middle of its text.
    const bool mark = file.IsNewFile();
    if (csv) {
        if (mark)
            file.WriteBuffered(QByteArray("\xEF\xBB\xBF"));
        file.WriteBuffered(text.toUtf8());
    } else {
        if (mark)
            file.WriteBuffered(QByteArray("\xFF\xFE"));
        QStringEncoder utf16(QStringEncoder::Utf16LE);
        file.WriteBuffered(QByteArray(utf16(text)));
    }
    if (const QString error = file.Commit(); !error.isEmpty())
        return QStringLiteral("An error occurred while writing to the file: ") + fileName + QStringLiteral("\r\n") + error;
    return {};
}

} // namespace kelvane
