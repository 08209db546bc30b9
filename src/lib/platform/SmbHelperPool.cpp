#include "SmbHelperPool.h"

#include "ErrorCodes.h"
#include "ProgramModule.h"
#include "SmbHelperChannel.h"
#include "SmbSession.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace kelvane {
namespace {

// Four listings in flight hide most of a network's latency; more connections
// than that mostly load the server.
constexpr int DefaultLimit = 4;
// A helper loads libsmbclient and some ninety Samba libraries before it
// says it is ready: seconds at most, even on a cold disk.
constexpr int ReadyTimeoutMs = 30000;
// After no helper could start, the program lists in its own process for a
// while before it tries again.
constexpr auto RetryStartAfter = std::chrono::seconds(60);

int LimitFromEnvironment()
{
    const char* text = std::getenv("KELVANE_SMB_HELPERS");
    if (!text || !*text)
        return DefaultLimit;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return *end || value < 0 ? DefaultLimit : int(std::min(value, 64L));
}

void EndProcess(pid_t pid, int fd)
{
    ::close(fd);
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

TSmbHelperPool& TSmbHelperPool::Instance()
{
    // Never destroyed: scan threads may still be listing while the program
    // ends; the helpers end when their socket closes with the program.
    static TSmbHelperPool* pool = new TSmbHelperPool;
    return *pool;
}

TSmbHelperPool::TSmbHelperPool()
    : FLimit(LimitFromEnvironment())
{
}

int TSmbHelperPool::Running()
{
    std::lock_guard lock(FLock);
    return FCount;
}

bool TSmbHelperPool::Available()
{
    std::lock_guard lock(FLock);
    return FLimit > 0 && (FCount > 0 || !RecentlyFailed());
}

std::string TSmbHelperPool::Why()
{
    std::lock_guard lock(FLock);
    return RecentlyFailed() ? FWhy : std::string();
}

bool TSmbHelperPool::Start(THelper& helper, std::string& why)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        why = std::string("no socket for an SMB helper: ") + std::strerror(errno);
        return false;
    }
    std::string path = ProgramFolder() + "dromlet-smb";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The helper starts with no signal blocked, whatever the calling
    // thread blocks.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    char* arguments[] = {path.data(), nullptr};
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (failed) {
        ::close(ends[0]);
        why = path + ": " + std::strerror(failed);
        return false;
    }
    TSmbHelperChannel channel(ends[0]);
    pollfd ready{ends[0], POLLIN, 0};
    int polled;
    while ((polled = ::poll(&ready, 1, ReadyTimeoutMs)) < 0 && errno == EINTR) {
    }
    uint32_t type = 0;
    std::string said;
    const bool answered = polled == 1 && channel.Receive(type, said);
    if (!answered || type != TSmbHelperChannel::mtReady || said != TSmbHelperChannel::Signature()) {
        EndProcess(pid, ends[0]);
        if (answered && type == TSmbHelperChannel::mtUnable)
            why = said;
        else if (answered)
            why = path + " belongs to another version of the program";
        else
            why = path + " did not start";
        return false;
    }
    helper = {pid, ends[0]};
    return true;
}

bool TSmbHelperPool::RecentlyFailed() const
{
    return !FWhy.empty() && Clock::now() - FFailedAt < RetryStartAfter;
}

bool TSmbHelperPool::Acquire(THelper& helper, bool& started)
{
    std::unique_lock lock(FLock);
    for (;;) {
        started = false;
        if (!FIdle.empty()) {
            helper = FIdle.back();
            FIdle.pop_back();
            return true;
        }
        // After a failed start no other is tried for a while (the failure
        // may pass: too many processes, the program being upgraded); the
        // callers share the helpers that run, or list in their own process
        // when none does.
        const bool mayStart = FCount < FLimit && !RecentlyFailed();
        if (FCount == 0 && !mayStart)
            return false;
        if (mayStart) {
            ++FCount;
            lock.unlock();
            std::string why;
            if ((started = Start(helper, why)))
                return true;
            lock.lock();
            --FCount;
            // Said once a run: scans of shares still work, one folder at a time.
            static bool said = false;
            if (FCount == 0 && !std::exchange(said, true))
                std::fprintf(stderr, "SMB helper cannot start (%s): shares are listed one folder at a time\n", why.c_str());
            FWhy = why;
            FFailedAt = Clock::now();
            FIdleChanged.notify_all();
            continue;
        }
        FIdleChanged.wait(lock);
    }
}

void TSmbHelperPool::Release(const THelper& helper)
{
    std::lock_guard lock(FLock);
    FIdle.push_back(helper);
    FIdleChanged.notify_one();
}

void TSmbHelperPool::Discard(const THelper& helper)
{
    EndProcess(helper.Pid, helper.Fd);
    std::lock_guard lock(FLock);
    --FCount;
    FIdleChanged.notify_one();
}

bool TSmbHelperPool::List(const std::string& path, std::string& answer, int32_t& error, int& systemError)
{
    if (FLimit == 0)
        return false;
    for (;;) {
        THelper helper;
        bool started = false;
        if (!Acquire(helper, started))
            return false;
        bool answered = false;
        if (Ask(helper, path, answer, answered, error, systemError)) {
            Release(helper);
            return true;
        }
        // The helper died or spoke out of turn. One that died while it
        // waited for work (killed, out of memory) has its request taken by
        // another; one that died on the request, or had just started, fails
        // this folder.
        Discard(helper);
        if (answered || started) {
            answer.clear();
            systemError = EIO;
            error = ErrorCodeFromErrno(EIO);
            return true;
        }
    }
}

bool TSmbHelperPool::Ask(const THelper& helper, const std::string& path, std::string& answer, bool& answered, int32_t& error,
                         int& systemError)
{
    TSmbSession& session = TSmbSession::Instance();
    TSmbHelperChannel channel(helper.Fd);
    TMessageWriter request;
    request.Put(session.Generation());
    request.Put(int32_t(session.Timeout()));
    request.PutText(path);
    bool ok = channel.Send(TSmbHelperChannel::mtList, request.Bytes());
    uint32_t type = 0;
    while (ok && (ok = channel.Receive(type, answer)) && type == TSmbHelperChannel::mtAskCredentials) {
        answered = true;
        TMessageReader asked(answer);
        const std::string_view server = asked.GetText();
        const std::string_view share = asked.GetText();
        const TSmbCredentials credentials = session.CredentialsFor(QString::fromUtf8(server.data(), qsizetype(server.size())),
                                                                   QString::fromUtf8(share.data(), qsizetype(share.size())));
        TMessageWriter reply;
        reply.PutText(credentials.User.toStdString());
        reply.PutText(credentials.Password.toStdString());
        reply.PutText(credentials.Domain.toStdString());
        ok = channel.Send(TSmbHelperChannel::mtCredentials, reply.Bytes());
    }
    answered = answered || ok;
    TMessageReader header(answer);
    error = header.Get<int32_t>();
    systemError = header.Get<int32_t>();
    if (!ok || type != TSmbHelperChannel::mtListing || !header.Ok())
        return false;
    answer.erase(0, answer.size() - header.Rest().size());
    return true;
}

} // namespace kelvane
