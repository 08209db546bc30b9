// The spreadsheet export against workbooks Python's openpyxl writes and
// reads, and the pieces of a report mail.
#include "reports/MailMessage.h"
#include "reports/SpreadsheetExport.h"
#include "scan/FolderData.h"
#include "scan/Root.h"
#include "scan/Roots.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kelvane;

namespace {

// Runs the script with python3 -c, so the extra arguments arrive as sys.argv[1] onwards, and waits
// up to 60 seconds. On a timeout or a nonzero exit it returns "python failed: " and the error
// output, which is not JSON.
QByteArray Python(const char* script, const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return "python failed: " + process.readAllStandardError();
    return process.readAllStandardOutput();
}

// Sheet names, and per sheet its cells as [value, type, format, bold].
QJsonArray Sheets(const QString& file)
{
    const QByteArray json = Python(R"(
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
print(json.dumps([{"name": s.title, "rows": s.max_row, "cells": {c.coordinate: [c.value, c.data_type, c.number_format, bool(c.font.b)]
    for row in s.iter_rows() for c in row if c.value is not None}} for s in book.worksheets]))
)",
                                   {file});
    // Output that is not JSON, such as Python's failure text, parses to an empty array, so the
    // sheet-count assertions fail instead of indexing into nothing.
    return QJsonDocument::fromJson(json).array();
}

// Each test gets a report root at "/srv/" holding five folders of 1 to 5 MiB: (i + 1) << 20 gives
// 1048576 for i = 0 and 5242880 for i = 4.
class SpreadsheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FRoot = FRoots.AddRoot(TRoot::CreateForReport(FRoots, QStringLiteral("/srv/")));
        for (int i = 0; i < 5; ++i) {
            auto* child = new TFolderData(FRoot->RootFolder.get(), false, "folder " + std::to_string(i), FRoot);
            child->SizeData().Size = int64_t(i + 1) << 20;
            // Adding each child's counters to the root keeps the root's totals equal to the sum of
            // its children, 15 MiB in all.
            FRoot->RootFolder->SizeData().Add(child->SizeData());
            FRoot->RootFolder->AppendChild(child);
        }
        FOptions.Media[emExcel].ExportFullBranch = true;
    }

    TRoots FRoots;
    TRoot* FRoot = nullptr;
    TExportOptions FOptions;
    // The temporary folder and every workbook written into it are removed when the fixture is
    // destroyed.
    QTemporaryDir FFolder;
};

TEST_F(SpreadsheetTest, ASheetStopsAtItsLastRowAndSaysSo)
{
    TSpreadsheetExport exporter(FOptions, viewtypes::Mega);
    // Only three of the five folders fit, so the cap is reached. Going over it gives a note, not
    // an error.
    exporter.MaximumRows = 8; // the title rows, the column titles and three folders
    const QString file = FFolder.filePath(QStringLiteral("cap.xlsx"));
    const TSpreadsheetResult result = exporter.Export(*FRoot->RootFolder, file);
    EXPECT_EQ(result.Error, QString());
    EXPECT_EQ(result.Notes, QStringList{QStringLiteral("The maximum number of 8 rows that an Excel sheet supports was exceeded.")});
    const QJsonArray sheets = Sheets(file);
    ASSERT_EQ(sheets.size(), 1);
    // The sheet ends exactly at the cap rather than being left out or overrun.
    EXPECT_EQ(sheets[0].toObject()[QStringLiteral("rows")].toInt(), 8);
}

// A workbook of another program keeps its sheets, values, formulas, number
// formats and bold cells behind the new sheet.
TEST_F(SpreadsheetTest, AnotherProgramsWorkbookIsCarriedOver)
{
    const QString file = FFolder.filePath(QStringLiteral("theirs.xlsx"));
    // Builds a two-sheet workbook: bold text, a number with its own format, a boolean, a formula
    // and a gap row on the first, one cell on the second. A failed run shows up in the size check
    // on before.
    Python(R"(
import sys, openpyxl
from openpyxl.styles import Font
book = openpyxl.Workbook()
data = book.active
data.title = "Daten"
data["A1"] = "Größe"
data["A1"].font = Font(bold=True)
data["B1"] = 1.5
data["B1"].number_format = '0.00" GB"'
data["C1"] = True
data["D1"] = "=B1*2"
data["A3"] = "third row"
book.create_sheet("Notes")["B2"] = 42
book.save(sys.argv[1])
)",
           {file});
    const QJsonArray before = Sheets(file);
    ASSERT_EQ(before.size(), 2);

    const QDateTime at(QDate(2024, 3, 5), QTime(12, 0, 7));
    TSpreadsheetExport exporter(FOptions, viewtypes::Mega);
    // With Now fixed, the new sheet's name can be predicted with SpreadsheetSheetName.
    exporter.Now = at;
    const TSpreadsheetResult result = exporter.Export(*FRoot->RootFolder, file);
    ASSERT_EQ(result.Error, QString());
    const QJsonArray after = Sheets(file);
    // The new sheet goes in front, and the two old sheets follow in their old order.
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(after[0].toObject()[QStringLiteral("name")].toString(), SpreadsheetSheetName(at, {}));
    // openpyxl reads formulas as their text by default, so a formula stored back as a value would
    // make these cells differ.
    EXPECT_EQ(after[1].toObject()[QStringLiteral("cells")], before[0].toObject()[QStringLiteral("cells")]);
    EXPECT_EQ(after[1].toObject()[QStringLiteral("name")].toString(), QStringLiteral("Daten"));
    // The second old sheet is compared whole: name, row count and cells.
    EXPECT_EQ(after[2].toObject(), before[1].toObject());
}

