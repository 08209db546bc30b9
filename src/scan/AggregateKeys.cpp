/*
 * Interns extension and owner keys process-wide as small ids. A deque stores the first spelling of
 * each key, and a map from the case-folded key to its index gives the id. A shared_mutex lets
 * lookups run side by side. A thread-local cache in front of the table means a thread takes the
 * lock at most once per spelling. The last id acts as a shared overflow bucket once the table is
 * full.
 */
#include "AggregateKeys.h"

#include <deque>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace kelvane {
namespace {

struct TTable {
    std::shared_mutex Lock;
    // A deque keeps its elements in place on emplace_back, so pointers from Key, LookUp and
    // AllKeys stay valid after later inserts.
    std::deque<std::string> Keys; // stable addresses
    std::unordered_map<std::string, uint32_t> Ids; // by folded key
};

TTable& Table()
{
    // A function-local static is created on first use, and that creation is thread-safe.
    static TTable table;
    return table;
}

// ASCII keys are lowered byte by byte ("TXT" becomes "txt"). Any byte at 0x80 or above sends the
// whole key through Qt's Unicode case folding instead.
std::string Folded(std::string_view key)
{
    bool ascii = true;
    for (char c : key)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (!ascii)
        return QString::fromUtf8(key.data(), qsizetype(key.size())).toCaseFolded().toStdString();
    std::string folded(key);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    return folded;
}

// Together with std::equal_to<>, this hash lets t_known.find take a string_view without building a
// std::string.
struct TTransparentHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

// Each scan thread remembers the keys it has met, so that the shared table
// is asked only once per key and thread.
thread_local std::unordered_map<std::string, uint32_t, TTransparentHash, std::equal_to<>> t_known;

} // namespace

uint32_t TAggregateKeys::Intern(std::string_view utf8Key)
{
    // The cache is keyed on the exact spelling. ".TXT" and ".txt" therefore get separate cache
    // entries that map to the same id.
    if (auto it = t_known.find(utf8Key); it != t_known.end())
        return it->second;
    const uint32_t id = InternShared(utf8Key);
    t_known.emplace(std::string(utf8Key), id);
    return id;
}

uint32_t TAggregateKeys::InternShared(std::string_view utf8Key)
{
    TTable& t = Table();
    const std::string folded = Folded(utf8Key);
    {
        std::shared_lock lock(t.Lock);
        if (auto it = t.Ids.find(folded); it != t.Ids.end())
            return it->second;
    }
    // The key is looked up again because another thread may have inserted it between releasing the
    // shared lock and taking the exclusive one.
    std::unique_lock lock(t.Lock);
    if (auto it = t.Ids.find(folded); it != t.Ids.end())
        return it->second;
    // When size reaches MaximumKeys-1, "(more keys)" is appended once at that index. Every later
    // new key gets that id and is not added to Ids.
    if (t.Keys.size() >= MaximumKeys - 1) {
        if (t.Keys.size() == MaximumKeys - 1)
            t.Keys.emplace_back("(more keys)");
        return MaximumKeys - 1;
    }
    const uint32_t id = uint32_t(t.Keys.size());
    // The original spelling is stored for display, while the folded form is the map key.
    t.Keys.emplace_back(utf8Key);
    t.Ids.emplace(folded, id);
    return id;
}

const std::string& TAggregateKeys::Key(uint32_t id)
{
    TTable& t = Table();
    std::shared_lock lock(t.Lock);
    // at() throws std::out_of_range for an id that was never handed out.
    return t.Keys.at(id);
}

void TAggregateKeys::LookUp(std::vector<std::pair<uint32_t, const std::string*>>& keys)
{
    TTable& t = Table();
    std::shared_lock lock(t.Lock);
    for (auto& [id, key] : keys)
        key = &t.Keys.at(id);
}

std::vector<const std::string*> TAggregateKeys::AllKeys()
{
    TTable& t = Table();
    std::shared_lock lock(t.Lock);
    std::vector<const std::string*> keys;
    keys.reserve(t.Keys.size());
    for (const std::string& key : t.Keys)
        keys.push_back(&key);
    return keys;
}

QString TAggregateKeys::KeyText(uint32_t id)
{
    return QString::fromStdString(Key(id));
}

uint32_t TAggregateKeys::Find(const QString& key)
{
    TTable& t = Table();
    const QByteArray utf8 = key.toUtf8();
    const std::string folded = Folded(std::string_view(utf8.constData(), size_t(utf8.size())));
    std::shared_lock lock(t.Lock);
    const auto it = t.Ids.find(folded);
    // Lookup only; nothing is interned.
    return it == t.Ids.end() ? UINT32_MAX : it->second;
}

} // namespace kelvane
