#pragma once
#include <QString>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include <string_view>

namespace kelvane {

// Extension and owner keys are kept once for the whole program and stored
// in aggregates as small numbers. Keys compare ignoring case: the first
// spelling seen is the one shown.
class TAggregateKeys {
public:
    // Ids fit in 30 bits; keys beyond the last id share it.
    static constexpr uint32_t MaximumKeys = 1u << 30;

    static uint32_t Intern(std::string_view utf8Key);
    static const std::string& Key(uint32_t id);
    // The keys of many ids (the second of each pair) under one lock.
    static void LookUp(std::vector<std::pair<uint32_t, const std::string*>>& keys);
    static QString KeyText(uint32_t id);
    // Every key known now, by id; the texts stay where they are.
    static std::vector<const std::string*> AllKeys();
    // The id of a key that was seen, or UINT32_MAX.
    static uint32_t Find(const QString& key);

private:
    static uint32_t InternShared(std::string_view utf8Key);
};

} // namespace kelvane
