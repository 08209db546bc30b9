/*
 * Resolves user ids to account names through one cache shared by the whole program. Resolve looks
 * the id up in FEntries under FLock, then calls the resolver with the lock released, and stores
 * the answer unless the resolver reported a failure. Expired entries are dropped all at once, and
 * only when a new answer is stored. Lookup and HasAccount both go through Resolve, and SetResolver
 * also empties the cache. GetOwnerText reads a path's owner id without following links and looks
 * it up here.
 */
#include "OwnerNames.h"

#include "DirectoryLister.h"
#include "ErrorCodes.h"

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kelvane {

TSID2Username& TSID2Username::Instance()
{
    static TSID2Username instance;
    return instance;
}

std::optional<QString> TSID2Username::SystemResolver(uint32_t uid, bool& failed)
{
    // sysconf gives -1 when the system sets no limit; 16384 bytes are used then.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    struct passwd entry;
    struct passwd* result = nullptr;
    int error = 0;
    // ERANGE means the buffer was too small, so it is doubled and the call repeated until the
    // entry fits.
    while ((error = getpwuid_r(uid_t(uid), &entry, buffer.data(), buffer.size(), &result)) == ERANGE)
        buffer.resize(buffer.size() * 2);
    // These codes, and a zero code with no entry, all mean the account does not exist; any other
    // code marks the lookup as failed.
    failed = error != 0 && error != ENOENT && error != ESRCH && error != EBADF && error != EPERM;
    if (!result)
        return std::nullopt;
    return QString::fromLocal8Bit(entry.pw_name);
}

TSID2Username::TEntry TSID2Username::Resolve(uint32_t uid)
{
    TResolver resolver;
    {
        std::lock_guard lock(FLock);
        auto it = FEntries.constFind(uid);
        if (it != FEntries.constEnd())
            return *it;
        // The resolver is copied under the lock so that the call itself can run without it, and a
        // slow account database does not hold up other threads.
        resolver = FResolver;
    }
    bool failed = false;
    const std::optional<QString> name = resolver(uid, failed);
    // A passing failure of the account database is not known to be a
    // missing account: asked again next time.
    const TEntry result{name.value_or(QString::number(uid)), name.has_value() || failed};
    if (failed)
        return result;
    std::lock_guard lock(FLock);
    const auto now = std::chrono::steady_clock::now();
    // The whole cache is emptied at once, so every entry lives at most Lifetime from the last
    // clearing.
    if (now - FLastCleared > Lifetime) {
        FEntries.clear();
        FLastCleared = now;
    }
    FEntries.insert(uid, result);
    return result;
}

QString TSID2Username::Lookup(uint32_t uid)
{
    if (uid == NoOwnerUid)
        return {}; // the server did not say
    return Resolve(uid).Name;
}

bool TSID2Username::HasAccount(uint32_t uid)
{
    return uid == NoOwnerUid || Resolve(uid).HasAccount;
}

void TSID2Username::SetResolver(TResolver resolver)
{
    std::lock_guard lock(FLock);
    FResolver = resolver ? resolver : &SystemResolver;
    FEntries.clear();
}

void TSID2Username::Clear()
{
    std::lock_guard lock(FLock);
    FEntries.clear();
}

QString GetOwnerText(const QString& path)
{
    if (path.startsWith(QLatin1String("//")))
        return {}; // owners on shares are not asked for
    struct stat st;
    // lstat reports the owner of a symbolic link itself, not of its target.
    if (::lstat(ToLocalPath(path).c_str(), &st) != 0)
        return GetErrorText(ErrorCodeFromErrno(errno));
    return TSID2Username::Instance().Lookup(st.st_uid);
}

} // namespace kelvane
