/*
 * Runs inside a helper process. It loads libsmbclient and routes the session's credential lookups
 * back to the program over the socket. It then announces readiness with the signature and answers
 * list requests one at a time. Every answer starts with two int32 values, the error and the errno
 * behind it, followed by the packed records.
 */
#include "SmbHelperServer.h"

#include "SmbClientLibrary.h"
#include "SmbDirectoryListing.h"
#include "SmbSession.h"

#include <cerrno>

namespace kelvane {

int TSmbHelperServer::Run()
{
    std::string why;
    if (!TSmbClientLibrary::Load(&why)) {
        FChannel.Send(TSmbHelperChannel::mtUnable, why.empty() ? std::string("libsmbclient cannot be loaded") : why);
        return 1;
    }
    TSmbSession& session = TSmbSession::Instance();
    // Credential lookups made by the library inside this process become a question over the
    // socket. Any send or receive failure, or a reply of another type, yields empty credentials,
    // which the library treats as a guest.
    session.SetCredentialsSource([this](const QString& server, const QString& share) {
        TMessageWriter question;
        question.PutText(server.toStdString());
        question.PutText(share.toStdString());
        uint32_t type = 0;
        std::string answer;
        TSmbCredentials credentials;
        if (!FChannel.Send(TSmbHelperChannel::mtAskCredentials, question.Bytes()) || !FChannel.Receive(type, answer)
            || type != TSmbHelperChannel::mtCredentials)
            return credentials; // the program is gone: the request fails and the next read ends the helper
        TMessageReader reader(answer);
        for (QString* text : {&credentials.User, &credentials.Password, &credentials.Domain}) {
            const std::string_view bytes = reader.GetText();
            *text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        }
        return credentials;
    });
    if (!FChannel.Send(TSmbHelperChannel::mtReady, TSmbHelperChannel::Signature()))
        return 1;
    uint32_t type = 0;
    std::string request;
    // The loop ends when the program closes the socket, on an error, or on any message type other
    // than mtList; each of these exits with 0.
    while (FChannel.Receive(type, request) && type == TSmbHelperChannel::mtList)
        Answer(request);
    return 0;
}

void TSmbHelperServer::Answer(std::string_view request)
{
    TSmbSession& session = TSmbSession::Instance();
    TMessageReader reader(request);
    const uint64_t generation = reader.Get<uint64_t>();
    const int32_t timeout = reader.Get<int32_t>();
    const std::string path(reader.GetText());
    // The program's credentials or timeout changed: so do ours.
    if (generation != FGeneration) {
        FGeneration = generation;
        // Either branch bumps the session generation, so the context drops cached connections
        // before the next listing. SetTimeout also forgets connections.
        if (timeout != session.Timeout())
            session.SetTimeout(timeout);
        else
            session.ForgetConnections();
    }
    TMessageWriter answer;
    // These two zeros are placeholders for the header. Records must follow the header, and the
    // error is only known after the last one, so the replace below overwrites them.
    answer.Put(int32_t(0));
    answer.Put(int32_t(0));
    TSmbDirectoryListing listing;
    TFindRecord record;
    // errno is cleared so that a nonzero systemError comes from OpenHere and not from earlier
    // work.
    errno = 0;
    int32_t error = listing.OpenHere(path, record);
    int systemError = errno;
    if (error == 0) {
        while (listing.Next(record))
            answer.PutRecord(record);
        error = listing.Error();
        systemError = errno;
    }
    // A success sends 0 for both fields. systemError is only kept when there is an error.
    const int32_t header[2] = {error, error ? int32_t(systemError) : 0};
    answer.Bytes().replace(0, sizeof header, reinterpret_cast<const char*>(header), sizeof header);
    FChannel.Send(TSmbHelperChannel::mtListing, answer.Bytes());
}

} // namespace kelvane
