#include "NcduExportReader.h"

#include "ReportInput.h"
#include "lib/platform/DirectoryLister.h"
#include "lib/platform/ErrorCodes.h"
#include "lib/platform/LocalPath.h"
#include "scan/FolderTally.h"
#include "scan/Roots.h"

#include <QBuffer>
#include <QDateTime>
#include <algorithm>
#include <cstring>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include <sys/stat.h>

namespace kelvane {

namespace {

constexpr size_t ChunkBytes = 256 * 1024;
// No value of an export comes near this: names are at most a path long.
constexpr size_t MaximumTokenBytes = 1 << 20;
// Unknown values (the metadata, fields of later versions) are passed over
// up to this depth.
constexpr int MaximumSkipDepth = 64;
// No disk holds 4 EiB; below this, rounding a size up to the cluster and
// adding a few of them stays inside 64 bits. Apparent sizes of sparse files
// may reach the system's limit.
constexpr uint64_t MaximumBlockBytes = uint64_t(1) << 62;
constexpr uint64_t MaximumApparentBytes = uint64_t(INT64_MAX);
// Times beyond this many seconds from 1970 (about the year 5138) are no
// file's.
constexpr int64_t MaximumSeconds = 100'000'000'000LL;

} // namespace

// The content as RapidJSON reads it: a chunk at a time, with a NUL after the
// last byte. It counts lines for messages, and ends early (as if the input
// ended) when the caller cancels, reading fails, or one token runs longer
// than any export needs, so a hostile file cannot make the parser hold it.
class TNcduJsonInput {
public:
    using Ch = char;

    TNcduJsonInput(QIODevice& input, const std::function<bool()>& onChunk)
        : FInput(input)
        , FOnChunk(onChunk)
        , FBuffer(std::make_unique_for_overwrite<char[]>(ChunkBytes + 1))
    {
        FCurrent = FEnd = FBuffer.get();
        Refill();
    }

    Ch Peek() const { return *FCurrent; }
    Ch Take()
    {
        const Ch c = *FCurrent;
        if (FCurrent < FEnd && ++FCurrent == FEnd)
            Refill();
        return c;
    }
    size_t Tell() const { return FBefore + size_t(FCurrent - FBuffer.get()); }
    // Writing is never asked of an input stream.
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    size_t PutEnd(Ch*) { return 0; }

    // The run of plain characters from here to the next quote, backslash or
    // control character (or to the chunk's end), copied to out at once:
    // names are most of an export.
    template <typename TOut>
    void CopyPlain(TOut& out)
    {
        const char* p = FCurrent;
        while (p < FEnd && static_cast<unsigned char>(*p) >= 0x20 && *p != '"' && *p != '\\')
            ++p;
        const size_t n = size_t(p - FCurrent);
        if (n == 0)
            return;
        std::memcpy(out.Push(rapidjson::SizeType(n)), FCurrent, n);
        FCurrent += n;
        if (FCurrent == FEnd)
            Refill();
    }

    // A value or a mark was read: the next may be up to the limit long.
    void MarkToken() { FTokenStart = Tell(); }

    enum EStop { stNone, stEnd, stCancelled, stReadFailed, stTokenTooLong };
    EStop Stop() const { return FStop; }

    // Line and byte in the line (both from 1) of an offset in the current chunk.
    std::pair<size_t, size_t> Position(size_t offset) const
    {
        const char* at = FBuffer.get() + std::min(offset - std::min(offset, FBefore), size_t(FEnd - FBuffer.get()));
        size_t line = FLinesBefore;
        const char* lineStart = nullptr;
        for (const char* p = FBuffer.get(); p < at; ++p)
            if (*p == '\n') {
                ++line;
                lineStart = p + 1;
            }
        const size_t column = lineStart ? size_t(at - lineStart) : offset - FLineStart;
        return {line + 1, column + 1};
    }

private:
    void Refill()
    {
        // The chunk just read to its end: its lines count.
        const char* begin = FBuffer.get();
        for (const char* p = begin; p < FEnd; ++p)
            if (*p == '\n') {
                ++FLinesBefore;
                FLineStart = FBefore + size_t(p - begin) + 1;
            }
        FBefore += size_t(FEnd - begin);
        FCurrent = FEnd = FBuffer.get();
        *FEnd = 0;
        if (FStop != stNone)
            return;
        if (FBefore - FTokenStart > MaximumTokenBytes) {
            FStop = stTokenTooLong;
            return;
        }
        if (FOnChunk && !FOnChunk()) {
            FStop = stCancelled;
            return;
        }
        const qint64 n = FInput.read(FBuffer.get(), qint64(ChunkBytes));
        if (n <= 0) {
            // A failed read may have written part of the buffer (a
            // decompressor that met corrupt data): the end mark goes back,
            // or the parser would read the same byte for ever.
            *FEnd = 0;
            FStop = n < 0 ? stReadFailed : stEnd;
            return;
        }
        FEnd = FBuffer.get() + n;
        *FEnd = 0;
    }

