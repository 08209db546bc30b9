#pragma once
#include "scan/FileAgeDistribution.h"

#include <string_view>

namespace kelvane {

// The attributes of a folder's file ages in a report: the files and the
// bytes of each age class, named after the class's limit in days.
struct ReportAgeNames {
    static constexpr std::string_view Counts[] = {"Days_1", "Days_7", "Days_31", "Days_182", "Days_365", "Days_730", "Days_2147483647"};
    static constexpr std::string_view Sizes[] = {"Size_1", "Size_7", "Size_31", "Size_182", "Size_365", "Size_730", "Size_2147483647"};
};

namespace detail {
// Whether name ends with "_" and the limit's digits.
constexpr bool NamedAfter(std::string_view name, long long limit)
{
    for (; limit > 0; limit /= 10, name.remove_suffix(1))
        if (name.empty() || name.back() != char('0' + limit % 10))
            return false;
    return !name.empty() && name.back() == '_';
}
constexpr bool AgeNamesMatchLimits()
{
    if (std::size(ReportAgeNames::Counts) != TFileAgeDistribution::ClassCount ||
        std::size(ReportAgeNames::Sizes) != TFileAgeDistribution::ClassCount)
        return false;
    for (size_t i = 0; i < TFileAgeDistribution::ClassCount; ++i)
        if (!NamedAfter(ReportAgeNames::Counts[i], TFileAgeDistribution::Limits[i]) ||
            !NamedAfter(ReportAgeNames::Sizes[i], TFileAgeDistribution::Limits[i]))
            return false;
    return true;
}
} // namespace detail
static_assert(detail::AgeNamesMatchLimits());

} // namespace kelvane
