/*
 * Checks that TerminalText shows control bytes as \xHH escapes. It keeps tab and newline, turns
 * CRLF into a newline, escapes a lone CR and DEL, and passes UTF-8 through unchanged.
 */
#include "lib/TerminalText.h"

#include <gtest/gtest.h>

using namespace kelvane;

TEST(TerminalText, ControlBytesAreShownNotObeyed)
{
    const struct {
        QByteArray In;
        QByteArray Out;
    } cases[] = {
        {"plain name\n", "plain name\n"},
        {"a\tb\r\nc", "a\tb\nc"},
        {"evil\x1b]0;title\x07name", "evil\\x1B]0;title\\x07name"},
        {QByteArray("nul\0x", 5), "nul\\x00x"},
        {"cr\ronly del\x7f", "cr\\x0Donly del\\x7F"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TerminalText(c.In), c.Out) << c.In.toStdString();
}
