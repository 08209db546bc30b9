/*
 * Runs a private Samba server for tests. Start checks for root and the two programs, adds the
 * local account if it is absent, and writes an smb.conf whose directories all lie inside FDir. It
 * then sets the account's password with smbpasswd and forks samba-dcerpcd and smbd, with their
 * output going to log files in that folder. It waits until smbd accepts connections on a free
 * loopback port and smbclient can list the shares. Freeze, DropConnections and Kill act on process
 * trees found through /proc from FSmbd and FRpc, which only Start sets; Kill sets both back to -1,
 * so a second Kill does nothing.
 */
#include "SambaServer.h"
#include "TreeRemoval.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <arpa/inet.h>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Binding to port 0 on loopback lets the kernel pick an unused port, which getsockname reads back.
// The socket is closed before returning, so the port is free again by the time smbd binds it. The
// result is 0 if bind or getsockname fails.
int FreePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    int port = 0;
    // n is both an input and an output: the size of the address going in, and the length actually
    // written coming out.
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), n) == 0 && ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

// True once something accepts a TCP connection on the loopback port; Start polls this.
// SOCK_CLOEXEC keeps the probe socket out of any program started meanwhile.
bool PortAnswers(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

// Starts a program with its output in a log file; returns its process id.
pid_t Spawn(const QStringList& command, const QString& log)
{
    // Every argument is encoded before fork, so the child only hands out pointers into buffers
    // that already exist.
    std::vector<QByteArray> bytes;
    for (const QString& c : command)
        bytes.push_back(QFile::encodeName(c));
    const QByteArray logName = QFile::encodeName(log);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL); // a test that crashes leaves no server behind
        // The log is truncated on each start and takes both stdout and stderr, which is where
        // --debug-stdout in Start sends the server's messages.
        const int fd = ::open(logName.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        std::vector<char*> argv;
        for (QByteArray& b : bytes)
            argv.push_back(b.data());
        // argv must end with a null pointer. execv does not search PATH, so the first argument
        // must be a full path; if exec fails, the child leaves with status 127 without running the
        // parent's exit handlers.
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // In the parent this is the child's pid, or -1 if fork failed.
    return pid;
}

// The processes below pid (smbd forks one per client).
void CollectChildren(pid_t pid, std::vector<pid_t>& found)
{
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return;
    // Entries that are not numbers (such as "self") give 0 from atoi and are skipped below.
    while (const dirent* e = ::readdir(proc)) {
        const pid_t child = pid_t(std::atoi(e->d_name));
        if (child <= 0)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The command name in parentheses may itself hold spaces or ')', so fields are taken after
        // the last ')'. mid(close + 2) skips ") ", leaving the state and then the parent pid:
        // "1234 (smbd) S 1200 ..." gives "S", "1200".
        const qsizetype close = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields[1].toInt() == pid) {
            found.push_back(child);
            // Recursing depth-first adds grandchildren too, so found holds the whole subtree, with
            // each parent ahead of its children.
            CollectChildren(child, found);
        }
    }
    ::closedir(proc);
}

// Sends the signal to a process and to every process below it.
void SignalTree(pid_t pid, int signal)
{
    // A pid of 0 or -1 would make kill signal a whole process group or every process, so those
    // values stop here.
    if (pid <= 0)
        return;
    std::vector<pid_t> tree;
    // Children are gathered before the parent is signalled, because a child whose parent dies is
    // re-parented and would no longer be found under it.
    CollectChildren(pid, tree);
    ::kill(pid, signal);
    for (const pid_t child : tree)
        ::kill(child, signal);
}

