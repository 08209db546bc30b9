#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kelvane {

// How a mail server is reached.
enum class ESmtpSecurity { None, StartTls, Tls };

struct TSmtpSettings {
    QString Server;
    int Port = 0; // 0: 25 without encryption, 587 with STARTTLS, 465 with TLS
    ESmtpSecurity Security = ESmtpSecurity::StartTls;
    QString User;     // empty: no log-in
    QString Password;
    QString CAFile;   // certificates to trust instead of the system's
    int TimeoutSeconds = 60;

    int EffectivePort() const;
    // "smtp://server:port" or "smtps://server:port".
    QString Url() const;
};

// What makes the settings unusable: no server, or a password that would
// go unencrypted. Empty when they may be used.
QString SmtpSettingsError(const TSmtpSettings& settings);

// Sends a rendered message over SMTP to every recipient, from sender. No
// step waits longer than the timeout. Returns an empty text, or why the
// server or the connection refused the mail (the recipient refused, the
// log-in denied, the certificate not trusted ...). A password is never
// sent without encryption.
QString SendMail(const TSmtpSettings& settings, const QString& sender, const QStringList& recipients, const QByteArray& message);

// What the mail module is handed (libcurl lives there, loaded by the runs
// that send mail).
struct TSmtpRequest {
    const TSmtpSettings* Settings;
    const QString* Sender;
    const QStringList* Recipients;
    const QByteArray* Message;
    QString* Error;
};

} // namespace kelvane
