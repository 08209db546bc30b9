#pragma once
#include "ShellColumnSettings.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace pelmark {

// The column's text for a size in bytes: "12.3 MB", "< 0.1 MB" for sizes
// above 0 that round to nothing, "> 12.3 MB" for a folder whose walk stopped
// before its end, and no text for a size that could not be read (-1).
// The number is written with the given decimal separator.
std::string SizeText(std::int64_t bytes, bool complete, const TShellColumnSettings& settings,
    std::string_view decimalSeparator);

// The decimal separator of the process's locale.
std::string LocaleDecimalSeparator();

} // namespace pelmark
