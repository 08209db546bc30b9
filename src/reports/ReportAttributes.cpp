#include "ReportAttributes.h"

#include <cstring>

namespace kelvane {

bool TReportAttributes::Is(int index, const char* name) const
{
    const unsigned char* const* attribute = FRaw + 5 * index;
    return attribute[1] == nullptr && std::strcmp(reinterpret_cast<const char*>(attribute[0]), name) == 0;
}

std::optional<std::string_view> TReportAttributes::Find(const char* name, int position) const
{
    int index = position >= 0 && position < FCount && Is(position, name) ? position : -1;
    for (int i = 0; index < 0 && i < FCount; ++i)
        if (Is(i, name))
            index = i;
    if (index < 0)
        return std::nullopt;
    const unsigned char* const* attribute = FRaw + 5 * index;
    return std::string_view(reinterpret_cast<const char*>(attribute[3]), size_t(attribute[4] - attribute[3]));
}

} // namespace kelvane
