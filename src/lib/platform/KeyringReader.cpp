// The keyring half of the mail module: libsecret, loaded only by the runs
// that send mail.
#include "Keyring.h"

#include <libsecret/secret.h>

namespace {

// The schema secret-tool stores under: any attributes, matched by value.
const SecretSchema GenericSchema = {
    "org.freedesktop.Secret.Generic",
    SECRET_SCHEMA_DONT_MATCH_NAME,
    {
        {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SecretSchemaAttributeType(0)},
    },
    0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

} // namespace

// Exported under a C name so the loader can find it by name; Found is set only on success, so the
// caller's false stands for both failures below.
extern "C" [[gnu::visibility("default")]] void KelvaneKeyringPassword(kelvane::TKeyringRequest* request)
{
    GError* error = nullptr;
    // The attributes follow as name/value pairs ending with nullptr; each toUtf8 temporary lives
    // to the end of the call, so its constData stays valid while libsecret reads it.
    gchar* password = secret_password_lookup_sync(&GenericSchema, nullptr, &error, "service", request->Service->toUtf8().constData(),
                                                  "server", request->Server->toUtf8().constData(), "user",
                                                  request->User->toUtf8().constData(), nullptr);
    if (error) {
        *request->Error = QStringLiteral("the keyring did not answer: %1").arg(QString::fromUtf8(error->message));
        g_error_free(error);
        return;
    }
    // No error and no password means nothing matched the three attributes.
    if (!password) {
        *request->Error = QStringLiteral("the keyring holds no password for it");
        return;
    }
    *request->Password = QString::fromUtf8(password);
    request->Found = true;
    // The copy above is made first, since this frees the string libsecret returned.
    secret_password_free(password);
}

extern "C" [[gnu::visibility("default")]] void KelvaneKeyringStore(kelvane::TKeyringRequest* request)
{
    GError* error = nullptr;
    // The label shown in the keyring is the three attributes joined by blanks.
    const QByteArray label = QStringLiteral("%1 %2 %3").arg(*request->Service, *request->Server, *request->User).toUtf8();
    // Stored in the default collection; the call's result is what Found reports.
    request->Found = secret_password_store_sync(&GenericSchema, SECRET_COLLECTION_DEFAULT, label.constData(),
                                                request->Password->toUtf8().constData(), nullptr, &error, "service",
                                                request->Service->toUtf8().constData(), "server",
                                                request->Server->toUtf8().constData(), "user",
                                                request->User->toUtf8().constData(), nullptr);
    if (error) {
        *request->Error = QStringLiteral("the keyring did not answer: %1").arg(QString::fromUtf8(error->message));
        g_error_free(error);
    }
}
