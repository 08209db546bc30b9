#pragma once
#include <QString>
#include <QTemporaryDir>
#include <string>
#include <sys/types.h>

// A real Samba server on the loopback interface, for the tests that scan
// over SMB: everything it keeps (configuration, state, passwords, logs)
// lives in a temporary folder. Two shares: "pub" for guests and "sec" for
// the user "kelvanesmb" with the password Password. Needs root (to run smbd
// and to add the local account); Start() says why it could not start.
class SambaServer {
public:
    static constexpr const char* User = "kelvanesmb";
    static constexpr const char* Password = "Pa55-word";

    // host: the name the server is reached by ("localhost" gives a second
    // server a name of its own: the library keeps connections by server
    // name and share, whatever the port).
    explicit SambaServer(const QString& host = QStringLiteral("127.0.0.1"));
    ~SambaServer();
    SambaServer(const SambaServer&) = delete;
    SambaServer& operator=(const SambaServer&) = delete;

    // Starts smbd and its RPC helper and waits (about 40 s at most) until
    // the server lists its shares. Returns an empty text or the reason for
    // failing.
    QString Start();
    // Ends the server and every process it started, at once (SIGKILL).
    void Kill();
    // Stops them without ending them (SIGSTOP): connections stay open and
    // nothing answers. Kill() still ends them.
    void Freeze();
    // Ends the processes that serve the open connections (SIGKILL); the
    // server takes new ones. Returns how many there were.
    int DropConnections();

    int Port() const { return FPort; }
    // "//host:port" and "//host:port/share".
    QString Server() const;
    QString Share(const QString& name) const { return Server() + QLatin1Char('/') + name; }
    // The local folders the shares serve.
    std::string PublicFolder() const;
    std::string SecureFolder() const;
    // A credentials file in smbclient's format, with the given mode.
    QString WriteCredentialsFile(const QString& password, unsigned mode) const;

private:
    QString FHost;
    QTemporaryDir FDir;
    int FPort = 0;
    pid_t FSmbd = -1;
    pid_t FRpc = -1;
};
