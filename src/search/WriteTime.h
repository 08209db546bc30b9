#pragma once
// Last write times as the file search keeps them: nanoseconds since the Unix
// epoch (UTC).
#include <cstdint>
#include <sys/stat.h>

namespace kelvane {

inline int64_t WriteTimeOf(const struct stat& st)
{
    return int64_t(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

// Whether two write times name the same moment. The search's listings keep
// times in steps of 100 ns, so finer differences do not count.
inline bool SameWriteTime(int64_t a, int64_t b)
{
    const auto steps = [](int64_t t) { return t >= 0 ? t / 100 : (t - 99) / 100; };
    return steps(a) == steps(b);
}

} // namespace kelvane
