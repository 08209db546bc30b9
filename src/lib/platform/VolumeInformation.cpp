/*
 * Describes the volume a path lies on. For an SMB share the size query gives the block size, and
 * the share root is used as both mount point and source. For a local path, statfs gives the block
 * size and the mount table gives the mount point, file system and source device; the device's
 * label is found by matching it against the /dev/disk/by-label links. If the path cannot be
 * queried, the returned info keeps Valid false.
 */
#include "VolumeInformation.h"

#include "DirectoryLister.h"
#include "MountTable.h"
#include "Paths.h"
#include "SmbDirectoryListing.h"

#include <QDir>
#include <QFileInfo>
#include <sys/statfs.h>

namespace kelvane {
namespace {

// Returns empty for sources outside /dev/, such as tmpfs or network sources, and when no label
// link resolves to the same device.
QString LabelOf(const QString& source)
{
    if (!source.startsWith(QLatin1String("/dev/")))
        return {};
    // Both sides are canonicalized, so a source given through a symlink still matches the device
    // node that a label link points to.
    const QString device = QFileInfo(source).canonicalFilePath();
    const QDir labels(QStringLiteral("/dev/disk/by-label"));
    for (const QFileInfo& link : labels.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (link.canonicalFilePath() == device) {
            // udev escapes blanks and slashes as \x20, \x2f.
            QString label = link.fileName();
            // Example: a link named "My\x20Disk" yields the label "My Disk".
            label.replace(QLatin1String("\\x20"), QLatin1String(" ")).replace(QLatin1String("\\x2f"), QLatin1String("/"));
            return label;
        }
    return {};
}

} // namespace

TVolumeInformation GetVolumeInformation(const QString& path)
{
    TVolumeInformation info;
    if (IsUncPath(path)) {
        // A share: its block size is what the server reports.
        uint32_t cluster = 0;
        // A negative Total means the share could not be queried, so info is returned with Valid
        // still false.
        if (SmbDiskSpace(ToLocalPath(path), &cluster).Total < 0)
            return info;
        info.Valid = true;
        info.MountPoint = ExtractFileDrive(path);
        info.FileSystem = QStringLiteral("smb");
        info.Source = info.MountPoint;
        info.ClusterSize = cluster;
        return info;
    }
    struct statfs fs;
    // If statfs fails, the mount table is not consulted and info stays invalid.
    if (::statfs(ToLocalPath(path).c_str(), &fs) != 0)
        return info;
    const TMountEntry mount = TMountTable::MountOf(path);
    info.Valid = true;
    info.MountPoint = mount.MountPoint;
    info.FileSystem = mount.FileSystem.isEmpty() ? QStringLiteral("Unknown FS") : mount.FileSystem;
    info.Source = mount.Source;
    info.Label = LabelOf(mount.Source);
    info.ClusterSize = uint32_t(fs.f_bsize);
    // Only btrfs and f2fs are flagged as compressing per file.
    info.FileBasedCompression = mount.FileSystem == QLatin1String("btrfs") || mount.FileSystem == QLatin1String("f2fs");
    return info;
}

} // namespace kelvane
