/*
 * Tests a buffered file writer three ways: a file written in mixed pieces and then committed,
 * files opened in turn and dropped without a commit, and a memory stream whose bytes are taken out
 * and whose buffer is handed back. WriteMixed makes the bytes and returns the same bytes as a
 * string for each test to compare against. FileBytes reads the result back from disk.
 */
#include "FileBytes.h"
#include "reports/BufferedFileStream.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <string>

using namespace kelvane;

namespace {

// Writes about 14 MB in the pieces a report writer uses: tags of a few
// bytes, numbers formatted in place and blocks larger than the buffer. The
// file is synced in the background while it grows.
std::string WriteMixed(TBufferedFileStream& stream)
{
    std::string expected;
    // 3 << 20 is 3 MiB (3145728 bytes), written four times in all.
    const std::string block(3 << 20, 'b');
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 40000; ++i) {
            const std::string tag = "<Folder n=\"" + std::to_string(i) + "\"/>\r\n";
            stream.WriteBuffered(tag.data(), qsizetype(tag.size()));
            expected += tag;
            // Room(8) hands out space for the eight digits. The bytes count as written only once
            // Advance is given the end of what was put there, here room + 8.
            char* room = stream.Room(8);
            std::copy_n("12345678", 8, room);
            stream.Advance(room + 8);
            expected += "12345678";
        }
        stream.WriteBuffered(block.data(), qsizetype(block.size()));
        expected += block;
    }
    return expected;
}

TEST(BufferedFileStream, LargeWritesArriveWholeAndInOrder)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("out.xml");
    TBufferedFileStream stream;
    ASSERT_EQ(stream.Open(file, false), QString());
    const std::string expected = WriteMixed(stream);
    // Like Open, Commit reports success with an empty string.
    ASSERT_EQ(stream.Commit(), QString());
    EXPECT_EQ(FileBytes(file), QByteArray::fromStdString(expected));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.xml"}) << "no temporary file is left";
}

TEST(BufferedFileStream, AnUnfinishedFileLeavesTheEarlierOneAsItWas)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("out.xml");
    {
        QFile earlier(file);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    {
        TBufferedFileStream stream;
        ASSERT_EQ(stream.Open(file, false), QString());
        WriteMixed(stream);
        // Opening another file waits for the first one's sync and drops it.
        ASSERT_EQ(stream.Open(dir.filePath("second.xml"), false), QString());
        WriteMixed(stream);
    } // never committed
    // Neither stream was committed, so out.xml still holds the bytes written before the first
    // Open, and second.xml must not exist at all.
    EXPECT_EQ(FileBytes(file), QByteArray("earlier"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.xml"});
}

TEST(BufferedFileStream, AMemoryStreamKeepsEveryByteAndReusesItsBuffer)
{
    TBufferedFileStream memory;
    // With no limit on its buffer and no file opened, the stream keeps every byte in memory for
    // TakeWritten.
    memory.SetBufferLimit(std::numeric_limits<qsizetype>::max());
    const std::string expected = WriteMixed(memory);
    TWrittenBytes written = memory.TakeWritten();
    EXPECT_EQ(View(written), expected);
    // The capacity is read before the buffer is moved back, so the check below can show that
    // UseBuffer keeps the allocation rather than starting a new one.
    const size_t room = written.capacity();
    memory.UseBuffer(std::move(written));
    memory.WriteBuffered("<a/>", 4);
    const TWrittenBytes again = memory.TakeWritten();
    EXPECT_EQ(View(again), "<a/>");
    EXPECT_GE(again.capacity(), room) << "the buffer's room is reused";
}

} // namespace
