/*
 * Holds the process-wide libsmbclient state: one context, shared by threads in turn under a
 * recursive call lock. Credential or timeout changes bump a generation counter, and the context
 * purges its cached servers when it next sees a new value. The library's authentication callback
 * reaches CredentialsFor, which searches a helper's source, remembered answers, the credentials
 * file and the keyring. Request retries calls that lost their connection. NoteFailure and
 * IsGivenUp make the queued folders of an unreachable server fail fast.
 */
#include "SmbSession.h"

#include "Keyring.h"
#include "SmbClientLibrary.h"

#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>
#include <sys/stat.h>

namespace kelvane {
namespace {

// Keyring entries for shares: service "kelvane-smb", server the server's
// name, user the share's name; the secret is the text of a credentials file.
const QString KeyringService = QStringLiteral("kelvane-smb");

// Copies at most size-1 bytes of UTF-8 and always writes a terminator. For example, a size of 4
// and "admin" gives "adm".
void CopyInto(const QString& text, char* buffer, int size)
{
    if (size <= 0)
        return;
    const QByteArray bytes = text.toUtf8();
    const size_t n = std::min(size_t(bytes.size()), size_t(size - 1));
    std::memcpy(buffer, bytes.constData(), n);
    buffer[n] = 0;
}

// This is the authentication callback set on the context when it is made. The buffers belong to
// the library and their sizes include the terminator. The workgroup keeps what the library put
// there unless a domain is known.
void Authenticate(SMBCCTX*, const char* server, const char* share, char* workgroup, int workgroupSize, char* user,
                  int userSize, char* password, int passwordSize)
{
    const TSmbCredentials c
        = TSmbSession::Instance().CredentialsFor(QString::fromUtf8(server), QString::fromUtf8(share));
    if (c.IsEmpty())
        return; // a guest: the library tries without a name
    CopyInto(c.User, user, userSize);
    CopyInto(c.Password, password, passwordSize);
    if (!c.Domain.isEmpty())
        CopyInto(c.Domain, workgroup, workgroupSize);
}

} // namespace

QString TSmbCredentials::FileText() const
{
    // ParseSmbCredentials reads this format back, so keyring secrets stored this way parse into
    // the same three fields.
    QString text = QStringLiteral("username = %1\npassword = %2\n").arg(User, Password);
    if (!Domain.isEmpty())
        text += QStringLiteral("domain = %1\n").arg(Domain);
    return text;
}

bool TSmbSession::StoreInKeyring(const QString& server, const QString& share, const TSmbCredentials& credentials, QString* error)
{
    return KeyringStorePassword(KeyringService, server, share, credentials.FileText(), error);
}

TSmbCredentials ParseSmbCredentials(const QString& text)
{
    TSmbCredentials c;
    // Lines without '=' are skipped. Keys ignore case, and a later line for the same key overrides
    // an earlier one.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("username"))
            c.User = value;
        else if (key == QLatin1String("password"))
            c.Password = value;
        else if (key == QLatin1String("domain"))
            c.Domain = value;
    }
    // A separator past position 0 splits off the domain and overrides any domain line: "CORP\bob"
    // gives Domain "CORP" and User "bob". A leading separator leaves the user unchanged.
    const qsizetype separator = c.User.indexOf(QRegularExpression(QStringLiteral("[/\\\\]")));
    if (separator > 0) {
        c.Domain = c.User.left(separator);
        c.User = c.User.mid(separator + 1);
    }
    return c;
}

bool IsSmbPath(std::string_view path)
{
    // "//srv" passes; "//" (too short), "///x" and "/x" fail.
    return path.size() > 2 && path[0] == '/' && path[1] == '/' && path[2] != '/';
}

std::string SmbUrl(std::string_view path)
{
    std::string url = "smb:";
    url.reserve(path.size() + 8);
    for (const char c : path) {
        if (c == '%')
            url += "%25";
        else if (c == '?')
            url += "%3F";
        else
            url += c;
    }
    return url;
}

TSmbSession& TSmbSession::Instance()
{
    static TSmbSession session;
    return session;
}

