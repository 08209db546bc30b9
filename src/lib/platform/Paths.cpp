#include "Paths.h"

#include "LocalPath.h"
#include "MountTable.h"

#include <QDir>
#include <cerrno>
#include <cstdlib>
#include <unistd.h>
#include <sys/stat.h>

namespace kelvane {

QString NormalizeServerPath(const QString& path)
{
    if (path.startsWith(QLatin1String("smb://"), Qt::CaseInsensitive))
        return QStringLiteral("//") + path.mid(6);
    return path;
}

QString IncludeTrailingPathDelimiter(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString ExcludeTrailingPathDelimiter(const QString& path)
{
    QString p = path;
    // A size above 1 keeps the root: "///" becomes "/", not an empty string.
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

QString ExtractFilePath(const QString& path)
{
    // With no "/", lastIndexOf gives -1 and the result is empty; "/a/b" gives "/a/".
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString ExtractFileDir(const QString& path)
{
    const QString p = ExtractFilePath(path);
    // "/" and "//" are kept whole, so a root never shrinks to an empty string.
    if (p == QLatin1String("/") || p == QLatin1String("//"))
        return p;
    return p.isEmpty() ? p : p.left(p.size() - 1);
}

QString ExtractFileName(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString ExtractFileExt(const QString& path)
{
    const QString name = ExtractFileName(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // dot > 0 skips a leading dot. "a.tar.gz" gives ".gz", and "name." gives ".".
    return dot > 0 ? name.mid(dot) : QString();
}

bool IsServerName(const QString& path)
{
    const QString p = NormalizeServerPath(path);
    // "//srv" passes this test; "//" (too short) and "///x" (third character a slash) do not.
    if (!p.startsWith(QLatin1String("//")) || p.size() < 3 || p.at(2) == QLatin1Char('/'))
        return false;
    const qsizetype slash = p.indexOf(QLatin1Char('/'), 2);
    // "//srv/" has its only slash last and counts as a server name; "//srv/share" does not.
    return slash < 0 || slash == p.size() - 1;
}

bool IsUncPath(const QString& path)
{
    const QString p = NormalizeServerPath(path);
    if (p.size() <= 3 || !p.startsWith(QLatin1String("//")) || p.at(2) == QLatin1Char('/'))
        return false;
    const qsizetype slash = p.indexOf(QLatin1Char('/'), 2);
    // "//srv/s" has its slash at 5 with size 7, so it is true; for "//srv/" the slash is the last
    // character, so it is false.
    return slash > 2 && slash < p.size() - 1;
}

QString ExtractFileDrive(const QString& path)
{
    const QString p = NormalizeServerPath(path);
    if (IsUncPath(p)) {
        const qsizetype share = p.indexOf(QLatin1Char('/'), 2);
        const qsizetype end = p.indexOf(QLatin1Char('/'), share + 1);
        // "//srv/share/dir" gives "//srv/share", and "//srv/share" with no further slash is
        // returned whole.
        return end < 0 ? p : p.left(end);
    }
    if (!p.startsWith(QLatin1Char('/')))
        return {};
    return TMountTable::MountOf(p).MountPoint;
}

bool IsDriveRoot(const QString& path)
{
    const QString drive = ExtractFileDrive(path);
    // The comparison ignores a trailing "/", so "//srv/share/" is the root of its drive
    // "//srv/share".
    return !drive.isEmpty() && SamePath(drive, NormalizeServerPath(path));
}

bool IsNetworkPath(const QString& path)
{
    if (IsUncPath(path) || IsServerName(path))
        return true;
    return path.startsWith(QLatin1Char('/')) && TMountTable::IsNetworkFileSystem(TMountTable::MountOf(path).FileSystem);
}

bool SamePath(const QString& a, const QString& b)
{
    return ExcludeTrailingPathDelimiter(a) == ExcludeTrailingPathDelimiter(b);
}

bool IsPathInside(const QString& root, const QString& target)
{
    if (target.isEmpty() || root.isEmpty())
        return false;
    const QString r = IncludeTrailingPathDelimiter(root);
    const QString t = IncludeTrailingPathDelimiter(target);
    // Both paths get a trailing "/" first, so "/data/" is not a prefix of "/database/". The size
    // test excludes root itself.
    return t.size() > r.size() && t.startsWith(r);
}

QString AbsoluteFilePath(const QString& path)
{
    if (path.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(path);
    // getcwd with a null buffer allocates the name, and free releases it; when it fails, "/" is
    // used as the folder.
    char* current = ::getcwd(nullptr, 0);
    const QString folder = current ? FromLocalPath(current) : QStringLiteral("/");
    std::free(current);
    return QDir::cleanPath(folder + QLatin1Char('/') + path);
}

bool ForceDirectories(const QString& path)
{
    if (path.isEmpty())
        return false;
    // Made by the bytes of the name, one component after the other, so
    // names that are not UTF-8 are made as typed.
    const std::string local = ToLocalPath(path) + '/';
    struct stat st;
    // The search starts at 1, so the leading "/" of an absolute path makes no empty component.
    // "/a/b" gives "/a/b/" and creates "/a", then "/a/b".
    for (size_t slash = local.find('/', 1); slash != std::string::npos; slash = local.find('/', slash + 1)) {
        const std::string part = local.substr(0, slash);
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    // EEXIST is also returned when a plain file holds the name, so this final stat checks that the
    // result is a folder.
    return ::stat(local.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace kelvane
