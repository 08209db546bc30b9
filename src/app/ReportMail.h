#pragma once
#include "reports/MailMessage.h"
#include "reports/SmtpSender.h"

#include <QString>
#include <optional>

namespace kelvane {

class TGlobalOptions;
class TRoot;

// A report mail ready to go: the server with its password, the envelope
// and the rendered message.
struct TPreparedMail {
    TSmtpSettings Settings;
    QString Sender;
    QStringList Recipients;
    QByteArray Message;

    // Sends it; returns an empty text or the error. May run on any thread.
    QString Send() const { return SendMail(Settings, Sender, Recipients, Message); }
};

// The mail server of the options with its password: from SmtpPasswordFile
// (a file only its owner may read), else from the keyring. Returns nothing,
// with the reason in error, when no server is set or a user's password
// cannot be had.
std::optional<TSmtpSettings> MailServerSettings(const TGlobalOptions& options, QString* error);

// The sender of report mails: SmtpSender, else the login name at this host.
QString MailSender(const TGlobalOptions& options);

// The report of a root for the recipients of a recipient text. Returns
// nothing, with the reason in error.
std::optional<TPreparedMail> PrepareReportMail(TRoot& root, const QString& recipients, const TGlobalOptions& options, QString* error);

// Sends the report of a root, as the unattended run does; an empty text or
// "Sending the report of ... failed: ...".
QString SendReportByMail(TRoot& root, const QString& recipients, const TGlobalOptions& options);

} // namespace kelvane
