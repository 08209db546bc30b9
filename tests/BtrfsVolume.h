#pragma once
// A small btrfs volume in a file, mounted through a loop device below a
// test's folder, for what only btrfs does (compressing single files). It
// needs root and mkfs.btrfs; Reason() says why there is none.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

class BtrfsVolume {
public:
    explicit BtrfsVolume(const std::string& folder)
        : FImage(folder + "/btrfs.img")
        , FMountPoint(folder + "/volume")
    {
        if (::geteuid() != 0) {
            FReason = "mounting a volume needs root";
            return;
        }
        std::filesystem::create_directories(FMountPoint);
        std::ofstream{FImage};
        std::filesystem::resize_file(FImage, 200u << 20);
        const std::string make = "mkfs.btrfs -q -f '" + FImage + "' >/dev/null 2>&1";
        const std::string mount = "mount -o loop '" + FImage + "' '" + FMountPoint + "' 2>/dev/null";
        if (std::system(make.c_str()) != 0)
            FReason = "mkfs.btrfs is missing or failed";
        else if (std::system(mount.c_str()) != 0)
            FReason = "the loop mount failed";
        else
            FMounted = true;
    }
    ~BtrfsVolume()
    {
        if (FMounted)
            ::umount2(FMountPoint.c_str(), MNT_DETACH);
        std::error_code ignored;
        std::filesystem::remove(FImage, ignored);
    }
    BtrfsVolume(const BtrfsVolume&) = delete;
    BtrfsVolume& operator=(const BtrfsVolume&) = delete;

    bool IsMounted() const { return FMounted; }
    const std::string& Reason() const { return FReason; }
    const std::string& Path() const { return FMountPoint; }

private:
    std::string FImage;
    std::string FMountPoint;
    std::string FReason;
    bool FMounted = false;
};
