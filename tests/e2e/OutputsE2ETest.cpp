// Spreadsheet, e-mail and printed report, each read back by an independent
// reader: Python's openpyxl for workbooks, a real SMTP server (aiosmtpd) and
// Python's email package for mail, poppler's pdftotext for printed pages.
#include "ProgramRunner.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Both the workbook reader and the SMTP server below run under this interpreter, named by absolute
// path so no PATH lookup is involved.
const QString Python = QStringLiteral("/usr/bin/python3");

// Runs a helper tool for up to 60 seconds and returns its standard output. On a timeout or a
// nonzero exit code it returns a bracketed text with the tool's standard error instead, so the
// assertion that compares the result fails and shows why.
QByteArray RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // waitForFinished returns false when the 60 seconds pass, so a hung tool is treated the same
    // as one that failed.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return "<" + program.toUtf8() + " failed: " + process.readAllStandardError() + ">";
    return process.readAllStandardOutput();
}

// Every sheet of a workbook as openpyxl reads it: name, and per cell its
// coordinate, value, type ("n" number, "s" text), number format and bold.
QJsonArray ReadWorkbook(const QString& file)
{
    // Prints one JSON array, with one object per sheet. Each non-empty cell maps to [value,
    // data_type, number_format, bold]. Empty cells are left out, so asking for an absent
    // coordinate gives an empty QJsonArray rather than an error.
    static const char* script = R"(
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
out = []
for sheet in book.worksheets:
    cells = {}
    for row in sheet.iter_rows():
        for c in row:
            if c.value is not None:
                cells[c.coordinate] = [c.value, c.data_type, c.number_format, bool(c.font.b)]
    out.append({"name": sheet.title, "cells": cells})
print(json.dumps(out))
)";
    // The script goes in through -c and the workbook path arrives as sys.argv[1]. A failure text
    // from RunTool is not JSON.
    const QByteArray json = RunTool(Python, {"-c", script, file});
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // EXPECT rather than ASSERT because the function returns a value. When the text is not an
    // array, array() yields an empty array, so the callers' size checks fail as well.
    EXPECT_TRUE(document.isArray()) << json.toStdString();
    return document.array();
}

// Compact JSON text lets whole cell arrays be compared with EXPECT_EQ while a mismatch prints
// readable text.
std::string Json(const QJsonArray& array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString();
}

// The "<missing>" marker makes a failed read show up as a mismatch in the comparison rather than
// as an empty file.
QByteArray ReadBytes(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Writes the bytes and then sets the mode explicitly, so the result does not depend on the umask.
// The password cases rely on 0600 against 0644. An ASSERT failing here returns only from this
// helper.
void WriteFile(const QString& name, const QByteArray& bytes, int mode = 0600)
{
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // encodeName turns the path into the local 8-bit bytes that chmod expects.
    ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), mode_t(mode)), 0);
}

class OutputsE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        Root = Dir.path() + "/tree";
        Out = Dir.path() + "/out";
        ASSERT_TRUE(QDir().mkpath(Out));
        // The literals are UTF-8 bytes, so fromUtf8 is needed for the snowman name to become the
        // right QString.
        for (const char* folder : {"/big", "/small", "/Bücher ☃"})
            ASSERT_TRUE(QDir().mkpath(Root + QString::fromUtf8(folder)));
        // 3 << 20 is 3145728 bytes. Adding s.txt gives the root's 3155728 bytes, which the
        // spreadsheet and print expectations derive from.
        WriteFile(Root + "/big/data.bin", QByteArray(3 << 20, 'k'));
        WriteFile(Root + "/small/s.txt", QByteArray(10000, 's'));
    }

    TProgramResult Run(QStringList arguments)
    {
        arguments.prepend("/NOGUI");
        // Every run gets /NOGUI in front and a 120000 limit passed to the runner.
        return Runner.Run(arguments, 120000);
    }

    QTemporaryDir Dir;
    TProgramRunner Runner;
    QString Root;
    QString Out;
};

// ---------------------------------------------------------------- spreadsheet

