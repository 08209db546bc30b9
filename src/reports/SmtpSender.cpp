/*
 * Works out the port and URL a mail server is reached at, turns down settings with no server or
 * with a log-in over plain text, and passes each send to a function looked up once in a separately
 * loaded mail module, which writes its result into the error text that SendMail returns.
 */
#include "SmtpSender.h"

#include "lib/platform/ProgramModule.h"

namespace kelvane {

int TSmtpSettings::EffectivePort() const
{
    // An explicit port always wins; with Port 0 the security picks it, so StartTls gives 587 and
    // Tls 465.
    if (Port > 0)
        return Port;
    switch (Security) {
    case ESmtpSecurity::None:
        return 25;
    case ESmtpSecurity::StartTls:
        return 587;
    case ESmtpSecurity::Tls:
        break;
    }
    return 465;
}

QString TSmtpSettings::Url() const
{
    // Only Tls takes the smtps scheme, where TLS starts with the connection; StartTls keeps smtp
    // and is upgraded by the module.
    return (Security == ESmtpSecurity::Tls ? QStringLiteral("smtps://") : QStringLiteral("smtp://")) + Server + QLatin1Char(':')
        + QString::number(EffectivePort());
}

QString SmtpSettingsError(const TSmtpSettings& settings)
{
    if (settings.Server.trimmed().isEmpty())
        return QStringLiteral("No mail server is set: name one with the option SmtpServer");
    // A user name means a log-in, and without encryption its password would be sent as plain text.
    if (!settings.User.isEmpty() && settings.Security == ESmtpSecurity::None)
        return QStringLiteral("The password for %1 would go over the network unencrypted: set SmtpSecurity to STARTTLS or TLS")
            .arg(settings.Server);
    return {};
}

QString SendMail(const TSmtpSettings& settings, const QString& sender, const QStringList& recipients, const QByteArray& message)
{
    if (const QString error = SmtpSettingsError(settings); !error.isEmpty())
        return error;
    using TSend = void (*)(const TSmtpRequest*);
    // Both statics live for the whole run: the lookup happens on the first call only, and a failed
    // lookup is not retried, so every later call reports the same reason.
    static std::string why;
    static const auto send = reinterpret_cast<TSend>(ProgramModuleFunction("libkelvane_mail.so", "KelvaneSendMail", &why));
    if (!send)
        return QStringLiteral("Mail cannot be sent: %1").arg(QString::fromStdString(why));
    QString error;
    // The request only points at the caller's objects, and the module writes its outcome through
    // Error before send returns.
    const TSmtpRequest request{&settings, &sender, &recipients, &message, &error};
    send(&request);
    return error;
}

} // namespace kelvane
