/*
 * Asks for a share's user name and password in a small form. Credentials passes the two fields to
 * the same parser that reads a credentials text of username= and password= lines. Ask runs the
 * dialog modally and returns no value when it is cancelled or yields empty credentials. When
 * Remember is checked, Ask also stores the credentials in the keyring.
 */
#include "ShareCredentialsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

namespace kelvane {

TShareCredentialsDialog::TShareCredentialsDialog(const QString& server, const QString& share, QWidget* parent)
    : QDialog(parent)
    , FUser(new QLineEdit(this))
    , FPassword(new QLineEdit(this))
    , FRemember(new QCheckBox(tr("Remember in keyring"), this))
{
    setWindowTitle(tr("Credentials for //%1/%2").arg(server, share));
    FPassword->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout(this);
    form->addRow(new QLabel(tr("The share //%1/%2 asks for a user name and password.").arg(server, share), this));
    form->addRow(tr("&User (DOMAIN/user):"), FUser);
    form->addRow(tr("&Password:"), FPassword);
    form->addRow(FRemember);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TSmbCredentials TShareCredentialsDialog::Credentials() const
{
    // Only the user name is trimmed; the password goes in as typed, leading and trailing spaces
    // included.
    return ParseSmbCredentials(QStringLiteral("username=%1\npassword=%2").arg(FUser->text().trimmed(), FPassword->text()));
}

bool TShareCredentialsDialog::Remember() const
{
    return FRemember->isChecked();
}

std::optional<TSmbCredentials> TShareCredentialsDialog::Ask(QWidget* parent, const QString& server, const QString& share)
{
    TShareCredentialsDialog dialog(server, share, parent);
    // Credentials parses the fields anew on each call; a cancel or an empty result returns nothing
    // and skips the keyring.
    if (dialog.exec() != QDialog::Accepted || dialog.Credentials().IsEmpty())
        return std::nullopt;
    const TSmbCredentials credentials = dialog.Credentials();
    QString error;
    // A failed keyring store only shows a warning with the store's error text; the credentials are
    // still returned.
    if (dialog.Remember() && !TSmbSession::StoreInKeyring(server, share, credentials, &error))
        QMessageBox::warning(parent, dialog.windowTitle(), tr("The password was not kept: %1").arg(error));
    return credentials;
}

} // namespace kelvane