bool TSmbSession::SetCredentialsFile(const QString& path, QString* error)
{
    // Clearing the file also bumps the generation, so connections made with its credentials are
    // dropped.
    if (path.isEmpty()) {
        std::lock_guard lock(FLock);
        FCredentialsFile.clear();
        FGeneration.fetch_add(1);
        return true;
    }
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        *error = QStringLiteral("The credentials file \"%1\" cannot be read: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Any group or other bit refuses the file, execute included: mode 0640 is refused and 0600
    // accepted.
    if (st.st_mode & (S_IRWXG | S_IRWXO)) {
        *error = QStringLiteral("The credentials file \"%1\" may be read by others; allow only its owner (chmod 600) and try again")
                     .arg(path);
        return false;
    }
    std::lock_guard lock(FLock);
    FCredentialsFile = path;
    FGeneration.fetch_add(1);
    return true;
}

QString TSmbSession::CredentialsFile() const
{
    std::lock_guard lock(FLock);
    return FCredentialsFile;
}

void TSmbSession::Remember(const QString& server, const QString& share, const TSmbCredentials& credentials)
{
    std::lock_guard lock(FLock);
    // Keys are lowercased, so lookups ignore case. An empty share is the server-wide entry, found
    // through CredentialsFor's second key.
    FRemembered[{server.toLower(), share.toLower()}] = credentials;
    FGeneration.fetch_add(1);
}

TSmbCredentials TSmbSession::CredentialsFor(const QString& server, const QString& share)
{
    QString file;
    TCredentialsSource source;
    {
        std::lock_guard lock(FLock);
        // The source is copied under the lock and called without it, so FLock is not held while
        // the source waits on the socket. When a source is set, nothing else is consulted.
        source = FSource;
    }
    if (source)
        return source(server, share);
    {
        std::lock_guard lock(FLock);
        for (const QString& key : {share.toLower(), QString()}) {
            const auto it = FRemembered.find({server.toLower(), key});
            if (it != FRemembered.end())
                return it->second;
        }
        file = FCredentialsFile;
    }
    // The file is read again on every lookup. An unreadable file, or one without a username, falls
    // through to the keyring.
    if (!file.isEmpty()) {
        QFile f(file);
        if (f.open(QIODevice::ReadOnly)) {
            const TSmbCredentials c = ParseSmbCredentials(QString::fromUtf8(f.readAll()));
            if (!c.IsEmpty())
                return c;
        }
    }
    // Keyring entries are keyed by share name, so a server-wide lookup skips the keyring and gets
    // empty credentials.
    if (share.isEmpty())
        return {};
    QString why;
    const std::optional<QString> secret = KeyringPassword(KeyringService, server, share, &why);
    return secret ? ParseSmbCredentials(*secret) : TSmbCredentials{};
}

void TSmbSession::SetCredentialsSource(TCredentialsSource source)
{
    std::lock_guard lock(FLock);
    FSource = std::move(source);
}

void TSmbSession::SetPrompt(TPrompt prompt)
{
    std::lock_guard lock(FLock);
    FPrompt = std::move(prompt);
}

std::optional<TSmbCredentials> TSmbSession::Prompt(const QString& server, const QString& share)
{
    TPrompt prompt;
    {
        std::lock_guard lock(FLock);
        // The prompt is called outside the lock because it may wait for the user. An answer is
        // remembered, which bumps the generation.
        prompt = FPrompt;
    }
    if (!prompt)
        return std::nullopt;
    std::optional<TSmbCredentials> answer = prompt(server, share);
    if (answer)
        Remember(server, share, *answer);
    return answer;
}

namespace {

std::string ServerOf(std::string_view path)
{
    // For example, "//srv/share/x" gives "//srv". A path with no later slash is returned whole.
    const size_t end = path.find('/', 2);
    return std::string(path.substr(0, end));
}

} // namespace

void TSmbSession::NoteFailure(std::string_view path, int error)
{
    // Only network errors give a server up. Access or missing-file errors leave it reachable.
    switch (error) {
    case ETIMEDOUT:
    case ECONNREFUSED:
    case ECONNRESET:
    case ECONNABORTED:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EPIPE:
    case ENOTCONN:
        break;
    default:
        return;
    }
    std::lock_guard lock(FLock);
    FGivenUp[ServerOf(path)] = std::chrono::steady_clock::now();
}

bool TSmbSession::IsGivenUp(std::string_view path)
{
    std::lock_guard lock(FLock);
    const auto it = FGivenUp.find(ServerOf(path));
    if (it == FGivenUp.end())
        return false;
    // Long enough for the rest of a scan; a scan started later tries again.
    if (std::chrono::steady_clock::now() - it->second < std::chrono::milliseconds(3 * FTimeout.load())) {
        // Callers that are refused see ETIMEDOUT. With the default timeout of 10000 ms, the window
        // is 30 s; once it expires, the entry is erased and the server is tried again.
        errno = ETIMEDOUT;
        return true;
    }
    FGivenUp.erase(it);
    return false;
}

void TSmbSession::SetTimeout(int milliseconds)
{
    // Forgetting bumps the generation, which is how Context applies the new timeout to an existing
    // context.
    FTimeout = milliseconds;
    ForgetConnections();
}

namespace {

bool IsConnectionLost(int error)
{
    return error == ECONNRESET || error == ECONNABORTED || error == EPIPE || error == ENOTCONN;
}

} // namespace

bool TSmbSession::Request(const std::function<bool(const TCall& call)>& request)
{
    // Attempt 1 runs at once. Attempt 2 forgets connections and sleeps 0 s; attempt 3 does the
    // same and sleeps 1 s. Only lost-connection errors retry, and any other failure returns false
    // with errno set.
    for (int attempt = 1;; ++attempt) {
        if (attempt > 1) {
            ForgetConnections();
            std::this_thread::sleep_for(std::chrono::seconds(attempt - 2));
        }
        errno = 0;
        const TCall call = Call();
        // A context that cannot be loaded or started is not retried.
        if (!call.Context()) {
            if (!errno)
                errno = EIO;
            return false;
        }
        errno = 0;
        if (request(call))
            return true;
        if (!errno)
            errno = EIO;
        if (attempt == 3 || !IsConnectionLost(errno))
            return false;
    }
}

// Members initialize in declaration order, so the call lock is held before Context() runs.
TSmbSession::TCall::TCall(TSmbSession& session)
    : FLock(session.FCallLock)
    , FContext(session.Context())
    , FLibrary(FContext ? TSmbClientLibrary::Load() : nullptr)
{
}

SMBCCTX* TSmbSession::Context()
{
    const TSmbClientLibrary* smb = TSmbClientLibrary::Load();
    if (!smb)
        return nullptr;
    const uint64_t generation = FGeneration.load();
    // The existing context gets the new timeout, and its cached servers are purged through the
    // function the library returns.
    if (FContext && FContextGeneration != generation) {
        // New credentials or timeout: connections made with the old ones
        // that nothing holds open are dropped.
        smb->SetTimeout(FContext, FTimeout.load());
        smb->PurgeCachedServers(FContext)(FContext);
        FContextGeneration = generation;
    }
    if (FContext)
        return FContext;
    // On first use the context is made with debug output off, this file's authentication callback,
    // the credential cache off and full time names.
    SMBCCTX* context = smb->NewContext();
    if (!context)
        return nullptr;
    smb->SetDebug(context, 0);
    smb->SetTimeout(context, FTimeout.load());
    smb->SetAuthentication(context, &Authenticate);
    smb->SetUseCCache(context, false);
    smb->SetFullTimeNames(context, true);
    if (!smb->InitContext(context)) {
        // errno is saved across FreeContext so the caller sees the init error. Nothing is kept, so
        // the next call tries again.
        const int saved = errno;
        smb->FreeContext(context, 1);
        errno = saved;
        return nullptr;
    }
    FContext = context;
    // Recording the generation here keeps the new context from being purged on its next use.
    FContextGeneration = generation;
    return context;
}

} // namespace kelvane
