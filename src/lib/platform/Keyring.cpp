#include "Keyring.h"

#include "ProgramModule.h"

namespace kelvane {

std::optional<QString> KeyringPassword(const QString& service, const QString& server, const QString& user, QString* error)
{
    using TLookup = void (*)(TKeyringRequest*);
    static std::string why;
    static const auto lookup = reinterpret_cast<TLookup>(ProgramModuleFunction("libkelvane_mail.so", "KelvaneKeyringPassword", &why));
    if (!lookup) {
        *error = QStringLiteral("the keyring cannot be read: %1").arg(QString::fromStdString(why));
        return std::nullopt;
    }
    QString password;
    TKeyringRequest request{&service, &server, &user, &password, error, false};
    lookup(&request);
    if (!request.Found)
        return std::nullopt;
    return password;
}

} // namespace kelvane
