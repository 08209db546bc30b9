#pragma once
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

struct _SMBCCTX;

namespace kelvane {

struct TSmbClientLibrary;

// A user's name, password and domain for one server or share.
struct TSmbCredentials {
    QString User;
    QString Password;
    QString Domain;
    bool IsEmpty() const { return User.isEmpty(); }
    // The text of a credentials file holding them.
    QString FileText() const;
};

// Reads the text of an `smbclient -A` file: "username = ...", "password = ...",
// "domain = ..." lines; a user written "DOMAIN/user" or "DOMAIN\user" carries
// its domain.
TSmbCredentials ParseSmbCredentials(const QString& text);

// Whether a path names a server or something on it ("//server..." as bytes).
bool IsSmbPath(std::string_view path);
// The libsmbclient URL of a server path: "//server/share/a b" becomes
// "smb://server/share/a b"; "%" and "?" in names are escaped, since the
// library decodes and splits at them.
std::string SmbUrl(std::string_view path);

// The program's access to SMB servers: where credentials come from and the
// one libsmbclient context every thread uses in turn. Guests need nothing; otherwise credentials are looked up, in this
// order, among those given in this run (a prompt answered), in the
// credentials file, then in the keyring.
class TSmbSession {
public:
    static TSmbSession& Instance();

    // A credentials file in `smbclient -A` format (empty: none). Refused,
    // with the reason, when it cannot be read or others than its owner may
    // read it.
    bool SetCredentialsFile(const QString& path, QString* error);
    QString CredentialsFile() const;

    // Credentials that hold for the rest of the run (share empty: every
    // share of the server). Contexts made before forget their connections.
    void Remember(const QString& server, const QString& share, const TSmbCredentials& credentials);
    TSmbCredentials CredentialsFor(const QString& server, const QString& share);
    // Keeps the credentials of a share in the keyring for later runs.
    static bool StoreInKeyring(const QString& server, const QString& share, const TSmbCredentials& credentials, QString* error);

    // Where a helper process gets credentials from: the program that started
    // it. Consulted before anything else when set.
    using TCredentialsSource = std::function<TSmbCredentials(const QString& server, const QString& share)>;
    void SetCredentialsSource(TCredentialsSource source);

    // Asked, on the thread that scans a share root, when the server refused
    // the credentials it had: returns new ones or nothing (cancelled). Set by
    // the window; unattended runs have none.
    using TPrompt = std::function<std::optional<TSmbCredentials>(const QString& server, const QString& share)>;
    void SetPrompt(TPrompt prompt);
    std::optional<TSmbCredentials> Prompt(const QString& server, const QString& share);

    // A server that timed out or dropped the connection is given up for a
    // while: the folders still queued for it fail at once instead of each
    // waiting for the timeout. path: "//server..." as bytes.
    void NoteFailure(std::string_view path, int error);
    bool IsGivenUp(std::string_view path);

    // How long one request may wait for a server, in milliseconds.
    void SetTimeout(int milliseconds);
    int Timeout() const { return FTimeout.load(); }

    // Changes with every change of credentials or timeout.
    uint64_t Generation() const { return FGeneration.load(); }
    // Connections that nothing holds open are dropped before the next call.
    void ForgetConnections() { FGeneration.fetch_add(1); }

    // Every call into libsmbclient goes through one context under one lock:
    // the library keeps per-call scratch memory and settings in globals and
    // this build of it offers no thread support, so two threads inside it at
    // once corrupt each other. A guard holds the lock while it lives.
    class TCall {
    public:
        explicit TCall(TSmbSession& session);
        // Nullptr when the library cannot be loaded or cannot start (errno set).
        _SMBCCTX* Context() const { return FContext; }
        // The library's functions; only while Context() is not null.
        const TSmbClientLibrary& Smb() const { return *FLibrary; }

    private:
        std::unique_lock<std::recursive_mutex> FLock;
        _SMBCCTX* FContext;
        const TSmbClientLibrary* FLibrary;
    };
    TCall Call() { return TCall(*this); }

    // Runs a request (true: done; false: failed with errno set) under a
    // call guard. A connection the server dropped (its process for us
    // ended, an idle timeout, a restart) is made anew and the request sent
    // again, at once and then after a pause, before it counts as failed.
    bool Request(const std::function<bool(const TCall& call)>& request);

private:
    TSmbSession() = default;

    mutable std::mutex FLock;
    QString FCredentialsFile;
    std::map<std::pair<QString, QString>, TSmbCredentials> FRemembered;
    std::map<std::string, std::chrono::steady_clock::time_point> FGivenUp;
    TPrompt FPrompt;
    TCredentialsSource FSource;
    std::atomic<int> FTimeout{10000};
    std::atomic<uint64_t> FGeneration{0};
    std::recursive_mutex FCallLock;
    _SMBCCTX* FContext = nullptr;
    uint64_t FContextGeneration = 0;
    _SMBCCTX* Context(); // under FCallLock
};

} // namespace kelvane
