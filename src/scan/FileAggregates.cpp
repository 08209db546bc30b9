/*
 * Collects extension, owner and age statistics of files. TListingAggregates gathers them for one
 * folder listing in small vectors keyed by raw extension bytes and user ids; Finish then turns
 * these into a TFileAggregates with interned keys and owner names. TFileAggregates adds and
 * subtracts such statistics list by list, and ItemKey interns a UTF-8 key the way the lists
 * normalize theirs. Each listing borrows its extension vector from a per-thread stock when it is
 * built and returns it when destroyed, so nested listings on one thread each hold their own.
 */
#include "FileAggregates.h"

#include "AggregateKeys.h"
#include "lib/AsciiCase.h"

#include <algorithm>
#include "lib/platform/OwnerNames.h"

namespace kelvane {

uint32_t TFileAggregates::ItemKey(bool extensions, std::string_view utf8Key)
{
    // ASCII keys (nearly all) are normalized as the text keys are, without
    // the trip through UTF-16.
    if (std::all_of(utf8Key.begin(), utf8Key.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        if (!extensions)
            return TAggregateKeys::Intern(utf8Key);
        // "(none)" maps to ".", the same key AddFile gives names without an extension.
        if (utf8Key == "(none)")
            return TAggregateKeys::Intern(".");
        // The per-thread buffer is reused, so lowering an ASCII key allocates only while the
        // buffer grows, and threads never share it.
        thread_local std::string lowered;
        lowered.assign(utf8Key);
        LowerAsciiBytes(lowered);
        return TAggregateKeys::Intern(lowered);
    }
    const QString key = QString::fromUtf8(utf8Key.data(), qsizetype(utf8Key.size()));
    // Non-ASCII keys go through UTF-16 so that the extension list's own normalization applies.
    return TAggregateKeys::Intern((extensions ? TExtensionSizeArray::NormalizedKey(key) : key).toStdString());
}

void TFileAggregates::AddAll(const TFileAggregates& other)
{
    Extensions.AddAll(other.Extensions);
    Users.AddAll(other.Users);
    Ages.AddAll(other.Ages);
}

void TFileAggregates::SubtractAll(const TFileAggregates& other)
{
    Extensions.SubtractAll(other.Extensions);
    Users.SubtractAll(other.Users);
    Ages.SubtractAll(other.Ages);
}

bool TFileAggregates::operator==(const TFileAggregates& other) const
{
    return Extensions == other.Extensions && Users == other.Users && Ages == other.Ages;
}

namespace {

using TExtensionCounts = std::vector<std::pair<std::string, TSizeData>>;
// Every listing needs a short vector of extensions; growing a new one each
// time costs several allocations per folder. Listings nest when folders are
// listed in place, so each borrows a vector from its thread's stock.
thread_local std::vector<TExtensionCounts> ExtensionCountsStock;

} // namespace

TListingAggregates::TListingAggregates(bool extensions, bool users, bool ages, TFileTime now)
    : FExtensions(extensions)
    , FUsers(users)
    , FAges(ages)
    , FNow(now)
{
    // Only listings that count extensions borrow a vector; the others start with an empty one.
    if (FExtensions && !ExtensionCountsStock.empty()) {
        FByExtension = std::move(ExtensionCountsStock.back());
        ExtensionCountsStock.pop_back();
    }
}

TListingAggregates::~TListingAggregates()
{
    // Only vectors that allocated are returned, and the stock is capped at 64 so that deep nesting
    // does not leave many vectors behind on the thread.
    if (FByExtension.capacity() > 0 && ExtensionCountsStock.size() < 64) {
        FByExtension.clear();
        ExtensionCountsStock.push_back(std::move(FByExtension));
    }
}

void TListingAggregates::Clear()
{
    FEmpty = true;
    FByExtension.clear();
    FLastExtension = 0;
    FByUid.clear();
    FAgesOf = TFileAgeDistribution();
}

void TListingAggregates::AddFile(std::string_view name, uint32_t uid, TFileTime lastWrite, const TSizeData& counted)
{
    FEmpty = false;
    if (FExtensions) {
        // A folder holds few extensions: a linear search beats any map, and
        // short ASCII extensions are lower-cased on the stack.
        char buffer[24];
        std::string_view key;
        std::string longKey;
        const size_t dot = name.rfind('.');
        // Names with no dot, or whose only dot is the first character such as ".bashrc", get the
        // key ".".
        if (dot == std::string_view::npos || dot == 0) {
            key = ".";
        } else if (name.size() - dot < sizeof buffer) {
            size_t n = 0;
            bool ascii = true;
            for (size_t i = dot; i < name.size(); ++i) {
                const char c = name[i];
                ascii = ascii && static_cast<unsigned char>(c) < 0x80;
                buffer[n++] = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
            }
            key = std::string_view(buffer, n);
            // An extension with non-ASCII bytes falls back to KeyOf, so its key is normalized as
            // the list's are; longKey owns those bytes because key is only a view.
            if (!ascii)
                key = longKey = TExtensionSizeArray::KeyOf(name);
        } else {
            key = longKey = TExtensionSizeArray::KeyOf(name);
        }
        // Neighbouring files often share their extension: try the last one first.
        if (FLastExtension < FByExtension.size() && FByExtension[FLastExtension].first == key) {
            FByExtension[FLastExtension].second.Add(counted);
        } else {
            auto it = std::find_if(FByExtension.begin(), FByExtension.end(), [&](const auto& e) { return e.first == key; });
            if (it == FByExtension.end()) {
                FByExtension.emplace_back(std::string(key), counted);
                it = FByExtension.end() - 1;
            } else {
                it->second.Add(counted);
            }
            // The remembered index keeps a run of files with one extension from searching again.
            FLastExtension = size_t(it - FByExtension.begin());
        }
    }
    if (FUsers) {
        auto it = std::find_if(FByUid.begin(), FByUid.end(), [&](const auto& e) { return e.first == uid; });
        if (it == FByUid.end())
            FByUid.emplace_back(uid, counted);
        else
            it->second.Add(counted);
    }
    if (FAges)
        FAgesOf.AddFile(counted.Allocated, lastWrite, FNow);
}

TFileAggregates TListingAggregates::Finish() const
{
    TFileAggregates result;
    result.Extensions.Reserve(FByExtension.size());
    for (const auto& [key, data] : FByExtension)
        result.Extensions.GetSizeData(TAggregateKeys::Intern(key)).Add(data);
    for (const auto& [uid, data] : FByUid)
        result.Users.AddByOwner(TSID2Username::Instance().Lookup(uid), data);
    result.Ages = FAgesOf;
    return result;
}

} // namespace kelvane
