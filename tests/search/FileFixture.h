#pragma once
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

// A temporary folder for fixture files, written and read as bytes so that
// names with any bytes can be used, and removed with everything in it.
class FileFixture : public ::testing::Test {
protected:
    void TearDown() override;

    std::string Path(const std::string& relative = {}) const;
    // Writes the file (and its missing folders) with the content and, when
    // given, the last write time in whole seconds since the Unix epoch.
    void Write(const std::string& relative, const std::string& content, int64_t writeTime = -1) const;
    // Reading and testing paths of any length: the folders are opened one
    // by one.
    static std::string Read(const std::string& path);
    static bool Exists(const std::string& path);
    static bool Stat(const std::string& path, struct stat& st);
    // Makes folders with 200-byte names below the relative folder until the
    // path is longer than minimumLength, writes the file there (with the last
    // write time in seconds) and returns its path.
    std::string WriteDeep(const std::string& relative, size_t minimumLength, const std::string& name,
                          const std::string& content, int64_t writeTime) const;

    QTemporaryDir Dir;
};

// Failure lists print as text.
#include <QStringList>
inline void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << "[" << list.join(QStringLiteral(" | ")).toStdString() << "]";
}

// Content of the given size made from a seed, different for different seeds.
std::string Pattern(size_t size, unsigned seed);
