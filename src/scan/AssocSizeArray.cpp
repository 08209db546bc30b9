/*
 * Keeps per-key file counters in a vector sorted by key id, found through binary search. Text keys
 * become ids through TAggregateKeys: GetSizeDataOfText interns the key, while LookupText only
 * finds it. Merges add or subtract entry by entry. The display code resolves key texts and sorts
 * by them, either by comparing texts or by ranks from a TKeyOrder snapshot. The derived classes
 * normalize extension and owner keys before the shared lookups.
 */
#include "AssocSizeArray.h"

#include "AggregateKeys.h"
#include "KeyOrder.h"
#include "lib/AsciiCase.h"

#include <algorithm>
#include <cctype>

namespace kelvane {

using namespace viewtypes;

namespace {

// lower_bound comparator: entry key id against a bare id.
auto ByKey = [](const TAssocSizeArray::TEntry& e, uint32_t key) { return e.Key < key; };

// The 4-byte key and compression bitfield plus five 8-byte counters make 44 bytes.
static_assert(sizeof(TAssocSizeArray::TEntry) == 44);

} // namespace

// Only the entry's counters are copied, and the other TSizeData fields keep their defaults.
TSizeData TAssocSizeArray::TEntry::Data() const
{
    TSizeData d;
    d.Size = Size;
    d.Allocated = Allocated;
    d.Wasted = Wasted;
    d.CDRom = CDRom;
    d.Files = Files;
    d.Compression = Compression;
    return d;
}

void TAssocSizeArray::TEntry::Add(const TSizeData& data)
{
    Size += data.Size;
    Allocated += data.Allocated;
    Wasted += data.Wasted;
    CDRom += data.CDRom;
    Files += data.Files;
    // Compression is OR-ed, keeping just the two low bits that fit the field.
    Compression |= data.Compression & 3;
}

bool TAssocSizeArray::TEntry::CheckedAdd(const TSizeData& data)
{
    // The sum is built in a copy, so an overflow leaves this entry untouched.
    TSizeData sum = Data();
    if (!sum.CheckedAdd(data))
        return false;
    Size = sum.Size;
    Allocated = sum.Allocated;
    Wasted = sum.Wasted;
    CDRom = sum.CDRom;
    Files = sum.Files;
    Compression = sum.Compression & 3;
    return true;
}

void TAssocSizeArray::TEntry::Subtract(const TSizeData& data)
{
    Size -= data.Size;
    Allocated -= data.Allocated;
    Wasted -= data.Wasted;
    CDRom -= data.CDRom;
    Files -= data.Files;
}

TAssocSizeArray::TEntry& TAssocSizeArray::GetSizeData(uint32_t keyId)
{
    // Inserting at the lower_bound position keeps the ids sorted. For ids [2,5,9], id 7 lands
    // before 9, giving [2,5,7,9].
    auto it = std::lower_bound(FEntries.begin(), FEntries.end(), keyId, ByKey);
    if (it == FEntries.end() || it->Key != keyId)
        it = FEntries.insert(it, TEntry{keyId});
    return *it;
}

TAssocSizeArray::TEntry& TAssocSizeArray::GetSizeDataOfText(const QString& normalizedKey)
{
    // Interns the key, so it enters the global table even if the entry stays empty.
    return GetSizeData(TAggregateKeys::Intern(normalizedKey.toStdString()));
}

TSizeData TAssocSizeArray::Lookup(uint32_t keyId) const
{
    const auto it = std::lower_bound(FEntries.begin(), FEntries.end(), keyId, ByKey);
    return it != FEntries.end() && it->Key == keyId ? it->Data() : TSizeData();
}

TSizeData TAssocSizeArray::LookupText(const QString& normalizedKey) const
{
    // Find never interns, so a lookup of an unseen key adds nothing anywhere.
    const uint32_t id = TAggregateKeys::Find(normalizedKey);
    return id == UINT32_MAX ? TSizeData() : Lookup(id);
}

void TAssocSizeArray::AddAll(const TAssocSizeArray& other)
{
    for (const TEntry& e : other.FEntries)
        GetSizeData(e.Key).Add(e.Data());
}

void TAssocSizeArray::TakeAll(TAssocSizeArray& other)
{
    // Other's entries are already sorted, so a plain copy keeps this array ordered. Otherwise each
    // entry is merged by id.
    if (FEntries.empty())
        FEntries.assign(other.FEntries.begin(), other.FEntries.end());
    else
        AddAll(other);
    other.FEntries.clear();
}

void TAssocSizeArray::SubtractAll(const TAssocSizeArray& other)
{
    for (const TEntry& e : other.FEntries)
        GetSizeData(e.Key).Subtract(e.Data());
}

bool TAssocSizeArray::operator==(const TAssocSizeArray& other) const
{
    // Compares key ids, compression bits and counters, in entry order.
    return FEntries == other.FEntries;
}

std::vector<std::pair<const std::string*, TAssocSizeArray::TEntry>> TAssocSizeArray::SortedByKey() const
{
    // All ids are gathered first so that their texts are resolved under a single shared lock.
    std::vector<std::pair<uint32_t, const std::string*>> keys;
    keys.reserve(FEntries.size());
    for (const TEntry& entry : FEntries)
        keys.emplace_back(entry.Key, nullptr);
    TAggregateKeys::LookUp(keys); // one lock for all
    std::vector<std::pair<const std::string*, TEntry>> sorted;
    sorted.reserve(FEntries.size());
    for (size_t i = 0; i < FEntries.size(); ++i)
        sorted.emplace_back(keys[i].second, FEntries[i]);
    // The sort is stable, so entries whose texts compare equal keep ascending id order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return TKeyOrder::Less(*a.first, *b.first); });
    return sorted;
}

std::vector<std::pair<const std::string*, TAssocSizeArray::TEntry>> TAssocSizeArray::SortedByKey(const TKeyOrder& order) const
{
    // If any key is unknown to the snapshot, the text comparison is used instead.
    if (!std::all_of(FEntries.begin(), FEntries.end(), [&order](const TEntry& e) { return order.Knows(e.Key); }))
        return SortedByKey();
    std::vector<std::pair<const std::string*, TEntry>> sorted;
    sorted.reserve(FEntries.size());
    for (const TEntry& entry : FEntries)
        sorted.emplace_back(&order.Key(entry.Key), entry);
    // Ranks from the snapshot replace text comparisons.
    std::sort(sorted.begin(), sorted.end(), [&order](const auto& a, const auto& b) { return order.Rank(a.second.Key) < order.Rank(b.second.Key); });
    return sorted;
}

std::vector<TAssocSizeArray::TEntry> TAssocSizeArray::SortedEntries() const
{
    std::vector<TEntry> sorted;
    sorted.reserve(FEntries.size());
    for (const auto& [key, entry] : SortedByKey())
        sorted.push_back(entry);
    return sorted;
}

QString TAssocSizeArray::DisplayKey(uint32_t keyId)
{
    const QString key = TAggregateKeys::KeyText(keyId);
    // An empty key or "." (a file without an extension) is shown as "(none)".
    return key.isEmpty() || key == QLatin1String(".") ? QStringLiteral("(none)") : key;
}

QString TAssocSizeArray::GetColumnText(const TEntry& entry, int viewType, const TDisplayFormat& format, int64_t reference) const
{
    switch (viewType) {
    case vt_Name:
        return DisplayKey(entry.Key);
    case vt_size:
    case vt_alloc:
    case vt_files:
        return entry.Data().GetText(viewType, format.Unit, format.Decimals, false);
    case vt_percent:
        // Percent is computed against reference and shown without a unit.
        return entry.Data().GetText(vt_percent, None, format.Decimals, false, reference);
    default:
        // Any other view type throws.
        throw EKelvaneError(QStringLiteral("TAssocSizeArray.Format: Unknown View Type %1").arg(viewType));
    }
}

double TAssocSizeArray::GetColumnValue(const TEntry& entry, int viewType, TUnitType unit, int64_t reference) const
{
    switch (viewType) {
    case vt_size:
    case vt_alloc:
    case vt_files:
        return entry.Data().GetValue(viewType, unit).first;
    case vt_percent:
        return entry.Data().GetValue(vt_percent, None, reference).first;
    default:
        throw EKelvaneError(QStringLiteral("TAssocSizeArray.Format: Unknown View Type %1").arg(viewType));
    }
}

QString TAssocSizeArray::GetUnitCaption(TUnitType unit, int viewType)
{
    // Size-like views get the unit suffix, files get " Files", and all other views get nothing.
    if (viewType == vt_size || viewType == vt_alloc || viewType == vt_wasted || viewType == vt_CDSize
        || viewType == vt_average_file_size)
        return UnitSuffix(unit);
    if (viewType == vt_files)
        return QStringLiteral(" Files");
    return {};
}

std::string TExtensionSizeArray::KeyOf(std::string_view name)
{
    // Takes the key from the last dot. "a.tar.GZ" gives ".gz"; ".bashrc" (dot at 0), "README" and
    // "name." all give ".".
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return ".";
    std::string key(name.substr(dot));
    // When LowerAsciiBytes returns false, the key is read as UTF-8 and lowered through QString.
    if (!LowerAsciiBytes(key))
        key = QString::fromUtf8(key.data(), qsizetype(key.size())).toLower().toStdString();
    return key;
}

void TExtensionSizeArray::AddByFilename(std::string_view fileName, const TSizeData& data)
{
    GetSizeData(TAggregateKeys::Intern(KeyOf(fileName))).Add(data);
}

QString TExtensionSizeArray::NormalizedKey(const QString& key)
{
    // "(none)" maps back to "."; every other key is lower-cased.
    return key == QLatin1String("(none)") ? QStringLiteral(".") : key.toLower();
}

void TUserSizeArray::AddByOwner(const QString& owner, const TSizeData& data)
{
    // An empty owner is counted under "(none)".
    GetSizeData(owner.isEmpty() ? QStringLiteral("(none)") : owner).Add(data);
}

} // namespace kelvane
