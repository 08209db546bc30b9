/*
 * Builds a report mail for a scanned root and sends it. PrepareReportMail parses the recipients,
 * picks and checks the sender, gets the server through MailServerSettings, and then renders the
 * message. MailServerSettings validates the settings before it looks for a password, in a file or
 * in the keyring. SendReportByMail sends a prepared mail and wraps any error with the root's path.
 * Each step reports failure by returning nothing with the reason in the caller's error text, and
 * the steps after it are skipped.
 */
#include "ReportMail.h"

#include "GlobalOptions.h"
#include "lib/platform/InputFile.h"
#include "lib/platform/Keyring.h"
#include "lib/platform/LocalPath.h"
#include "scan/Root.h"

#include <QSysInfo>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvane {

namespace {

// The keyring entry's service attribute (secret-tool store ... service kelvane-smtp).
const QString KeyringService = QStringLiteral("kelvane-smtp");

// The first line of a file that only its owner, the user running us, may read.
std::optional<QString> PasswordFromFile(const QString& fileName, QString* error)
{
    QString why;
    const std::unique_ptr<QFile> file = OpenRegularFile(fileName, &why);
    if (!file) {
        *error = QStringLiteral("The password file \"%1\" cannot be read: %2").arg(fileName, why);
        return std::nullopt;
    }
    struct stat st;
    // The check runs on the handle that was opened, not on the name, so it covers the file that is
    // actually read. The owner must be the effective user and no group or other permission bit may
    // be set: mode 0600 or 0400 passes, while 0640 or 0604 is refused.
    if (::fstat(file->handle(), &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & (S_IRWXG | S_IRWXO))) {
        *error = QStringLiteral("The password file \"%1\" may be read by others: it must belong to you and be readable by you "
                                "only (chmod 600)")
                     .arg(fileName);
        return std::nullopt;
    }
    // Only the first line is used, and a longer line is cut off at the 4096 limit.
    QByteArray line = file->readLine(4096);
    // Trailing line ends are stripped, so "secret\r\n" gives "secret". An empty file gives an
    // empty password, not an error.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

// Maps the option to the sender's setting. ssStartTLS, and any value outside the listed cases,
// falls through to StartTls.
ESmtpSecurity Security(const TGlobalOptions& options)
{
    switch (options.SmtpSecurity) {
    case TGlobalOptions::ssNone:
        return ESmtpSecurity::None;
    case TGlobalOptions::ssTLS:
        return ESmtpSecurity::Tls;
    case TGlobalOptions::ssStartTLS:
        break;
    }
    return ESmtpSecurity::StartTls;
}

} // namespace

std::optional<TSmtpSettings> MailServerSettings(const TGlobalOptions& options, QString* error)
{
    TSmtpSettings s;
    s.Server = options.SmtpServer.trimmed();
    s.Port = options.SmtpPort;
    s.Security = Security(options);
    s.User = options.SmtpUser;
    s.CAFile = options.SmtpCAFile;
    s.TimeoutSeconds = options.SmtpTimeout;
    // Refused settings need no password: the keyring is not asked.
    if (const QString refused = SmtpSettingsError(s); !refused.isEmpty()) {
        *error = refused;
        return std::nullopt;
    }
    // Without a user there is no login, so no password is looked up.
    if (s.User.isEmpty())
        return s;
    std::optional<QString> password;
    // A named password file takes precedence over the keyring. PasswordFromFile has already
    // written its own reason into error.
    if (!options.SmtpPasswordFile.isEmpty()) {
        password = PasswordFromFile(options.SmtpPasswordFile, error);
    } else {
        QString why;
        // The keyring entry is found by service, server and user together, so each server and user
        // pair needs its own entry.
        password = KeyringPassword(KeyringService, s.Server, s.User, &why);
        if (!password)
            *error = QStringLiteral("No password for the mail user \"%1\" on %2: %3. Store it with secret-tool store --label=Kelvane "
                                    "service %4 server %2 user %1, or name a file that holds it in the option SmtpPasswordFile")
                         .arg(s.User, s.Server, why, KeyringService);
    }
    if (!password)
        return std::nullopt;
    s.Password = *password;
    return s;
}

QString MailSender(const TGlobalOptions& options)
{
    if (!options.SmtpSender.trimmed().isEmpty())
        return options.SmtpSender.trimmed();
    // The login comes from USER, else from the passwd entry of the effective uid. If both fail,
    // the result is "@host", and the IsMailAddress check in PrepareReportMail then judges it.
    QString login = qEnvironmentVariable("USER");
    if (login.isEmpty())
        if (const passwd* pw = ::getpwuid(::geteuid()))
            login = QString::fromLocal8Bit(pw->pw_name);
    return login + QLatin1Char('@') + QSysInfo::machineHostName();
}

std::optional<TPreparedMail> PrepareReportMail(TRoot& root, const QString& recipients, const TGlobalOptions& options, QString* error)
{
    TPreparedMail mail;
    std::optional<QStringList> to = ParseRecipients(recipients, error);
    if (!to)
        return std::nullopt;
    mail.Recipients = *to;
    mail.Sender = MailSender(options);
    // The sender is checked before the server settings, so a bad sender is reported without the
    // keyring being asked.
    if (!IsMailAddress(mail.Sender)) {
        *error = QStringLiteral("The sender \"%1\" is not an e-mail address: set the option SmtpSender").arg(mail.Sender);
        return std::nullopt;
    }
    std::optional<TSmtpSettings> server = MailServerSettings(options, error);
    if (!server)
        return std::nullopt;
    mail.Settings = *server;
    TMailMessage message = ReportMailMessage(root, options.ExportOptions());
    message.From = mail.Sender;
    message.To = mail.Recipients;
    message.MessageIdDomain = mail.Sender.section(QLatin1Char('@'), 1);
    mail.Message = message.Render();
    return mail;
}

QString SendReportByMail(TRoot& root, const QString& recipients, const TGlobalOptions& options)
{
    QString error;
    // Send runs only when preparing succeeded. An error from either step ends up in the same
    // wrapped message.
    if (const std::optional<TPreparedMail> mail = PrepareReportMail(root, recipients, options, &error))
        error = mail->Send();
    if (error.isEmpty())
        return {};
    return QStringLiteral("Sending the report of \"%1\" by e-mail failed: %2").arg(root.Path, error);
}

} // namespace kelvane
