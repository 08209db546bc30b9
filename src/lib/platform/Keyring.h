#pragma once
#include <QString>
#include <optional>

namespace kelvane {

// A password kept in the desktop's keyring (the freedesktop Secret Service,
// GNOME Keyring or KWallet) under the attributes service, server and user,
// as `secret-tool store --label=... service S server H user U` stores it.
// Returns nothing, with the reason in error, when no keyring answers, none
// is stored or the keyring is locked.
std::optional<QString> KeyringPassword(const QString& service, const QString& server, const QString& user, QString* error);

// Stores a password under the same attributes; false with the reason in
// error when no keyring takes it.
bool KeyringStorePassword(const QString& service, const QString& server, const QString& user, const QString& password, QString* error);

// What the keyring module is handed (libsecret and GLib live there).
struct TKeyringRequest {
    const QString* Service;
    const QString* Server;
    const QString* User;
    QString* Password;
    QString* Error;
    bool Found;
};

} // namespace kelvane
