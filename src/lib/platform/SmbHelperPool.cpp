#include "SmbHelperPool.h"

#include "ErrorCodes.h"
#include "ProgramModule.h"
#include "SmbHelperChannel.h"
#include "SmbSession.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kelvane {
namespace {

// Four listings in flight hide most of a network's latency; more connections
// than that mostly load the server.
constexpr int DefaultLimit = 4;
// A helper loads libsmbclient and some ninety Samba libraries before it
// says it is ready: seconds at most, even on a cold disk.
constexpr int ReadyTimeoutMs = 30000;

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
    return FLimit > 0 && FWhy.empty();
}

std::string TSmbHelperPool::Why()
{
    std::lock_guard lock(FLock);
    return FWhy;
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
    uint32_t type = 0;
    std::string reason;
    if (::poll(&ready, 1, ReadyTimeoutMs) != 1 || !channel.Receive(type, reason) || type != TSmbHelperChannel::mtReady
        || !reason.empty()) {
        EndProcess(pid, ends[0]);
        why = reason.empty() ? path + " did not start" : reason;
        return false;
    }
    helper = {pid, ends[0]};
    return true;
}

bool TSmbHelperPool::Acquire(THelper& helper)
{
    std::unique_lock lock(FLock);
    for (;;) {
        if (!FWhy.empty())
            return false;
        if (!FIdle.empty()) {
            helper = FIdle.back();
            FIdle.pop_back();
            return true;
        }
        if (FCount < FLimit) {
            ++FCount;
            lock.unlock();
            std::string why;
            if (Start(helper, why))
                return true;
            lock.lock();
            --FCount;
            // With no helper at all the program lists in its own process;
            // with some, the callers share those.
            if (FCount == 0) {
                FWhy = why;
                FIdleChanged.notify_all();
                return false;
            }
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
    THelper helper;
    if (!Acquire(helper))
        return false;
    TSmbSession& session = TSmbSession::Instance();
    TSmbHelperChannel channel(helper.Fd);
    TMessageWriter request;
    request.Put(session.Generation());
    request.Put(int32_t(session.Timeout()));
    request.PutText(path);
    bool ok = channel.Send(TSmbHelperChannel::mtList, request.Bytes());
    uint32_t type = 0;
    while (ok && (ok = channel.Receive(type, answer)) && type == TSmbHelperChannel::mtAskCredentials) {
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
    TMessageReader header(answer);
    error = header.Get<int32_t>();
    systemError = header.Get<int32_t>();
    if (!ok || type != TSmbHelperChannel::mtListing || !header.Ok()) {
        // The helper died or spoke out of turn: this folder fails, the
        // next call starts another helper.
        Discard(helper);
        answer.clear();
        systemError = EIO;
        error = ErrorCodeFromErrno(EIO);
        return true;
    }
    Release(helper);
    answer.erase(0, answer.size() - header.Rest().size());
    return true;
}

} // namespace kelvane