TEST_F(OutputsE2E, SpreadsheetHoldsRealNumbersAndKeepsTheEarlierSheets)
{
    // Names that a careless writer would turn into markup, a formula or
    // broken XML: they must arrive as the same text.
    const QByteArray hostile[] = {"=SUM(1;2)", "a \"q\" <b> & c", "ctl\x01x", "bad\xff"};
    // The folders are created with raw bytes because "bad\xff" is not valid UTF-8 and could not
    // pass through a QString path.
    for (const QByteArray& name : hostile)
        ASSERT_EQ(::mkdir((QFile::encodeName(Root) + "/" + name).constData(), 0755), 0);

    // The name is given with .xls on purpose: the run must still succeed, write s.xlsx instead and
    // say so on standard error.
    auto r = Run({"/EXPAND", "2", "/EXCEL", Out + "/s.xls", Root});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Err, QString("Spreadsheets are written as .xlsx workbooks: \"%1/s.xls\" is written as \"%1/s.xlsx\"\n").arg(Out));
    EXPECT_FALSE(QFile::exists(Out + "/s.xls"));
    const QJsonArray first = ReadWorkbook(Out + "/s.xlsx");
    ASSERT_EQ(first.size(), 1);
    const QJsonObject sheet = first[0].toObject();
    // The sheet's name must match the pattern digits.digits.two-digits followed by three
    // dash-separated pairs of digits, so it differs with each run.
    EXPECT_TRUE(QRegularExpression("^\\d{1,2}\\.\\d{1,2}\\.\\d\\d \\d\\d-\\d\\d-\\d\\d$").match(sheet["name"].toString()).hasMatch())
        << sheet["name"].toString().toStdString();
    const QJsonObject cells = sheet["cells"].toObject();
    // A coordinate that is not present yields an empty array, so any indexed comparison on it
    // fails instead of crashing.
    auto cell = [&cells](const char* at) { return cells[at].toArray(); };
    EXPECT_TRUE(cell("A1")[0].toString().startsWith("Kelvane Professional Report, "));
    EXPECT_TRUE(cell("A1")[3].toBool());
    EXPECT_EQ(cell("A2")[0].toString(), Root + "/");
    // Row 1 holds the bold title, row 2 the root with a trailing slash and row 5 the bold column
    // titles. Data starts at row 6.
    EXPECT_EQ(cell("A5"), QJsonArray({"Full Path", "s", "General", true}));
    EXPECT_EQ(cell("B5")[0].toString(), "Size");
    // The root's row: numbers in MB, counts and a share.
    EXPECT_EQ(cell("A6")[0].toString(), Root);
    EXPECT_EQ(cell("B6")[1].toString(), "n");
    // 3155728 / 1048576 ≈ 3.00954. It is stored as a real number, and the MB shown to the reader
    // comes only from the number format.
    EXPECT_DOUBLE_EQ(cell("B6")[0].toDouble(), (3 * 1048576.0 + 10000) / 1048576.0);
    EXPECT_EQ(cell("B6")[2].toString(), "0.0\" MB\"");
    // Two files. The seven folders are big, small, the snowman folder and the four hostile names.
    EXPECT_EQ(cell("D6"), QJsonArray({2, "n", "0", false})) << "files";
    EXPECT_EQ(cell("E6"), QJsonArray({7, "n", "0", false})) << "folders";
    EXPECT_EQ(cell("F6")[2].toString(), "0.0%");
    QStringList names;
    for (auto it = cells.begin(); it != cells.end(); ++it)
        if (it.key().startsWith('A'))
            names.append(it.value().toArray()[0].toString());
    // Bytes that are not printable UTF-8 come out as literal backslash escapes, for example \x01
    // and \xFF, written here as "\\x01" in C++.
    for (const char* expected : {"/big", "/small", "/Bücher ☃", "/=SUM(1;2)", "/a \"q\" <b> & c", "/ctl\\x01x", "/bad\\xFF"})
        EXPECT_TRUE(names.contains(Root + QString::fromUtf8(expected))) << expected << "\n" << names.join('\n').toStdString();
    // Any cell whose text begins with "=" must have the data type "s", so the folder "=SUM(1;2)"
    // stays text and is never evaluated.
    for (auto it = cells.begin(); it != cells.end(); ++it)
        if (it.value().toArray()[0].toString().startsWith("=")) {
            EXPECT_EQ(it.value().toArray()[1].toString(), "s") << "a name is never a formula";
        }

    // A second export goes in front; the first sheet stays as it was.
    r = Run({"/Decimals", "2", "/EXCEL", Out + "/s.xlsx", Root});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    const QJsonArray second = ReadWorkbook(Out + "/s.xlsx");
    ASSERT_EQ(second.size(), 2);
    EXPECT_EQ(second[1].toObject(), first[0].toObject());
    EXPECT_NE(second[0].toObject()["name"], second[1].toObject()["name"]);
    // With /Decimals 2 the size format gains a second decimal place, which proves the new sheet
    // used the new options.
    EXPECT_EQ(second[0].toObject()["cells"].toObject()["B6"].toArray()[2].toString(), "0.00\" MB\"");
    // The temporary folder's removal goes by text and cannot name these.
    for (const QByteArray& name : hostile)
        ::rmdir((QFile::encodeName(Root) + "/" + name).constData());
}

