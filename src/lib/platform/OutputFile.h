#pragma once
#include <QFile>
#include <QString>
#include <memory>
#include <string>

namespace kelvane {

// A file opened on a descriptor by the bytes of its name, so that names
// which are not UTF-8 are written where the user asked. A failed opening
// leaves it closed with the system's reason as its error string.
class TLocalFile : public QFile {
public:
    bool OpenLocal(const std::string& path, int flags, mode_t mode = 0666);
    // The reason when the last opening failed (errno of the call).
    int LastErrno() const { return FErrno; }

protected:
    void Fail(int error);

private:
    int FErrno = 0;
};

// A new file beside the target that replaces it on commit, so that readers
// never see half a file and a failed write leaves the old one. Through a
// symbolic link the link's target is replaced and the link stays; an
// existing target's permissions are kept.
class TReplacingFile : public TLocalFile {
public:
    explicit TReplacingFile(std::string target);
    ~TReplacingFile() override;
    bool OpenForReplacing();
    // Writes everything down and puts the file in place of the target.
    bool Commit();
    // Drops what was written; the target stays as it was.
    void CancelWriting();

private:
    std::string FTarget;
    std::string FTemporary;
};

// Opens a file to be written. A regular file or a new name is written as a
// TReplacingFile. Anything else (a device, FIFO or socket, or the program's
// own standard output or error) is written into directly: renaming over it
// would replace it. Appending writes a regular file in place. The device
// comes back open, or closed with its error set.
std::unique_ptr<QFileDevice> OpenOutputFile(const QString& fileName, bool append);

// Commits a file from OpenOutputFile: a replacing file takes the target's
// place, any other is closed. Returns false, with the file's error string
// set, when the data did not reach the disk; failed drops what was written.
bool FinishOutputFile(QFileDevice& file, bool failed = false);

} // namespace kelvane
