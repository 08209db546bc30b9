#pragma once
#include "ExportOptions.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace kelvane {

class TRoot;

// A plain-text mail: what the report mail holds and how it goes over the
// wire (RFC 5322 headers, the body in UTF-8 as quoted-printable, so that
// every line stays short and every character arrives as it was).
struct TMailMessage {
    QString From;
    QStringList To;
    QString Subject;
    QString Body;
    QDateTime Date = QDateTime::currentDateTime();
    QString MessageIdDomain = QStringLiteral("localhost");

    QByteArray Render() const;
};

// The report of a root as a mail: the subject names the root, the body is
// the text report of its tree (the text export's header and columns).
TMailMessage ReportMailMessage(TRoot& root, const TExportOptions& options);

// The recipients of a recipient text: "," and ";" separate them, blanks
// around each are dropped, an empty part ends the list. Returns nothing,
// with the reason in error, for no recipient, more than 99, or a part that
// is not a plain address (name@domain).
std::optional<QStringList> ParseRecipients(const QString& text, QString* error);

// Whether text is a plain address: one "@" with text on both sides, and
// nothing that could end a protocol line or a header (blanks, control
// characters, "<", ">", ",", ";", quotes).
bool IsMailAddress(const QString& text);

// Bytes as quoted-printable (RFC 2045): lines end with CR LF as in the
// text, no encoded line is longer than 76 characters.
QByteArray QuotedPrintable(const QByteArray& text);

} // namespace kelvane