    QIODevice& FInput;
    std::function<bool()> FOnChunk;
    std::unique_ptr<char[]> FBuffer;
    char* FCurrent = nullptr;
    char* FEnd = nullptr;
    size_t FBefore = 0; // bytes of the chunks before this one
    size_t FLinesBefore = 0;
    size_t FLineStart = 0; // offset where the last line of the chunks before began
    size_t FTokenStart = 0;
    EStop FStop = stNone;
};

} // namespace kelvane

// RapidJSON copies a string a character at a time unless its stream
// copies plain runs itself, as it does for strings in memory.
template <>
template <>
inline void rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, rapidjson::CrtAllocator>::ScanCopyUnescapedString(
    kelvane::TNcduJsonInput& is, StackStream<char>& os)
{
    is.CopyPlain(os);
}

namespace kelvane {

namespace {


// One entry of the export as the parser hands it to the builder: the
// fields of an info object, and whether it opens a folder, is a file, or
// ends a folder.
struct TInfo {
    enum EKind : uint8_t { inFile, inFolder, inEnd };
    enum EExcluded : uint8_t { exNone, exPattern, exOther };
    std::string Name;
    uint64_t ApparentSize = 0;
    uint64_t DiskSize = 0;
    uint64_t Device = 0;
    uint64_t Inode = 0;
    uint32_t LinkCount = 0;
    uint32_t Uid = 0;
    uint32_t Gid = 0;
    uint32_t Mode = 0;
    int64_t ModifiedSeconds = 0;
    bool HasName = false;
    bool HasDevice = false;
    bool HasMode = false;
    bool HasModified = false;
    bool HardLinked = false;
    bool ReadError = false;
    bool NotRegular = false;
    EExcluded Excluded = exNone;
    EKind Kind = inFile;
    int64_t ExportTime = -1; // of the top folder: the metadata's timestamp

