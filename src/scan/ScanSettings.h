#pragma once
#include "lib/Patterns.h"
#include "lib/ThreadPriority.h"

#include <cstdint>

namespace kelvane {

// Everything a scan reads of the program's options, handed to it as a value
// when it starts: scan threads never read what the user may be changing, and
// the scan knows nothing of where the options live.
struct TScanSettings {
    TScanSettings() { IncludePatterns.Add(QStringLiteral("*")); }

    bool GroupExtensions = true;
    bool GroupUsers = false;
    bool RegardHardLinks = false;
    bool FollowReparsePoints = false;
    bool AlwaysCreateFilesItem = false;
    int NumberOfTopFiles = 100;
    TThreadPriority Priority = threadpriority::tpLower;
    // Filters: names excluded, names counted, recent files only.
    TKVPPatterns ExcludePatterns{QStringLiteral("ExcludePatterns"), TKVPPatterns::lkExclude};
    TKVPPatterns IncludePatterns{QStringLiteral("IncludePatterns")};
    bool ArchiveBitFilesOnly = false;
    int CreatedPastDaysOnly = 0;
    // 0: each volume's own cluster size.
    uint32_t UserDefinedClusterSize = 0;
};

} // namespace kelvane