TEST(SpreadsheetSheetName, DateCharactersASheetNameCannotHoldAndTakenNames)
{
    // A fixed locale makes the short date predictable. The slashes and colons that a sheet name
    // cannot hold come out as dots and hyphens.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDateTime at(QDate(2024, 3, 5), QTime(7, 4, 9));
    EXPECT_EQ(SpreadsheetSheetName(at, {}), QStringLiteral("3.5.24 07-04-09"));
    // A taken name gets " (2)", and when that is taken too the number counts up to " (3)".
    EXPECT_EQ(SpreadsheetSheetName(at, {QStringLiteral("3.5.24 07-04-09")}), QStringLiteral("3.5.24 07-04-09 (2)"));
    EXPECT_EQ(SpreadsheetSheetName(at, {QStringLiteral("3.5.24 07-04-09"), QStringLiteral("3.5.24 07-04-09 (2)")}),
              QStringLiteral("3.5.24 07-04-09 (3)"));
    // Runs even after a failed EXPECT, so later tests see the system locale again.
    QLocale::setDefault(QLocale::system());
}

// ----------------------------------------------------------------------- mail

TEST(ReportMail, Recipients)
{
    struct TCase {
        QString Text;
        QStringList Recipients; // empty: refused with Error
        QString Error;
    };
    QString hundred;
    for (int i = 0; i < 100; ++i)
        hundred += QStringLiteral("r%1@example.org;").arg(i);
    const TCase cases[] = {
        {QStringLiteral("a@example.org, b@example.org"), {QStringLiteral("a@example.org"), QStringLiteral("b@example.org")}, {}},
        {QStringLiteral("a@example.org;b@example.org"), {QStringLiteral("a@example.org"), QStringLiteral("b@example.org")}, {}},
        {QStringLiteral(" a@example.org ;; b@example.org"), {QStringLiteral("a@example.org")}, {}},
        {QStringLiteral(""), {}, QStringLiteral("No recipient was given")},
        {QStringLiteral("a@example.org, Bob <b@example.org>"), {}, QStringLiteral("\"Bob <b@example.org>\" is not an e-mail address")},
        {QStringLiteral("a@b@example.org"), {}, QStringLiteral("\"a@b@example.org\" is not an e-mail address")},
        {QStringLiteral("@example.org"), {}, QStringLiteral("\"@example.org\" is not an e-mail address")},
        {hundred, {}, QStringLiteral("100 recipients were given; a report goes to at most 99")},
    };
    // Commas and semicolons both separate and blanks around entries are trimmed. A display-name
    // form, a second "@" or an empty part before "@" is refused, and so are more than 99
    // recipients. A refusal returns no list and fills error. On success error stays empty.
    for (const TCase& c : cases) {
        // Cut to 60 characters so the hundred-recipient case stays readable.
        SCOPED_TRACE(c.Text.left(60).toStdString());
        QString error;
        const std::optional<QStringList> recipients = ParseRecipients(c.Text, &error);
        EXPECT_EQ(recipients.value_or(QStringList()), c.Recipients);
        EXPECT_EQ(error, c.Error);
    }
}

TEST(ReportMail, QuotedPrintableKeepsLinesShortAndBytesExact)
{
    struct TCase {
        QByteArray Text;
        QByteArray Encoded;
    };
    // CRLF breaks pass through unchanged. A blank or tab before a break, "=" itself and bytes
    // above 127 become "=" plus two upper-case hex digits. A lone line feed is escaped and
    // followed by a soft break. 80 x's break after 75, so the line with its "=" is 76 long. An
    // escape is never split: 74 x's plus "=C3" and "=" would make 78, so both escapes move to the
    // next line.
    const TCase cases[] = {
        {"plain\r\nlines\r\n", "plain\r\nlines\r\n"},
        {"blank at the end \r\ntab\t\r\n", "blank at the end=20\r\ntab=09\r\n"},
        {"a=b \xc3\xbc", "a=3Db =C3=BC"},
        {"lone\nfeed", "lone=0A=\r\nfeed"},
        {QByteArray(80, 'x'), QByteArray(75, 'x') + "=\r\n" + QByteArray(5, 'x')},
        {QByteArray(74, 'x') + "\xc3\xbc", QByteArray(74, 'x') + "=\r\n=C3=BC"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        EXPECT_EQ(QuotedPrintable(c.Text), c.Encoded);
    }
}

TEST(ReportMail, HeadersAreFoldedAndEncoded)
{
    TMailMessage message;
    message.From = QStringLiteral("kelvane@example.org");
    for (int i = 0; i < 8; ++i)
        message.To.append(QStringLiteral("recipient%1@example.org").arg(i));
    message.Subject = QStringLiteral("Kelvane Professional Report - Größe ☃ of a folder with a long name indeed");
    message.Body = QStringLiteral("\r\nbody\r\n");
    const QByteArray rendered = message.Render();
    // The headers end at the first blank line, which the body's own leading CRLF follows.
    const QByteArray headers = rendered.left(rendered.indexOf("\r\n\r\n"));
    for (const QByteArray& line : headers.split('\n'))
        EXPECT_LE(line.size(), 79) << line.toStdString(); // 78 and the CR
    EXPECT_TRUE(headers.contains("To: recipient0@example.org, recipient1@example.org,"));
    // Folding continues the long To list on a line that starts with a blank.
    EXPECT_TRUE(headers.contains("\r\n recipient"));
    // The subject's non-ASCII text is sent as a base64 encoded word in UTF-8.
    EXPECT_TRUE(headers.contains("Subject: =?UTF-8?B?"));
    EXPECT_TRUE(headers.contains("Content-Type: text/plain; charset=UTF-8\r\n"));
    EXPECT_TRUE(rendered.endsWith("\r\n\r\nbody\r\n"));
}

} // namespace