    void Clear(EKind kind)
    {
        Name.clear();
        ApparentSize = DiskSize = Device = Inode = 0;
        LinkCount = Uid = Gid = Mode = 0;
        ModifiedSeconds = 0;
        HasName = HasDevice = HasMode = HasModified = HardLinked = ReadError = NotRegular = false;
        Excluded = exNone;
        Kind = kind;
    }
};

// Entries pass from the parser's thread to the builder's in batches; a few
// of them circulate, so memory stays the same whatever the export's size.
struct TBatch {
    static constexpr size_t Capacity = 4096;
    std::vector<TInfo> Items; // grows up to Capacity as a small export needs
    size_t Count = 0;
};

class TBatchQueue {
public:
    TBatchQueue()
    {
        for (auto& batch : FBatches) {
            batch = std::make_unique<TBatch>();
            FFree.push_back(batch.get());
        }
    }
    // Parser: an empty batch, or null once the builder stopped.
    TBatch* TakeFree()
    {
        std::unique_lock lock(FLock);
        FChanged.wait(lock, [this] { return !FFree.empty() || FStopped; });
        if (FStopped)
            return nullptr;
        TBatch* batch = FFree.back();
        FFree.pop_back();
        batch->Count = 0;
        return batch;
    }
    void PutFull(TBatch* batch)
    {
        {
            std::lock_guard lock(FLock);
            FFull.push_back(batch);
        }
        FChanged.notify_all();
    }
    // Parser: nothing more comes.
    void Close()
    {
        {
            std::lock_guard lock(FLock);
            FClosed = true;
        }
        FChanged.notify_all();
    }
    // Builder: the next full batch, or null at the end.
    TBatch* TakeFull()
    {
        std::unique_lock lock(FLock);
        FChanged.wait(lock, [this] { return !FFull.empty() || FClosed; });
        if (FFull.empty())
            return nullptr;
        TBatch* batch = FFull.front();
        FFull.pop_front();
        return batch;
    }
    void PutFree(TBatch* batch)
    {
        {
            std::lock_guard lock(FLock);
            FFree.push_back(batch);
        }
        FChanged.notify_all();
    }
    // Builder: the parser is to stop.
    void Stop()
    {
        {
            std::lock_guard lock(FLock);
            FStopped = true;
        }
        FStopping.store(true, std::memory_order_relaxed);
        FChanged.notify_all();
    }
    bool Stopping() const { return FStopping.load(std::memory_order_relaxed); }

private:
    std::unique_ptr<TBatch> FBatches[4];
    std::mutex FLock;
    std::condition_variable FChanged;
    std::vector<TBatch*> FFree;
    std::deque<TBatch*> FFull;
    bool FClosed = false;
    bool FStopped = false;
    std::atomic<bool> FStopping{false};
};

// The fields the reader knows and the type each must have.
enum EField : uint8_t {
    fiUnknown,
    fiName,
    fiApparentSize,
    fiDiskSize,
    fiDevice,
    fiInode,
    fiHardLinked,
    fiLinkCount,
    fiReadError,
    fiExcluded,
    fiNotRegular,
    fiUid,
    fiGid,
    fiMode,
    fiModified,
};

// Keys are compared a few bytes at a time, each with a length known here.
template <size_t N>
bool Is(std::string_view key, const char (&literal)[N])
{
    return key.size() == N - 1 && std::memcmp(key.data(), literal, N - 1) == 0;
}

EField FieldOf(std::string_view key)
{
    switch (key.size()) {
    case 3:
        return Is(key, "dev") ? fiDevice : Is(key, "ino") ? fiInode : Is(key, "uid") ? fiUid : Is(key, "gid") ? fiGid : fiUnknown;
    case 4:
        return Is(key, "name") ? fiName : Is(key, "mode") ? fiMode : fiUnknown;
    case 5:
        return Is(key, "asize")   ? fiApparentSize
            : Is(key, "dsize") ? fiDiskSize
            : Is(key, "hlnkc") ? fiHardLinked
            : Is(key, "nlink") ? fiLinkCount
            : Is(key, "mtime") ? fiModified
                               : fiUnknown;
    case 6:
        return Is(key, "notreg") ? fiNotRegular : fiUnknown;
    case 8:
        return Is(key, "excluded") ? fiExcluded : fiUnknown;
    case 10:
        return Is(key, "read_error") ? fiReadError : fiUnknown;
    default:
        return fiUnknown;
    }
}

const char* FieldName(EField field)
{
    static const char* const names[] = {"?",        "name",       "asize",  "dsize", "dev", "ino",  "hlnkc", "nlink",
                                        "read_error", "excluded", "notreg", "uid",   "gid", "mode", "mtime"};
    return names[field];
}

bool IsBooleanField(EField field)
{
    return field == fiHardLinked || field == fiReadError || field == fiNotRegular;
}

bool IsStringField(EField field)
{
    return field == fiName || field == fiExcluded;
}

// Checks the events of RapidJSON's SAX reader against the export's shape
//   [major, minor, {metadata}, directory]
// where a directory is [{info}, entries...] and each entry is a directory
// or the {info} of a file, and hands the entries on in batches. A handler
// returning false stops the parse; the reason is kept.
class TNcduExportParser : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TNcduExportParser> {
public:
    explicit TNcduExportParser(TBatchQueue& queue)
        : FQueue(queue)
    {
    }

    // Parses all of input; the message when it failed, else empty.
    QString Parse(TNcduJsonInput& input, const std::function<QString()>& readError);

    // --- SAX events
    bool Null() { return !Scalar() || Unexpected(QStringLiteral("A null")); }
    bool Bool(bool value);
    bool Int(int value) { return Int64(value); }
    bool Uint(unsigned value) { return Number(value, false); }
    bool Int64(int64_t value) { return value < 0 ? Number(uint64_t(-(value + 1)) + 1, true) : Number(uint64_t(value), false); }
    bool Uint64(uint64_t value) { return Number(value, false); }
    bool Double(double) { return !Scalar() || Fail(QStringLiteral("%1 must be a whole number").arg(WhatText())); }
    bool String(const char* text, rapidjson::SizeType length, bool);
    bool StartObject();
    bool Key(const char* text, rapidjson::SizeType length, bool);
    bool EndObject(rapidjson::SizeType);
    bool StartArray();
    bool EndArray(rapidjson::SizeType);

private:
    enum EState {
        stTop,       // before the outer array
        stMajor,     // the format's major version
        stMinor,     // its minor version
        stMetadata,  // the metadata object
        stMetaKey,   // in the metadata: a key or its end
        stMetaValue, // in the metadata: a value
        stRoot,      // the top directory
        stInfo,      // a directory's first element, its info object
        stInfoKey,   // in an info object: a key or its end
        stInfoValue, // in an info object: a value
        stEntries,   // in a directory after its info: entries or its end
        stAfterRoot, // the end of the outer array
        stDone,
    };
    bool Fail(const QString& message)
    {
        FMessage = message;
        return false;
    }
    // Called first by every scalar event: passes over unknown values. True
    // when the value is still to be handled.
    bool Scalar();
    // Fails: a value of this kind ("A string") where it does not belong.
    bool Unexpected(const QString& what);
    // An array or object opening (+1) or closing (-1): while a value is
    // passed over, only its depth counts. True when the mark was passed over
    // (result: whether parsing goes on).
    bool Skipped(int step, bool& result);
    bool Skip(EState returnTo)
    {
        FSkipDepth = 1;
        FSkipReturn = returnTo;
        return true;
    }
    bool Number(uint64_t value, bool negative);
    bool InfoNumber(uint64_t value, bool negative);
    QString WhatText() const;
    // The slot of the next entry (false once the builder stopped).
    bool StartEntry(TInfo::EKind kind);
    bool Commit();
    bool InfoEnded();
    bool CheckName(bool top);

