#pragma once
#include <QHash>
#include <QString>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

namespace kelvane {

// Caches account names by user id for the whole program. The account
// database is asked outside the lock; only "no such account" is cached as a
// failure, shown as the number (as ls does). The cache empties once a day.
class TSID2Username {
public:
    static TSID2Username& Instance();

    QString Lookup(uint32_t uid);
    // Whether an account exists for the user id (a passwd entry). A passing
    // failure of the account database counts as an account.
    bool HasAccount(uint32_t uid);
    // Replaces the account database (tests); empty: no such account.
    using TResolver = std::optional<QString> (*)(uint32_t uid, bool& failed);
    void SetResolver(TResolver resolver);
    void Clear();

    std::chrono::milliseconds Lifetime{86'400'000};

private:
    static std::optional<QString> SystemResolver(uint32_t uid, bool& failed);

    std::mutex FLock;
    struct TEntry {
        QString Name; // the account's, else the number
        bool HasAccount = true;
    };
    TEntry Resolve(uint32_t uid);

    QHash<uint32_t, TEntry> FEntries;
    std::chrono::steady_clock::time_point FLastCleared = std::chrono::steady_clock::now();
    TResolver FResolver = &SystemResolver;
};

// The owner's account name of a path, or the error text.
QString GetOwnerText(const QString& path);

} // namespace kelvane