// With IncludeHeader off, the column titles move to row 1 and the root's row moves to row 2.
TEST_F(OutputsE2E, SpreadsheetVariants)
{
    // A1 and B2 are the expected [value, type, format, bold] arrays for those cells.
    struct TCase {
        const char* What;
        QStringList Arguments;
        QJsonArray A1, B2; // B2's number is compared apart, to 12 digits
    };
    const QList<TCase> cases = {
        {"without the header the titles are the first row",
         {"/Media1\\IncludeHeader", "false"},
         QJsonArray({"Full Path", "s", "General", true}),
         QJsonArray({(3 * 1048576.0 + 10000) / 1048576.0, "n", "0.0\" MB\"", false})},
        {"plain numbers are byte counts",
         {"/Media1\\IncludeHeader", "false", "/UsePlainNumbers", "true"},
         QJsonArray({"Full Path", "s", "General", true}),
         QJsonArray({3 * 1048576 + 10000, "n", "0", false})},
        {"sizes in KB without decimals",
         {"/Media1\\IncludeHeader", "false", "/SizeUnit", "Kilo", "/Decimals", "0"},
         QJsonArray({"Full Path", "s", "General", true}),
         QJsonArray({(3 * 1048576.0 + 10000) / 1024.0, "n", "0\" KB\"", false})},
    };
    // Each case writes its own numbered file. Reusing one file would push the earlier sheets
    // behind the new one, and index 0 would still be the newest sheet, but old sheets would
    // accumulate.
    for (int i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(c.What);
        const QString file = Out + "/" + QString::number(i) + ".xlsx";
        const auto r = Run(c.Arguments + QStringList{"/EXCEL", file, Root});
        ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
        const QJsonObject cells = ReadWorkbook(file)[0].toObject()["cells"].toObject();
        EXPECT_EQ(Json(cells["A1"].toArray()), Json(c.A1));
        QJsonArray b2 = cells["B2"].toArray();
        // The tolerance is relative. For example, 3155728 / 1024 = 3081.765625 allows a difference
        // of about 3e-9. The value is then overwritten so the rest of the array is compared
        // exactly.
        EXPECT_NEAR(b2[0].toDouble(), c.B2[0].toDouble(), c.B2[0].toDouble() * 1e-12);
        b2[0] = c.B2[0];
        EXPECT_EQ(Json(b2), Json(c.B2));
    }
}

// An existing .xlsx that is not a zip archive must stay byte for byte untouched, the run must exit
// with 1, and /SAVE must still write its text file.
TEST_F(OutputsE2E, AWorkbookThatCannotBeReadIsLeftAsItIs)
{
    const QString file = Out + "/notes.xlsx";
    WriteFile(file, "my own notes, not a workbook", 0644);
    const auto r = Run({"/EXCEL", file, "/SAVE", Out + "/r.txt", Root});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, QString("The workbook \"%1\" could not be read, so it was left as it is: it is not a workbook (Not a zip archive)\n").arg(file));
    EXPECT_EQ(ReadBytes(file), "my own notes, not a workbook");
    EXPECT_TRUE(QFile::exists(Out + "/r.txt")) << "the other outputs are written";
}

// ---------------------------------------------------------------------- mail

