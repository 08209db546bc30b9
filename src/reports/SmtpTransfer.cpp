// The mail module: SMTP through libcurl, loaded only by the runs that send
// mail (libcurl brings a score of libraries a scan never needs).
#include "SmtpSender.h"

#include <curl/curl.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace kelvane {

namespace {

// One message being uploaded: Bytes is the caller's message and Sent is how many of its bytes
// libcurl has taken so far.
struct TUpload {
    const QByteArray& Bytes;
    qsizetype Sent = 0;
};

// Called by libcurl for more message bytes: it copies up to size times count bytes from where the
// last call stopped and returns how many. A 10000-byte message with 16384 bytes of room goes in
// one call, and the next call returns 0, which ends the upload.
size_t ReadMessage(char* buffer, size_t size, size_t count, void* data)
{
    auto& upload = *static_cast<TUpload*>(data);
    const size_t room = size * count;
    const size_t left = size_t(upload.Bytes.size() - upload.Sent);
    const size_t n = std::min(room, left);
    std::memcpy(buffer, upload.Bytes.constData() + upload.Sent, n);
    upload.Sent += qsizetype(n);
    return n;
}

using TCurl = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using TList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// Sends one message on a fresh easy handle; returns an empty text on success, or libcurl's reason
// with any details and the server's error code.
QString Send(const TSmtpRequest& request)
{
    static std::once_flag initialised;
    // curl_global_init must run once before any handle and is not safe to run from several threads
    // at once, so call_once guards it.
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    const TSmtpSettings& settings = *request.Settings;
    TCurl curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        return QStringLiteral("libcurl could not be started");
    CURL* c = curl.get();
    // libcurl writes a more precise message here when a step fails; zero-filled, so an empty first
    // byte means it wrote nothing.
    char details[CURL_ERROR_SIZE] = {};
    const QByteArray url = settings.Url().toUtf8();
    // SMTP envelope addresses go in angle brackets, as do the recipients below.
    const QByteArray from = ('<' + *request.Sender + '>').toUtf8();
    const QByteArray user = settings.User.toUtf8();
    const QByteArray password = settings.Password.toUtf8();
    const QByteArray caFile = settings.CAFile.toLocal8Bit();
    TList recipients(nullptr, curl_slist_free_all);
    for (const QString& to : *request.Recipients)
        recipients.reset(curl_slist_append(recipients.release(), ('<' + to + '>').toUtf8().constData()));
    TUpload upload{*request.Message};
    // A timeout of zero or less becomes one second.
    const long timeout = std::max(1, settings.TimeoutSeconds);

    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, details);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // Only SMTP and SMTPS are allowed, so the URL cannot make libcurl speak any other protocol.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Without this libcurl may use signals for its timeouts, which is not allowed when sends run
    // outside the main thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // No step may hang: connecting, each answer of the server, and a
    // transfer that stalls all end after the timeout.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // A transfer is given up once it moves under one byte a second for twice the timeout, so 120
    // seconds for a timeout of 60.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 2 * timeout); // a silent server is told by the response timeout
    if (settings.Security == ESmtpSecurity::StartTls)
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL)); // never falls back to plain text
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    if (!user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(c, CURLOPT_READFUNCTION, ReadMessage);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    // Upload mode with the exact size, so the message is sent as the mail's data.
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(upload.Bytes.size()));

    const CURLcode result = curl_easy_perform(c);
    if (result == CURLE_OK)
        return {};
    QString reason = QString::fromUtf8(curl_easy_strerror(result));
    // The details are added only when they say more than libcurl's generic text for the code.
    if (details[0] && std::strcmp(details, curl_easy_strerror(result)) != 0)
        reason += QStringLiteral(" (") + QString::fromUtf8(details).trimmed() + QLatin1Char(')');
    long answer = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer);
    // The server's last reply code is added when it is 400 or more, where 4xx means the refusal is
    // temporary and 5xx that it is permanent.
    if (answer >= 400)
        reason += QStringLiteral(", the server answered %1").arg(answer);
    return reason;
}

} // namespace

} // namespace kelvane

// The exported C entry point that the sender looks up by name; it stores the result of the send in
// the request's error text.
extern "C" [[gnu::visibility("default")]] void KelvaneSendMail(const kelvane::TSmtpRequest* request)
{
    *request->Error = kelvane::Send(*request);
}
