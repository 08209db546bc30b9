#pragma once
#include "lib/platform/SmbSession.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QLineEdit;

namespace kelvane {

// Asks for the user and password of a share that refused the credentials it
// had; may keep them in the keyring. The password never goes to the settings.
class TShareCredentialsDialog : public QDialog {
    Q_OBJECT
public:
    TShareCredentialsDialog(const QString& server, const QString& share, QWidget* parent = nullptr);
    TSmbCredentials Credentials() const;
    bool Remember() const;

    // The prompt the window gives the SMB session: the dialog, then the
    // keyring when asked to remember.
    static std::optional<TSmbCredentials> Ask(QWidget* parent, const QString& server, const QString& share);

private:
    QLineEdit* FUser;
    QLineEdit* FPassword;
    QCheckBox* FRemember;
};

} // namespace kelvane