    TBatchQueue& FQueue;
    TBatch* FBatch = nullptr;
    TInfo* FInfo = nullptr; // the entry being read
    size_t FDepth = 0;      // folders open
    TNcduJsonInput* FInput = nullptr;
    QString FMessage;
    EState FState = stTop;
    int FSkipDepth = 0;
    EState FSkipReturn = stTop;
    bool FTimestampKey = false; // the metadata's value being read is its "timestamp"
    EField FField = fiUnknown;
    int64_t FTimestamp = -1;
};

QString TNcduExportParser::WhatText() const
{
    switch (FState) {
    case stMajor:
        return QStringLiteral("The format's major version");
    case stMinor:
        return QStringLiteral("The format's minor version");
    case stInfoValue:
    case stInfoKey: // a value just read
        return QStringLiteral("\"%1\"").arg(QLatin1String(FieldName(FField)));
    default:
        return QStringLiteral("A number here");
    }
}

bool TNcduExportParser::Scalar()
{
    if (FInput)
        FInput->MarkToken();
    if (FSkipDepth > 0)
        return false;
    if (FState == stMetaValue) {
        FState = stMetaKey; // the metadata is free-form
        return false;
    }
    if (FState == stInfoValue && FField == fiUnknown) {
        FState = stInfoKey; // a field of a later version
        return false;
    }
    return true;
}

bool TNcduExportParser::Unexpected(const QString& what)
{
    switch (FState) {
    case stTop:
        return Fail(QStringLiteral("The export must be a JSON array"));
    case stMajor:
    case stMinor:
        return Fail(QStringLiteral("%1 must be a number").arg(WhatText()));
    case stMetadata:
        return Fail(QStringLiteral("The metadata must be an object"));
    case stRoot:
        return Fail(QStringLiteral("The top folder must be an array"));
    case stInfo:
        return Fail(QStringLiteral("A folder must start with its info object"));
    case stEntries:
        return Fail(QStringLiteral("%1 where a folder or file was expected").arg(what));
    case stInfoValue:
        return Fail(QStringLiteral("%1 must not be %2").arg(WhatText(), what.toLower()));
    default:
        return Fail(QStringLiteral("The export goes on after its top folder"));
    }
}

bool TNcduExportParser::Skipped(int step, bool& result)
{
    if (FInput)
        FInput->MarkToken();
    if (FSkipDepth == 0)
        return false;
    FSkipDepth += step;
    result = FSkipDepth <= MaximumSkipDepth || Fail(QStringLiteral("Values nested more than %1 levels deep").arg(MaximumSkipDepth));
    if (FSkipDepth == 0)
        FState = FSkipReturn;
    return true;
}

bool TNcduExportParser::Bool(bool value)
{
    if (!Scalar())
        return true;
    if (FState != stInfoValue || !IsBooleanField(FField))
        return Unexpected(QStringLiteral("A truth value"));
    FState = stInfoKey;
    if (FField == fiHardLinked)
        FInfo->HardLinked = value;
    else if (FField == fiReadError)
        FInfo->ReadError = value;
    else
        FInfo->NotRegular = value;
    return true;
}

bool TNcduExportParser::Number(uint64_t value, bool negative)
{
    // The time the export was made is all the metadata gives.
    if (FSkipDepth == 0 && FState == stMetaValue && FTimestampKey && !negative && value <= uint64_t(MaximumSeconds))
        FTimestamp = int64_t(value);
    if (!Scalar())
        return true;
    switch (FState) {
    case stMajor:
        if (negative || value != 1)
            return Fail(QStringLiteral("The export has format version %1%2; only version 1 is known").arg(negative ? "-" : "").arg(value));
        FState = stMinor;
        return true;
    case stMinor:
        if (negative || value > 10000)
            return Fail(QStringLiteral("The format's minor version must lie between 0 and 10000"));
        FState = stMetadata;
        return true;
    case stInfoValue:
        return InfoNumber(value, negative);
    default:
        return Unexpected(QStringLiteral("A number"));
    }
}

bool TNcduExportParser::InfoNumber(uint64_t value, bool negative)
{
    FState = stInfoKey;
    auto limit = [&](uint64_t maximum) {
        if (!negative && value <= maximum)
            return true;
        FMessage = QStringLiteral("%1 must be a whole number from 0 to %2").arg(WhatText()).arg(maximum);
        return false;
    };
    switch (FField) {
    case fiApparentSize:
        return limit(MaximumApparentBytes) && ((FInfo->ApparentSize = value), true);
    case fiDiskSize:
        return limit(MaximumBlockBytes) && ((FInfo->DiskSize = value), true);
    case fiDevice:
        FInfo->HasDevice = true;
        return limit(UINT64_MAX) && ((FInfo->Device = value), true);
    case fiInode:
        return limit(UINT64_MAX) && ((FInfo->Inode = value), true);
    case fiLinkCount:
        return limit(UINT32_MAX) && ((FInfo->LinkCount = uint32_t(value)), true);
    case fiUid:
        return limit(UINT32_MAX) && ((FInfo->Uid = uint32_t(value)), true);
    case fiGid:
        return limit(UINT32_MAX) && ((FInfo->Gid = uint32_t(value)), true);
    case fiMode:
        FInfo->HasMode = true;
        return limit(0xFFFF) && ((FInfo->Mode = uint32_t(value)), true);
    case fiModified:
        if (value > uint64_t(MaximumSeconds))
            return Fail(QStringLiteral("\"mtime\" lies more than %1 seconds from 1970").arg(MaximumSeconds));
        FInfo->HasModified = true;
        FInfo->ModifiedSeconds = negative ? -int64_t(value) : int64_t(value);
        return true;
    case fiUnknown:
        return true;
    default:
        return Fail(QStringLiteral("%1 must not be a number").arg(WhatText()));
    }
}

bool TNcduExportParser::String(const char* text, rapidjson::SizeType length, bool)
{
    if (!Scalar())
        return true;
    if (FState != stInfoValue || !IsStringField(FField))
        return Unexpected(QStringLiteral("A string"));
    FState = stInfoKey;
    if (FField == fiName) {
        FInfo->Name.assign(text, length);
        FInfo->HasName = true;
    } else {
        FInfo->Excluded = std::string_view(text, length) == "pattern" ? TInfo::exPattern : TInfo::exOther;
    }
    return true;
}

bool TNcduExportParser::Key(const char* text, rapidjson::SizeType length, bool)
{
    if (FInput)
        FInput->MarkToken();
    if (FSkipDepth > 0)
        return true;
    const std::string_view key(text, length);
    if (FState == stMetaKey) {
        FState = stMetaValue;
        FTimestampKey = Is(key, "timestamp");
        return true;
    }
    FField = FieldOf(key);
    FState = stInfoValue;
    return true;
}

bool TNcduExportParser::StartObject()
{
    if (bool result; Skipped(+1, result))
        return result;
    switch (FState) {
    case stMetadata:
        FState = stMetaKey;
        return true;
    case stMetaValue:
        return Skip(stMetaKey);
    case stInfo:
        FState = stInfoKey;
        return StartEntry(TInfo::inFolder);
    case stEntries:
        FState = stInfoKey;
        return StartEntry(TInfo::inFile);
    case stInfoValue:
        if (FField == fiUnknown)
            return Skip(stInfoKey);
        return Unexpected(QStringLiteral("An object"));
    default:
        return Unexpected(QStringLiteral("An object"));
    }
}

bool TNcduExportParser::EndObject(rapidjson::SizeType)
{
    if (bool result; Skipped(-1, result))
        return result;
    if (FState == stMetaKey) {
        FState = stRoot;
        return true;
    }
    FState = stEntries;
    return InfoEnded();
}

bool TNcduExportParser::StartArray()
{
    if (bool result; Skipped(+1, result))
        return result;
    switch (FState) {
    case stTop:
        FState = stMajor;
        return true;
    case stRoot:
    case stEntries:
        FState = stInfo;
        return true;
    case stMetaValue:
        return Skip(stMetaKey);
    case stInfoValue:
        if (FField == fiUnknown)
            return Skip(stInfoKey);
        return Unexpected(QStringLiteral("An array"));
    default:
        return Unexpected(QStringLiteral("An array"));
    }
}

bool TNcduExportParser::EndArray(rapidjson::SizeType)
{
    if (bool result; Skipped(-1, result))
        return result;
    switch (FState) {
    case stEntries:
        if (--FDepth == 0)
            FState = stAfterRoot;
        return StartEntry(TInfo::inEnd) && Commit();
    case stAfterRoot:
        FState = stDone;
        return true;
    case stInfo:
        return Fail(QStringLiteral("A folder must start with its info object"));
    case stRoot:
        return Fail(QStringLiteral("The export holds no folder"));
    default:
        return Fail(QStringLiteral("The export ends before its metadata"));
    }
}

bool TNcduExportParser::StartEntry(TInfo::EKind kind)
{
    if (!FBatch && !(FBatch = FQueue.TakeFree()))
        return Fail(QStringLiteral("Cancelled"));
    if (FBatch->Count == FBatch->Items.size())
        FBatch->Items.emplace_back();
    FInfo = &FBatch->Items[FBatch->Count];
    FInfo->Clear(kind);
    return true;
}

bool TNcduExportParser::Commit()
{
    if (++FBatch->Count == TBatch::Capacity) {
        FQueue.PutFull(FBatch);
        FBatch = nullptr;
    }
    return true;
}

bool TNcduExportParser::InfoEnded()
{
    if (!FInfo->HasName)
        return Fail(QStringLiteral("An entry without a \"name\""));
    const bool top = FDepth == 0;
    if (!CheckName(top))
        return false;
    if (top)
        FInfo->ExportTime = FTimestamp;
    if (FInfo->Kind == TInfo::inFolder)
        ++FDepth;
    return Commit();
}

bool TNcduExportParser::CheckName(bool top)
{
    const std::string& name = FInfo->Name;
    if (name.find('\0') != std::string::npos)
        return Fail(QStringLiteral("A name holds a NUL character"));
    if (top) {
        if (FInfo->Kind != TInfo::inFolder || name.empty() || name.front() != '/')
            return Fail(QStringLiteral("The top folder's name must be an absolute path"));
        return true;
    }
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return Fail(QStringLiteral("\"%1\" is not the name of a file or folder").arg(FromLocalPath(name)));
    return true;
}

QString TNcduExportParser::Parse(TNcduJsonInput& input, const std::function<QString()>& readError)
{
    FInput = &input;
    rapidjson::Reader reader;
    const rapidjson::ParseResult result = reader.Parse<rapidjson::kParseIterativeFlag>(input, *this);
    FInput = nullptr;
    if (FBatch && FBatch->Count > 0)
        FQueue.PutFull(std::exchange(FBatch, nullptr));
    if (result) // read to its end, or reading failed at a point where the text could end
        return input.Stop() == TNcduJsonInput::stReadFailed ? readError() : QString();
    QString reason;
    switch (input.Stop()) {
    case TNcduJsonInput::stCancelled:
        return QStringLiteral("Cancelled");
    case TNcduJsonInput::stReadFailed:
        return readError(); // where reading stopped tells nothing
    case TNcduJsonInput::stTokenTooLong:
        reason = QStringLiteral("A value longer than %1 bytes").arg(MaximumTokenBytes);
        break;
    default:
        break;
    }
    if (reason.isEmpty() && result.Code() == rapidjson::kParseErrorTermination) {
        if (FMessage == QLatin1String("Cancelled"))
            return FMessage;
        reason = FMessage;
    }
    if (reason.isEmpty()) {
        reason = QString::fromUtf8(rapidjson::GetParseError_En(result.Code()));
        if (input.Stop() == TNcduJsonInput::stEnd && input.Peek() == 0)
            reason = QStringLiteral("The export breaks off (%1)").arg(reason);
    }
    const auto [line, byte] = input.Position(result.Offset());
    return QStringLiteral("Line %1, byte %2: %3").arg(line).arg(byte).arg(reason);
}

// Builds the tree from the entries, on the caller's thread: each folder a
// node as a scan makes it, each file counted into its folder's tally.
class TNcduTreeBuilder {
public:
    TNcduTreeBuilder(TRoots& roots, const TScanSettings& settings)
        : FRoots(roots)
        , FSettings(settings)
    {
    }