// A real SMTP server for one test: stores what it accepts as JSON files.
class TSmtpServer {
public:
    // Starts the server script with its own storage folder. The first line the script prints on
    // standard output is taken as the port. Messages are stored as 0.json, 1.json and so on.
    explicit TSmtpServer(const QStringList& options = {})
    {
        FServer.start(Python, QStringList{SMTP_SERVER_SCRIPT, "--folder", FFolder.path()} + options);
        // If nothing arrives within 30 seconds the expectation fails, and Port stays empty, so
        // later runs fail as well.
        EXPECT_TRUE(FServer.waitForReadyRead(30000)) << FServer.readAllStandardError().toStdString();
        Port = FServer.readLine().trimmed();
    }
    ~TSmtpServer()
    {
        // If the server does not end within 10 seconds, it is killed so the test cannot hang.
        FServer.closeWriteChannel(); // the server ends when its input closes
        if (!FServer.waitForFinished(10000))
            FServer.kill();
    }
    // A message that is missing reads as "<missing>", which is not JSON, so the result is an empty
    // object.
    QJsonObject Message(int n) const
    {
        return QJsonDocument::fromJson(ReadBytes(FFolder.filePath(QString::number(n) + ".json"))).object();
    }
    // Counts the stored messages by the number of .json files in the folder.
    int Count() const { return int(QDir(FFolder.path()).entryList({"*.json"}).size()); }

    QString Port;

private:
    QTemporaryDir FFolder;
    QProcess FServer;
};

// Points the program at the loopback server. The security value, such as ssNone or ssStartTLS, is
// passed through as written.
QStringList ServerOptions(const QString& port, const char* security)
{
    return {"/SmtpServer", "127.0.0.1", "/SmtpPort", port, "/SmtpSecurity", security, "/SmtpSender", "kelvane@example.org"};
}

// A certificate for 127.0.0.1, made for the test.
void MakeCertificate(const QString& folder)
{
    RunTool("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", folder + "/key.pem", "-out", folder + "/cert.pem",
                        "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    ASSERT_TRUE(QFile::exists(folder + "/cert.pem"));
}

// Two recipients in one comma-separated option must both end up in the envelope, while the To
// header keeps the text as written. Body lines must stay at most 78 characters.
TEST_F(OutputsE2E, TheReportArrivesWholeByMail)
{
    TSmtpServer server;
    const auto r = Run(ServerOptions(server.Port, "ssNone")
                       + QStringList{"/TITLE", "Größe ☃ report", "/SAVE", Out + "/r.txt", "/EMAIL", "a@example.org, b@example.org", Root});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Err, "");
    ASSERT_EQ(server.Count(), 1);
    const QJsonObject mail = server.Message(0);
    EXPECT_EQ(mail["from"].toString(), "kelvane@example.org");
    EXPECT_EQ(mail["to"].toArray(), QJsonArray({"a@example.org", "b@example.org"}));
    EXPECT_EQ(mail["subject"].toString(), "Kelvane Professional Report - Größe ☃ report");
    const QJsonObject headers = mail["headers"].toObject();
    EXPECT_EQ(headers["To"].toString(), "a@example.org, b@example.org");
    EXPECT_EQ(headers["MIME-Version"].toString(), "1.0");
    EXPECT_EQ(mail["content_type"].toString(), "text/plain");
    EXPECT_EQ(mail["charset"].toString(), "utf-8");
    EXPECT_LE(mail["longest_line"].toInt(), 78);
    // The body is the text report, as the text export writes it (but for the
    // minute in its first line).
    auto withoutStamp = [](QString text) { return text.remove(QRegularExpression("Report, [^\r]*")); };
    const QString body = mail["body"].toString();
    EXPECT_EQ(withoutStamp(body), withoutStamp(QString::fromUtf8(ReadBytes(Out + "/r.txt"))));
    // The tab after the name shows that the body keeps the text report's columns.
    EXPECT_TRUE(body.contains(Root + "/Bücher ☃\t")) << body.toStdString();
}

