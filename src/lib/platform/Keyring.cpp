/*
 * Reaches the keyring through functions looked up by name in libkelvane_mail.so, each called with
 * a TKeyringRequest that points at the caller's strings; the module fills Password, Error and
 * Found.
 */
#include "Keyring.h"

#include "ProgramModule.h"

namespace kelvane {

std::optional<QString> KeyringPassword(const QString& service, const QString& server, const QString& user, QString* error)
{
    using TLookup = void (*)(TKeyringRequest*);
    static std::string why;
    // Resolved once, on the first call; if that fails, every later call reports the same reason
    // from why without trying again.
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

bool KeyringStorePassword(const QString& service, const QString& server, const QString& user, const QString& password, QString* error)
{
    using TStore = void (*)(TKeyringRequest*);
    static std::string why;
    static const auto store = reinterpret_cast<TStore>(ProgramModuleFunction("libkelvane_mail.so", "KelvaneKeyringStore", &why));
    if (!store) {
        *error = QStringLiteral("the keyring cannot be written: %1").arg(QString::fromStdString(why));
        return false;
    }
    // Copied because the request holds a writable pointer; Found carries whether storing
    // succeeded.
    QString secret = password;
    TKeyringRequest request{&service, &server, &user, &secret, error, false};
    store(&request);
    return request.Found;
}

} // namespace kelvane