    // False with the reason in message.
    bool Add(const TInfo& info);
    // The new root, in the collection.
    TRoot* Finish();
    const QString& Message() const { return FMessage; }

private:
    struct TOpenFolder {
        TFolderData* Node; // null: a folder left out, with all below it
        size_t PathLength;
    };

    bool Fail(const QString& message)
    {
        FMessage = message;
        return false;
    }
    void StartTopFolder(const TInfo& info);
    bool StartFolder(const TInfo& info);
    bool EndFolder();
    void AddFile(const TInfo& info);
    TFolderData* Current() const { return FOpen.empty() ? nullptr : FOpen.back().Node; }
    void StartTally() { FTallies.emplace_back(*FRoot, cfUncompressed); }

    TRoots& FRoots;
    const TScanSettings& FSettings;
    QString FMessage;
    std::unique_ptr<TRoot> FRoot;
    std::vector<TOpenFolder> FOpen;
    std::string FPath; // of the innermost open folder, with a final "/"
    // Of each open folder that is not left out, what its entries add up to
    // so far: a folder's files may come before, between and after its
    // subfolders, and its statistics are made once, at its end.
    std::deque<TFolderTally> FTallies;
};

bool TNcduTreeBuilder::Add(const TInfo& info)
{
    switch (info.Kind) {
    case TInfo::inFile:
        AddFile(info);
        return true;
    case TInfo::inFolder:
        if (!FRoot) {
            StartTopFolder(info);
            return true;
        }
        return StartFolder(info);
    default:
        return EndFolder();
    }
}

void TNcduTreeBuilder::StartTopFolder(const TInfo& info)
{
    FRoot = TRoot::CreateForReport(FRoots, FromLocalPath(info.Name));
    TRoot& root = *FRoot;
    root.TakeCountingSettings(FSettings);
    // Ages are measured from when the export was made, and only when it
    // gives times (ncdu's extended mode).
    root.CollectFileAges = info.HasModified;
    root.ScanStartTime = info.ExportTime >= 0 ? FileTimeFromUnix(info.ExportTime, 0) : DateTimeToFileTime(QDateTime::currentDateTimeUtc());
    // The export does not tell the cluster: the volume's where the path is
    // here, else the common 4 KiB.
    if (root.Available)
        root.RefreshVolumeInfo(true);
    else
        root.BytesPerCluster = FSettings.UserDefinedClusterSize ? FSettings.UserDefinedClusterSize : 4096;
    TFolderData& top = *root.RootFolder;
    top.Name = root.PathBytes;
    top.Attributes = FileAttributesOf(info.HasMode ? info.Mode : S_IFDIR | 0755, {}, 0, 0) | faDirectory;
    if (info.HasDevice)
        top.SetDevice(info.Device);
    if (info.ReadError)
        top.Error = ErrorCodeFromErrno(EACCES);
    FPath = root.PathBytes;
    FOpen.push_back({&top, FPath.size()});
    StartTally();
}

bool TNcduTreeBuilder::StartFolder(const TInfo& info)
{
    TFolderData* parent = Current();
    // Excluded by pattern, here or by the settings: passed over with its
    // branch, as the scan passes over such folders.
    if (!parent || info.Excluded == TInfo::exPattern
        || (!FRoot->ExcludePatterns.IsEmpty() && FRoot->ExcludePatterns.Matches(info.Name))) {
        FOpen.push_back({nullptr, FPath.size()});
        return true;
    }
    FTallies.back().AddSubfolder();
    auto* child = new TFolderData(parent, false, info.Name, FRoot.get());
    parent->AppendChild(child);
    child->Attributes = FileAttributesOf(info.HasMode ? info.Mode : S_IFDIR | 0755, info.Name, 0, 0) | faDirectory;
    child->SetDevice(info.HasDevice ? info.Device : parent->Device());
    if (info.Excluded != TInfo::exNone) {
        // Another file system (or a kernel one) that ncdu did not enter:
        // a mount point the scan would not list either.
        child->Attributes |= faReparsePoint;
        child->SetFlag(TFolderData::fdLink, true);
    }
    if (info.ReadError)
        child->Error = ErrorCodeFromErrno(EACCES); // ncdu does not say why; mostly it is this
    FPath.append(info.Name).append(1, '/');
    FOpen.push_back({child, FPath.size()});
    StartTally();
    return true;
}

bool TNcduTreeBuilder::EndFolder()
{
    const TOpenFolder open = FOpen.back();
    FOpen.pop_back();
    TFolderData* node = open.Node;
    TFolderData* parent = Current();
    if (node) {
        const bool inRange = FTallies.back().MoveInto(*node);
        FTallies.pop_back();
        if (!inRange)
            return Fail(QStringLiteral("The sizes add up beyond the 64-bit range"));
        if (TFolderTally::WantsFilesItem(*node))
            node->AppendChild(new TFolderData(node, true, std::string(), FRoot.get()));
        if (parent && !parent->AddChildTotals(node, false))
            return Fail(QStringLiteral("The sizes add up beyond the 64-bit range"));
    }
    if (FOpen.empty())
        return true;
    FPath.resize(FOpen.back().PathLength);
    return true;
}

void TNcduTreeBuilder::AddFile(const TInfo& info)
{
    TFolderData* folder = Current();
    if (!folder)
        return;
    TRoot& root = *FRoot;
    if (info.Excluded != TInfo::exNone) {
        root.ExcludedObjects.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (info.ReadError) {
        // Like an entry the scan cannot look at: the folder's listing is
        // incomplete, and the entry is not counted.
        if (folder->Error == 0)
            folder->Error = ErrorCodeFromErrno(EACCES);
        return;
    }
    // Without a mode (ncdu's extended mode writes one) a file is an
    // ordinary one, or of another kind when ncdu says so.
    const uint32_t mode = info.HasMode ? info.Mode : (info.NotRegular ? 0 : S_IFREG) | 0644;
    TFindRecord entry;
    entry.Name = info.Name;
    entry.Size = int64_t(info.ApparentSize);
    entry.AllocatedSize = int64_t(info.DiskSize);
    entry.Attributes = FileAttributesOf(mode, info.Name, entry.Size, entry.AllocatedSize) & ~uint32_t(faDirectory);
    entry.Device = info.HasDevice ? info.Device : 0;
    entry.Inode = info.Inode;
    entry.LinkCount = info.LinkCount > 0 ? info.LinkCount : 1;
    entry.Uid = info.Uid;
    entry.Gid = info.Gid;
    entry.Mode = mode;
    entry.LastWriteTime = info.HasModified ? FileTimeFromUnix(info.ModifiedSeconds, 0) : 0;
    FTallies.back().AddFile(entry, FPath, true);
}

TRoot* TNcduTreeBuilder::Finish()
{
    FRoot->RootFolder->SetFlag(TFolderData::fdExpanded, true);
    return FRoots.AddRoot(std::move(FRoot));
}

} // namespace

TRoot* ReadNcduExport(TRoots& roots, TReportContent& content, const TScanSettings& settings, QString* error,
                      const TReportProgress& progress)
{
    // The parser runs on a thread of its own and the tree grows on this one,
    // which alone may call progress: reading and counting overlap.
    TBatchQueue queue;
    const qint64 total = content.File->size();
    std::atomic<qint64> position{0};
    QString parseMessage;
    std::thread parsing([&] {
        TNcduJsonInput input(*content.Content, [&] {
            position.store(content.File->pos(), std::memory_order_relaxed);
            return !queue.Stopping();
        });
        TNcduExportParser parser(queue);
        parseMessage = parser.Parse(input, [&content] { return content.ReadError(); });
        queue.Close();
    });
    TNcduTreeBuilder builder(roots, settings);
    QString message;
    while (TBatch* batch = queue.TakeFull()) {
        for (size_t i = 0; i < batch->Count && message.isEmpty(); ++i)
            if (!builder.Add(batch->Items[i]))
                message = builder.Message();
        queue.PutFree(batch);
        if (message.isEmpty() && progress && total > 0
            && !progress(int(position.load(std::memory_order_relaxed) >> 10), int(total >> 10) + 1))
            message = QStringLiteral("Cancelled");
        if (!message.isEmpty())
            queue.Stop(); // the parser ends; what it handed over is drained
    }
    parsing.join();
    if (message.isEmpty())
        message = parseMessage;
    if (!message.isEmpty()) {
        if (error)
            *error = message;
        return nullptr; // the partly built root goes with the builder
    }
    return builder.Finish();
}

TRoot* LoadNcduExportData(TRoots& roots, const QByteArray& data, const TScanSettings& settings, QString* error)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(data);
    buffer->open(QIODevice::ReadOnly);
    TReportContent content = OpenReportContent(std::move(buffer));
    return ReadNcduExport(roots, content, settings, error);
}

} // namespace kelvane