TEST_F(OutputsE2E, MailOverStartTlsWithLogIn)
{
    MakeCertificate(Dir.path());
    // The server requires STARTTLS with this certificate and the login "reporter". The password
    // holds a space and a non-ASCII letter, and the password files add a trailing newline.
    TSmtpServer server({"--cert", Dir.path() + "/cert.pem", "--key", Dir.path() + "/key.pem", "--user", "reporter", "--password", "s3cret ü"});
    const QString good = Dir.path() + "/good.pw";
    const QString wrong = Dir.path() + "/wrong.pw";
    const QString open = Dir.path() + "/open.pw";
    WriteFile(good, "s3cret ü\n");
    WriteFile(wrong, "guess\n");
    WriteFile(open, "s3cret ü\n", 0644);
    const QStringList login = {"/SmtpUser", "reporter", "/SmtpCAFile", Dir.path() + "/cert.pem"};
    // Every failure message starts with this prefix, which holds the root with a trailing slash.
    const QString failed = QString("Sending the report of \"%1/\" by e-mail failed: ").arg(Root);
    struct TCase {
        const char* What;
        QStringList Arguments;
        int ExitCode;
        QString Err;
    };
    const QList<TCase> cases = {
        {"the right password", login + QStringList{"/SmtpPasswordFile", good}, 0, ""},
        {"a wrong password", login + QStringList{"/SmtpPasswordFile", wrong}, 1, failed + "Login denied, the server answered 535\n"},
        {"a password file others may read", login + QStringList{"/SmtpPasswordFile", open}, 1,
         failed + QString("The password file \"%1\" may be read by others: it must belong to you and be readable by you only (chmod 600)\n").arg(open)},
        {"a certificate nobody vouches for", {"/SmtpUser", "reporter", "/SmtpPasswordFile", good}, 1,
         failed + "SSL peer certificate or SSH remote key was not OK (SSL certificate problem: self-signed certificate)\n"},
    };
    // All four cases run against the same server, so the count below holds messages from every
    // case together.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const auto r = Run(ServerOptions(server.Port, "ssStartTLS") + c.Arguments + QStringList{"/EMAIL", "a@example.org", Root});
        EXPECT_EQ(r.ExitCode, c.ExitCode);
        EXPECT_EQ(r.Err.toStdString(), c.Err.toStdString());
    }
    // Only the first case may deliver. A wrong password, a readable password file and an
    // unverified certificate each stop the message.
    ASSERT_EQ(server.Count(), 1) << "only the right password sends";
    EXPECT_TRUE(server.Message(0)["tls"].toBool());
    EXPECT_TRUE(server.Message(0)["authenticated"].toBool());
}

TEST_F(OutputsE2E, MailFailuresSayWhatWentWrong)
{
    TSmtpServer server({"--refuse", "nobody@example.org"});
    TSmtpServer silent({"--silent"});
    const QString failed = QString("Sending the report of \"%1/\" by e-mail failed: ").arg(Root);
    struct TCase {
        const char* What;
        QStringList Arguments;
        QString Err;
    };
    // Each case must exit with 1 and give exactly its message, while /SAVE still writes the text
    // report.
    const QList<TCase> cases = {
        {"no server", {"/EMAIL", "a@example.org"}, failed + "No mail server is set: name one with the option SmtpServer\n"},
        {"a refused recipient", ServerOptions(server.Port, "ssNone") + QStringList{"/EMAIL", "a@example.org;nobody@example.org"},
         failed + "Failed sending data to the peer (RCPT failed: 550), the server answered 550\n"},
        {"a recipient that is no address", ServerOptions(server.Port, "ssNone") + QStringList{"/EMAIL", "a@example.org, b c@example.org"},
         failed + "\"b c@example.org\" is not an e-mail address\n"},
        {"a line break in an address", ServerOptions(server.Port, "ssNone") + QStringList{"/EMAIL", "a@example.org\r\nRCPT TO:<x@y>"},
         failed + "\"a@example.org\r\nRCPT TO:<x@y>\" is not an e-mail address\n"},
        {"a password without encryption", ServerOptions(server.Port, "ssNone") + QStringList{"/SmtpUser", "me", "/EMAIL", "a@example.org"},
         failed + "The password for 127.0.0.1 would go over the network unencrypted: set SmtpSecurity to STARTTLS or TLS\n"},
        {"a server that never answers", ServerOptions(silent.Port, "ssNone") + QStringList{"/SmtpTimeout", "2", "/EMAIL", "a@example.org"},
         failed + "Timeout was reached ("},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const auto r = Run(c.Arguments + QStringList{"/SAVE", Out + "/r.txt", Root});
        EXPECT_EQ(r.ExitCode, 1);
        // A text ending in "(" is the start of the message: libcurl words
        // its timeouts in more than one way.
        if (c.Err.endsWith('('))
            EXPECT_TRUE(r.Err.startsWith(c.Err)) << r.Err.toStdString();
        else
            EXPECT_EQ(r.Err.toStdString(), c.Err.toStdString());
        EXPECT_TRUE(QFile::exists(Out + "/r.txt")) << "the other outputs are written";
    }
    EXPECT_EQ(server.Count(), 0);
}

// ------------------------------------------------------------------ printing

