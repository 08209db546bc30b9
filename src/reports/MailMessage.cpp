/*
 * Builds and renders the report mail. ReportMailMessage takes the subject from the root's title
 * and the body from its text export. Render writes the headers, with To and Subject folded, a
 * fresh Message-ID and the body as UTF-8 quoted-printable. ParseRecipients, using IsMailAddress,
 * checks a recipient text before its addresses go into To.
 */
#include "MailMessage.h"

#include "TextExport.h"
#include "lib/ApplicationInfo.h"
#include "scan/FolderData.h"
#include "scan/Root.h"

#include <QUuid>

namespace kelvane {

namespace {

constexpr int MaximumRecipients = 99;
constexpr int HeaderLineLength = 78;

bool IsPrintableAscii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

// "Name: words" folded at blanks so that no line is longer than 78.
QByteArray FoldedHeader(const QByteArray& name, const QStringList& words, const QByteArray& separator)
{
    // The trimmed separator follows every word but the last: To with "a" and "b" gives "To: a, b"
    // plus CR LF.
    QByteArray header = name + ": ";
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QByteArray word = words[i].toUtf8() + (i + 1 < words.size() ? separator.trimmed() : QByteArray());
        const bool first = i == 0;
        // The +1 counts the blank before the word. The first word is never moved, so a first word
        // longer than the line stays where it is.
        if (!first && header.size() - lineStart + 1 + word.size() > HeaderLineLength) {
            header += "\r\n ";
            // The continuation line starts with the blank just written, so that blank counts
            // toward the new line's length.
            lineStart = header.size() - 1;
        } else if (!first) {
            header += ' ';
        }
        header += word;
    }
    return header + "\r\n";
}

// A subject with characters beyond ASCII as encoded words (RFC 2047), each
// holding whole characters.
QByteArray SubjectHeader(const QString& subject)
{
    if (IsPrintableAscii(subject))
        return FoldedHeader("Subject", subject.split(QLatin1Char(' ')), " ");
    QStringList words;
    QByteArray chunk;
    const QList<uint> characters = subject.toUcs4();
    for (uint c : characters) {
        // Each code point is encoded alone, so a chunk never splits a UTF-8 sequence.
        const QByteArray bytes = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1).toUtf8();
        // A chunk is closed before the character that would take it past 39 bytes, so a 4-byte
        // character after 36 bytes starts a new encoded word.
        if (chunk.size() + bytes.size() > 39) { // 52 characters of base64: the line stays within 78
            words.append(QStringLiteral("=?UTF-8?B?") + QString::fromLatin1(chunk.toBase64()) + QStringLiteral("?="));
            chunk.clear();
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty())
        words.append(QStringLiteral("=?UTF-8?B?") + QString::fromLatin1(chunk.toBase64()) + QStringLiteral("?="));
    return FoldedHeader("Subject", words, " ");
}

} // namespace

QByteArray QuotedPrintable(const QByteArray& text)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(text.size() + text.size() / 8);
    // Text is split at LF; each piece but the last that ends in CR is a CR LF line, and any other
    // LF is encoded as data.
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype l = 0; l < lines.size(); ++l) {
        QByteArray line = lines[l];
        // The last piece has no break after it, so a CR there is encoded as "=0D".
        const bool crlf = line.endsWith('\r') && l + 1 < lines.size();
        if (crlf)
            line.chop(1);
        int column = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const auto c = uchar(line[i]);
            const bool last = i + 1 == line.size();
            // Blanks at a line's end would be dropped on the way.
            const bool literal = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last);
            const int width = literal ? 1 : 3;
            // Room for the soft break's "=", unless this is the line's last piece.
            if (column + width > (last ? 76 : 75)) {
                out += "=\r\n";
                column = 0;
            }
            if (literal) {
                out += char(c);
            } else {
                out += '=';
                // The byte's two halves as uppercase hex: 0xC3 becomes "=C3".
                out += hex[c >> 4];
                out += hex[c & 15];
            }
            column += width;
        }
        // A bare LF becomes "=0A" plus a soft break, so the decoded text keeps it while the wire
        // line still ends in CR LF.
        if (l + 1 < lines.size())
            out += crlf ? "\r\n" : "=0A=\r\n";
    }
    return out;
}

QByteArray TMailMessage::Render() const
{
    QByteArray m;
    m += "Date: " + Date.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    m += "From: " + From.toUtf8() + "\r\n";
    m += FoldedHeader("To", To, ",");
    m += SubjectHeader(Subject);
    // A new UUID is taken at each call, so rendering the same message twice gives two different
    // IDs.
    m += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + '@' + MessageIdDomain.toUtf8() + ">\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: text/plain; charset=UTF-8\r\n";
    m += "Content-Transfer-Encoding: quoted-printable\r\n";
    m += "X-Mailer: " + ApplicationTitle().toUtf8() + ' ' + ProgramVersion().toUtf8() + "\r\n";
    m += "\r\n";
    m += QuotedPrintable(Body.toUtf8());
    // Ends the message with a line break even when the encoded body ends without one.
    if (!m.endsWith("\r\n"))
        m += "\r\n";
    return m;
}

TMailMessage ReportMailMessage(TRoot& root, const TExportOptions& options)
{
    TMailMessage message;
    message.Subject = ApplicationTitle() + QStringLiteral(" Report - ") + root.GetTitle();
    message.Body = ExportTextToString(*root.RootFolder, options);
    return message;
}

bool IsMailAddress(const QString& text)
{
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    // A leading "@", a trailing "@" and a second "@" are all rejected: "a@b" passes, while "@b",
    // "a@" and "a@b@c" fail.
    if (at <= 0 || at + 1 >= text.size() || text.indexOf(QLatin1Char('@'), at + 1) >= 0)
        return false;
    for (QChar c : text)
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F || QStringLiteral("<>,;\"()[]\\").contains(c))
            return false;
    return true;
}

std::optional<QStringList> ParseRecipients(const QString& text, QString* error)
{
    QString separated = text;
    // Commas become semicolons, so both separators split alike.
    separated.replace(QLatin1Char(','), QLatin1Char(';'));
    QStringList recipients;
    for (const QString& part : separated.split(QLatin1Char(';'))) {
        const QString address = part.trimmed();
        if (address.isEmpty())
            break; // an empty part ends the list
        if (!IsMailAddress(address)) {
            *error = QStringLiteral("\"%1\" is not an e-mail address").arg(address);
            return std::nullopt;
        }
        recipients.append(address);
    }
    if (recipients.isEmpty()) {
        *error = QStringLiteral("No recipient was given");
        return std::nullopt;
    }
    // The count is checked only after every part passed, so 100 valid addresses fail here.
    if (recipients.size() > MaximumRecipients) {
        *error = QStringLiteral("%1 recipients were given; a report goes to at most %2").arg(recipients.size()).arg(MaximumRecipients);
        return std::nullopt;
    }
    return recipients;
}

} // namespace kelvane
