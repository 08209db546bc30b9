#pragma once
#include <QString>
#include <QStringList>

namespace kelvane {

// The paths an operation on several entries acts on: absolute, without a
// trailing "/" (except the root), each once, in order, and never one inside
// another listed path, since an operation on a folder takes its content
// along. Names are compared exactly as the file system keeps them, bytes
// that are not UTF-8 included.
class TBraskPathList {
public:
    // With existingOnly, a path is listed only while something is there.
    explicit TBraskPathList(bool existingOnly = true) : FExistingOnly(existingOnly) {}

    // The position of the path in the list, or -1 when it was refused: not
    // absolute, missing (with existingOnly), already listed, or inside a
    // listed folder. A folder added takes the place of listed paths inside it.
    int Add(const QString& path);
    void Remove(const QString& path);

    const QStringList& Paths() const { return FPaths; }
    int Count() const { return int(FPaths.size()); }
    bool IsEmpty() const { return FPaths.isEmpty(); }
    bool HasNetworkPaths() const { return FHasNetworkPaths; }

    // The form a path is listed in, or empty when it is not absolute.
    static QString Normalize(const QString& path);

private:
    QStringList FPaths;
    const bool FExistingOnly;
    bool FHasNetworkPaths = false;
};

} // namespace kelvane
