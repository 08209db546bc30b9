#include "lib/platform/LocalPath.h"

#include <gtest/gtest.h>

using namespace kelvane;

// Names are bytes: every byte string comes back unchanged, well-formed UTF-8
// reads as its characters and every other byte as U+DC80..U+DCFF.
TEST(LocalPath, AnyBytesSurviveTheRoundTrip)
{
    struct TCase {
        std::string Bytes;
        QString Text;
    };
    const QChar e9(char16_t(0xDCE9)), ef(char16_t(0xDCEF)), ff(char16_t(0xDCFF)), c0(char16_t(0xDCC0)), af(char16_t(0xDCAF));
    const TCase cases[] = {
        {"/plain/ascii", "/plain/ascii"},
        {"Gr\xc3\xbc\xc3\x9f" "e", QString::fromUtf8("Grüße")},
        {"\xf0\x9f\x98\x80", QString::fromUtf8("😀")},
        {"r\xef.xml", QString("r") + ef + ".xml"},                      // a lone lead byte
        {"caf\xe9", QString("caf") + e9},                                // Latin-1 text
        {"\xff", QString(ff)},
        {"\xc0\xaf", QString(c0) + af},                                  // an overlong "/"
        {"\xed\xa0\x80", QString(QChar(char16_t(0xDCED))) + QChar(char16_t(0xDCA0)) + QChar(char16_t(0xDC80))}, // a surrogate
        {"\xf4\x90\x80\x80", QString(QChar(char16_t(0xDCF4))) + QChar(char16_t(0xDC90)) + QChar(char16_t(0xDC80)) + QChar(char16_t(0xDC80))},
        {"\xe2\x82", QString(QChar(char16_t(0xDCE2))) + QChar(char16_t(0xDC82))}, // cut short
        {"\xef\xbf\xbd", QString(QChar(char16_t(0xFFFD)))},             // a real replacement character
        {"a\xf0\x9f\x98\x80\xff" "b", QString("a") + QString::fromUtf8("😀") + ff + "b"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(FromLocalPath(c.Bytes), c.Text) << c.Bytes;
        EXPECT_EQ(ToLocalPath(c.Text), c.Bytes) << c.Bytes;
    }
}
