/*
 * Turns a byte count into the column's text in the unit the settings choose, with the locale's
 * separator in place of the decimal point.
 */
#include "SizeText.h"

#include <glib.h>
#include <langinfo.h>

#include <array>
#include <charconv>

namespace pelmark {
namespace {

constexpr std::array<const char*, 5> UnitNames{"Byte", "KB", "MB", "GB", "TB"};

std::string Fixed(double value, int decimals, std::string_view separator)
{
    std::array<char, 400> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
        std::chars_format::fixed, decimals);
    // On a conversion error the text is empty; to_chars always writes '.', which is then swapped
    // for the separator.
    std::string text(buffer.data(), error == std::errc() ? end : buffer.data());
    if (const auto point = text.find('.'); point != std::string::npos)
        text.replace(point, 1, separator);
    return text;
}

} // namespace

std::string SizeText(std::int64_t bytes, bool complete, const TShellColumnSettings& settings,
    std::string_view decimalSeparator)
{
    if (bytes < 0)
        return {};
    const std::string prefix = complete ? "" : "> ";
    if (settings.Unit == Mixed) {
        // The desktop's own byte-size format, as its Size column shows it.
        g_autofree gchar* text = g_format_size(guint64(bytes));
        return prefix + text;
    }
    if (settings.Unit == None)
        return prefix + std::to_string(bytes);
    double value = double(bytes);
    // The unit's ordinal is the number of divisions by 1024. Mega is 2, so 1572864 bytes become
    // 1.5 and show as "1.5 MB" with one decimal.
    for (int i = 0; i < settings.Unit; ++i)
        value /= 1024.0;
    const std::string unit = UnitNames[size_t(settings.Unit)];
    // With one decimal, 20000 bytes in MB are about 0.019, which is below 0.1, giving "< 0.1 MB".
    // Zero still shows "0.0 MB", and an incomplete size skips this case.
    if (complete && value > 0 && value < settings.Threshold())
        return "< " + Fixed(settings.Threshold(), settings.Decimals, decimalSeparator) + ' ' + unit;
    return prefix + Fixed(value, settings.Decimals, decimalSeparator) + ' ' + unit;
}

std::string LocaleDecimalSeparator()
{
    const char* separator = ::nl_langinfo(RADIXCHAR);
    return separator && *separator ? separator : ".";
}

} // namespace pelmark