// The text of each page of a PDF file.
QStringList PdfPages(const QString& file)
{
    // pdftotext -layout writes to "-", meaning standard output. Pages are separated by form feeds,
    // and the empty piece after the last one is dropped.
    QStringList pages = QString::fromUtf8(RunTool("pdftotext", {"-layout", file, "-"})).split('\f');
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

TEST_F(OutputsE2E, PrintedReportRepeatsItsColumnTitlesOnEveryPage)
{
    // Creates 80 folders, "folder 01" to "folder 80", each with a "profile" subfolder. The
    // width-2, zero-padded arg makes "01". With /EXPAND 3 these rows fill exactly three pages.
    for (int i = 1; i <= 80; ++i)
        ASSERT_TRUE(QDir().mkpath(QString("%1/small/folder %2/profile").arg(Root).arg(i, 2, 10, QChar('0'))));
    auto r = Run({"/PrinterName", "pdf:" + Out + "/r.pdf", "/EXPAND", "3", "/PRINT", Root});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Err, "");

    const QStringList pages = PdfPages(Out + "/r.pdf");
    ASSERT_EQ(pages.size(), 3) << pages.join("\n=====\n").toStdString();
    EXPECT_TRUE(pages[0].contains("Kelvane Professional Report, "));
    EXPECT_TRUE(pages[0].contains("Drive: "));
    // 3155728 bytes print as 3.0 MB at one decimal.
    EXPECT_TRUE(pages[0].contains(QRegularExpression("This Folder:\\s+Size: 3\\.0 MB\\s+Allocated: ")));
    for (int p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        // Every page must repeat the column titles. Its last line must hold the root with a slash
        // and that page's number.
        EXPECT_TRUE(pages[p].contains(QRegularExpression("(^|\\n)\\s*Name\\s+Size\\s+Allocated\\s"))) << pages[p].toStdString();
        EXPECT_TRUE(pages[p].contains(QRegularExpression(QString("\\n\\s*%1/\\s+Page %2\\s*$").arg(QRegularExpression::escape(Root)).arg(p + 1))))
            << pages[p].toStdString();
    }
    const QString all = pages.join('\n');
    // Each folder row appears exactly once, so no row is lost or printed twice at a page break.
    for (int i = 1; i <= 80; ++i)
        EXPECT_EQ(all.count(QRegularExpression(QString("(^|\\n)[ \\t]*folder %1\\s").arg(i, 2, 10, QChar('0')))), 1) << i;
    // Names come out letter for letter: "fi" is never printed as a ligature.
    EXPECT_EQ(all.count(QRegularExpression("(^|\\n)[ \\t]*profile\\s")), 80);
    EXPECT_TRUE(all.contains(QRegularExpression("\\n[ \\t]*Bücher ☃\\s")));
    // The PDF's metadata must carry the report title with the root, plus slash, in parentheses.
    EXPECT_TRUE(RunTool("pdfinfo", {Out + "/r.pdf"}).contains(("Kelvane Professional Report, (" + Root + "/)").toUtf8()));

    // The first page only, for two roots: the second one's file is numbered.
    r = Run({"/PrinterName", "pdf:" + Out + "/first.pdf", "/EXPAND", "3", "/PRINT1", Root + "/small", Root + "/big"});
    // /PRINT1 prints one page per root. The second root goes to a file with _2 appended to its
    // name.
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    const QStringList small = PdfPages(Out + "/first.pdf");
    const QStringList big = PdfPages(Out + "/first_2.pdf");
    ASSERT_EQ(small.size(), 1);
    ASSERT_EQ(big.size(), 1);
    EXPECT_TRUE(small[0].contains(QRegularExpression("/small/\\s+Page 1\\s*$"))) << small[0].toStdString();
    EXPECT_TRUE(big[0].contains(QRegularExpression("/big/\\s+Page 1\\s*$"))) << big[0].toStdString();
}



// CUPS_SERVER points at a socket that does not exist, so no printer can be found. The run must
// fail with the PDF hint while the /SAVE text is still written.
TEST_F(OutputsE2E, WithoutAPrinterPrintingFailsClearly)
{
    QProcessEnvironment noPrinters;
    noPrinters.insert("CUPS_SERVER", Dir.path() + "/no-cups.sock");
    const auto r = Runner.Run({"/NOGUI", "/PRINT", "/SAVE", Out + "/r.txt", Root}, 120000, &noPrinters);
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, QString("The report of \"%1/\" was not printed: No printer is installed. To print into a PDF file, set the option "
                             "PrinterName to pdf: followed by the file's path\n")
                         .arg(Root));
    EXPECT_TRUE(QFile::exists(Out + "/r.txt"));
}

} // namespace