// Only the direct child is reaped with waitpid, so no zombie of it remains. Setting pid to -1
// through the reference makes later calls return at once.
void KillTree(pid_t& pid)
{
    if (pid <= 0)
        return;
    SignalTree(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

// The program is looked up on PATH. Closing stdin after writing the input lets a program that
// reads to end of input finish. The result is true only for a normal exit with code 0 within 20 s,
// and false if the program cannot start.
bool Run(const QString& program, const QStringList& arguments, const QByteArray& input = {})
{
    QProcess p;
    p.start(program, arguments);
    p.write(input);
    p.closeWriteChannel();
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

SambaServer::SambaServer(const QString& host)
    : FHost(host)
{
}

SambaServer::~SambaServer()
{
    // Killing first means no server process is still running while the folder is removed.
    Kill();
    // The server's children may still be writing below the folder when it is
    // removed; what Qt's removal leaves, this takes.
    RemoveTree(FDir.path().toStdString());
}

QString SambaServer::Server() const
{
    return QStringLiteral("//%1:%2").arg(FHost).arg(FPort);
}

std::string SambaServer::PublicFolder() const
{
    return (FDir.path() + QStringLiteral("/pub")).toStdString();
}

std::string SambaServer::SecureFolder() const
{
    return (FDir.path() + QStringLiteral("/sec")).toStdString();
}

QString SambaServer::WriteCredentialsFile(const QString& password, unsigned mode) const
{
    // The counter is static and shared by every server object, so each call writes a new file:
    // credentials1, credentials2, and so on.
    static int serial = 0;
    const QString path = FDir.path() + QStringLiteral("/credentials%1").arg(++serial);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QStringLiteral("username = %1\npassword = %2\ndomain = WORKGROUP\n").arg(QLatin1String(User), password).toUtf8());
    f.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
}

QString SambaServer::Start()
{
    if (::geteuid() != 0)
        return QStringLiteral("the Samba tests need root (smbd and a local account)");
    const QString smbd = QStringLiteral("/usr/sbin/smbd");
    const QString rpc = QStringLiteral("/usr/libexec/samba/samba-dcerpcd");
    if (!QFile::exists(smbd) || !QFile::exists(rpc))
        return QStringLiteral("Samba is not installed (smbd, samba-dcerpcd)");
    // useradd runs only when no such account exists: -M makes no home folder, and the shell is
    // nologin. The account is left in place afterwards.
    if (!::getpwnam(User) && !Run(QStringLiteral("useradd"), {QStringLiteral("-M"), QStringLiteral("-s"), QStringLiteral("/usr/sbin/nologin"), QLatin1String(User)}))
        return QStringLiteral("cannot add the local account %1").arg(QLatin1String(User));
    const QString d = FDir.path();
    for (const char* sub : {"state", "lock", "cache", "private", "pid", "ncalrpc", "pub", "sec"})
        QDir(d).mkpath(QLatin1String(sub));
    ::chmod(QFile::encodeName(d).constData(), 0755);
    FPort = FreePort();
    const QString conf = d + QStringLiteral("/smb.conf");
    QFile f(conf);
    f.open(QIODevice::WriteOnly);
    // Each arg replaces the lowest remaining number: d goes to %1, the port to %2 and the account
    // to %3. "map to guest = Bad User" makes unknown users guests so pub opens without
    // credentials. The helpers are not started on demand because the RPC helper is spawned here.
    f.write(QStringLiteral("[global]\n"
                           "  smb ports = %2\n"
                           "  bind interfaces only = yes\n"
                           "  interfaces = lo\n"
                           "  disable netbios = yes\n"
                           "  server role = standalone server\n"
                           "  map to guest = Bad User\n"
                           "  lock directory = %1/lock\n"
                           "  state directory = %1/state\n"
                           "  cache directory = %1/cache\n"
                           "  private dir = %1/private\n"
                           "  pid directory = %1/pid\n"
                           "  ncalrpc dir = %1/ncalrpc\n"
                           "  passdb backend = tdbsam:%1/private/passdb.tdb\n"
                           "  log file = %1/log.%m\n"
                           "  rpc start on demand helpers = no\n"
                           "  load printers = no\n"
                           "  printcap name = /dev/null\n"
                           "  disable spoolss = yes\n"
                           "[pub]\n  path = %1/pub\n  guest ok = yes\n  read only = yes\n"
                           "[sec]\n  path = %1/sec\n  valid users = %3\n  read only = yes\n")
                .arg(d)
                .arg(FPort)
                .arg(QLatin1String(User))
                .toUtf8());
    f.close();
    // smbpasswd -s reads the new password twice from stdin, one line each.
    const QByteArray password = QByteArray(Password) + '\n' + QByteArray(Password) + '\n';
    if (!Run(QStringLiteral("smbpasswd"), {QStringLiteral("-c"), conf, QStringLiteral("-a"), QStringLiteral("-s"), QLatin1String(User)}, password))
        return QStringLiteral("smbpasswd could not set the password of %1").arg(QLatin1String(User));
    // --foreground keeps each server as the forked child itself, so FRpc and FSmbd are the
    // processes whose trees Kill and Freeze walk.
    FRpc = Spawn({rpc, QStringLiteral("--foreground"), QStringLiteral("--no-process-group"), QStringLiteral("--debug-stdout"),
                  QStringLiteral("-s"), conf, QStringLiteral("--libexec-rpcds")},
                 d + QStringLiteral("/rpc.out"));
    FSmbd = Spawn({smbd, QStringLiteral("--foreground"), QStringLiteral("--no-process-group"), QStringLiteral("--debug-stdout"),
                   QStringLiteral("-s"), conf},
                  d + QStringLiteral("/smbd.out"));
    QElapsedTimer timer;
    timer.start();
    while (!PortAnswers(FPort)) {
        // waitpid returning FSmbd means smbd has already exited (a bad configuration, or exec
        // failing with 127), so Start gives up without waiting out the 20 s.
        if (timer.elapsed() > 20000 || ::waitpid(FSmbd, nullptr, WNOHANG) == FSmbd) {
            Kill();
            return QStringLiteral("smbd did not answer on port %1 within 20 s (see its log)").arg(FPort);
        }
        QThread::msleep(20);
    }
    // Share lists come from an RPC helper that starts after the port opens;
    // on a busy machine it may take a while longer.
    const QStringList list = {QStringLiteral("-L"), QStringLiteral("//%1").arg(FHost), QStringLiteral("-p"),
                              QString::number(FPort), QStringLiteral("-N"), QStringLiteral("-g")};
    // The same timer goes on running, so the 40 s bound covers both waits together. -N asks for no
    // password and -g asks for script-friendly output.
    while (!Run(QStringLiteral("smbclient"), list)) {
        if (timer.elapsed() > 40000) {
            Kill();
            return QStringLiteral("smbd did not list its shares within 40 s (see its log)");
        }
        QThread::msleep(50);
    }
    // An empty text means the server is up.
    return {};
}

void SambaServer::Freeze()
{
    // Stopped processes stay stopped until Kill, whose SIGKILL also ends processes that are
    // stopped.
    SignalTree(FSmbd, SIGSTOP);
    SignalTree(FRpc, SIGSTOP);
}

int SambaServer::DropConnections()
{
    std::vector<pid_t> tree;
    CollectChildren(FSmbd, tree);
    int dropped = 0;
    for (const pid_t child : tree) {
        // Connections are served by children named like the server; its
        // helpers (smbd-notifyd, cleanupd) are left running.
        QFile comm(QStringLiteral("/proc/%1/comm").arg(child));
        // /proc/pid/comm ends in a newline, which trimmed() removes. A child counts only if its
        // name is exactly "smbd" and kill succeeds.
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "smbd" && ::kill(child, SIGKILL) == 0)
            ++dropped;
    }
    return dropped;
}

void SambaServer::Kill()
{
    // Each KillTree does nothing once its pid is -1, so Kill after a failed Start, or after an
    // earlier Kill, is harmless.
    KillTree(FSmbd);
    KillTree(FRpc);
}
