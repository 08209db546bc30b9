#pragma once
#include "Workbook.h"

#include <QHash>
#include <QString>
#include <QTemporaryDir>
#include <optional>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace kelvane {

// Writes an Office Open XML workbook (".xlsx") with libxlsxwriter. Sheets
// are written one after the other, each row by row (rows in ascending
// order), so that a sheet of a million rows needs little memory. The
// workbook is built in a private temporary folder; Finish hands back its
// bytes for the caller to put in place.
class TWorkbookWriter {
public:
    TWorkbookWriter();
    ~TWorkbookWriter();
    TWorkbookWriter(const TWorkbookWriter&) = delete;
    TWorkbookWriter& operator=(const TWorkbookWriter&) = delete;

    // The rows of a sheet hold at most this many rows (1,048,576).
    static int MaximumRows();

    // Starts a sheet; cells written from now on go there. Returns an empty
    // text or the reason the name was refused.
    QString AddSheet(const QString& name);
    void WriteNumber(int row, int column, double value, const QString& numberFormat = {}, bool bold = false);
    // Texts longer than a cell may hold (32,767 characters) are cut.
    void WriteText(int row, int column, const QString& text, bool bold = false);
    // A cell carried over from another workbook.
    void WriteCell(const TWorkbookCell& cell);
    // Width in characters.
    void SetColumnWidth(int column, double width);

    // Writes the workbook; returns its bytes, or nothing with the reason in error.
    std::optional<QByteArray> Finish(QString* error);

private:
    lxw_format* Format(const QString& numberFormat, bool bold);

    QTemporaryDir FFolder;
    QByteArray FPath;
    lxw_workbook* FWorkbook = nullptr;
    lxw_worksheet* FSheet = nullptr;
    QHash<QString, lxw_format*> FFormats;
};

} // namespace kelvane
