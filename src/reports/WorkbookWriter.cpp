/*
 * Builds an Office Open XML workbook with libxlsxwriter inside a private temporary folder and
 * hands its bytes back. The constructor creates the workbook; AddSheet sets the current sheet that
 * every write call targets; Format caches formats by number format and boldness so equal styles
 * share one; Finish closes the workbook, clears both handles and reads the file back. When the
 * workbook could not be created, the write calls do nothing and AddSheet and Finish return the
 * reason.
 */
#include "WorkbookWriter.h"

#include <QFile>
#include <xlsxwriter.h>

namespace kelvane {

namespace {

// The most characters a cell may hold; texts are cut by QString length, so this counts UTF-16
// units.
constexpr int MaximumTextLength = 32767;

} // namespace

TWorkbookWriter::TWorkbookWriter()
{
    // Without a folder FWorkbook stays null, which every later call checks.
    if (!FFolder.isValid())
        return;
    // Kept in the member because Finish reads the finished file back from this path.
    FPath = QFile::encodeName(FFolder.filePath(QStringLiteral("workbook.xlsx")));
    QByteArray temporary = QFile::encodeName(FFolder.path());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go to a temporary file as they are written
    options.tmpdir = temporary.data();
    options.use_zip64 = LXW_TRUE;
    FWorkbook = workbook_new_opt(FPath.constData(), &options);
}

TWorkbookWriter::~TWorkbookWriter()
{
    if (FWorkbook) {
        // Closing is the only way to free a workbook; its file is dropped
        // with the temporary folder.
        workbook_close(FWorkbook);
    }
}

int TWorkbookWriter::MaximumRows()
{
    return LXW_ROW_MAX;
}

QString TWorkbookWriter::AddSheet(const QString& name)
{
    if (!FWorkbook)
        return QStringLiteral("no temporary folder could be made");
    const QByteArray utf8 = name.toUtf8();
    if (const lxw_error refused = workbook_validate_sheet_name(FWorkbook, utf8.constData()); refused != LXW_NO_ERROR)
        return QString::fromUtf8(lxw_strerror(refused));
    FSheet = workbook_add_worksheet(FWorkbook, utf8.constData());
    return FSheet ? QString() : QStringLiteral("the sheet could not be added");
}

lxw_format* TWorkbookWriter::Format(const QString& numberFormat, bool bold)
{
    if (numberFormat.isEmpty() && !bold)
        return nullptr;
    // The prefix keeps bold and plain apart: "0.00" bold is "b|0.00", plain is "|0.00".
    const QString key = (bold ? QStringLiteral("b|") : QStringLiteral("|")) + numberFormat;
    // Formats belong to the workbook, so each distinct style is added once and reused for every
    // later cell.
    if (lxw_format* known = FFormats.value(key))
        return known;
    lxw_format* format = workbook_add_format(FWorkbook);
    if (!numberFormat.isEmpty())
        format_set_num_format(format, numberFormat.toUtf8().constData());
    if (bold)
        format_set_bold(format);
    FFormats.insert(key, format);
    return format;
}

void TWorkbookWriter::WriteNumber(int row, int column, double value, const QString& numberFormat, bool bold)
{
    if (FSheet)
        worksheet_write_number(FSheet, lxw_row_t(row), lxw_col_t(column), value, Format(numberFormat, bold));
}

void TWorkbookWriter::WriteText(int row, int column, const QString& text, bool bold)
{
    if (FSheet)
        worksheet_write_string(FSheet, lxw_row_t(row), lxw_col_t(column), text.left(MaximumTextLength).toUtf8().constData(),
                               Format({}, bold));
}

void TWorkbookWriter::WriteCell(const TWorkbookCell& cell)
{
    if (!FSheet)
        return;
    lxw_format* format = Format(cell.NumberFormat, cell.Bold);
    const auto row = lxw_row_t(cell.Row);
    const auto column = lxw_col_t(cell.Column);
    switch (cell.Kind) {
    case TWorkbookCell::ckNumber:
        worksheet_write_number(FSheet, row, column, cell.Number, format);
        break;
    case TWorkbookCell::ckBoolean:
        worksheet_write_boolean(FSheet, row, column, cell.Number != 0, format);
        break;
    case TWorkbookCell::ckFormula:
        // The formula text comes without "=", and its last result is stored with it, so readers
        // can show a value without recalculating.
        worksheet_write_formula_num(FSheet, row, column, cell.Text.toUtf8().constData(), format, cell.Number);
        break;
    case TWorkbookCell::ckText:
        worksheet_write_string(FSheet, row, column, cell.Text.left(MaximumTextLength).toUtf8().constData(), format);
        break;
    }
}

void TWorkbookWriter::SetColumnWidth(int column, double width)
{
    if (FSheet)
        worksheet_set_column(FSheet, lxw_col_t(column), lxw_col_t(column), width, nullptr);
}

std::optional<QByteArray> TWorkbookWriter::Finish(QString* error)
{
    if (!FWorkbook) {
        *error = QStringLiteral("no temporary folder could be made");
        return std::nullopt;
    }
    const lxw_error result = workbook_close(FWorkbook);
    // Cleared so the destructor does not close the workbook a second time and later writes are
    // ignored.
    FWorkbook = nullptr;
    FSheet = nullptr;
    if (result != LXW_NO_ERROR) {
        *error = QString::fromUtf8(lxw_strerror(result));
        return std::nullopt;
    }
    // FPath was encoded with encodeName; decodeName turns it back into the same file name.
    QFile file(QFile::decodeName(FPath));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    return file.readAll();
}

} // namespace kelvane
