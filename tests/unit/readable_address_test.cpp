/*
 * Table-driven tests of ReadableAddress, which gives the text that the URL box and status bar show
 * for an address the engine reports. Each ShownCase pairs an input with its expected display, and
 * RowName turns the row's name into the test name. A row whose expected output equals its input
 * marks a case where the readable form is refused and the address is shown as it is.
 */
#include "browsing/readable_address.h"

#include <gtest/gtest.h>

#include <ostream>

#include "param_names.h"

namespace tabulon::testing {
namespace {

// name is the row's test name. address and shown are plain C strings, compared after
// ReadableAddress returns its result.
struct ShownCase {
  const char* name;
  const char* address;
  const char* shown;
};

// Prints the row as "address -> shown" so a failing case can be read in the test log.
void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.address << " -> " << c.shown; }

// What the URL box and the status bar show for an address the engine
// reports: readable where that cannot mislead, the address itself elsewhere.
class ShownAddress : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownAddress, IsReadableWhereThatCannotMislead) {
  EXPECT_EQ(ReadableAddress(GetParam().address), GetParam().shown);
}

// Punycode hosts are shown decoded in the Japanese, Korean, Cyrillic-only and accented-Latin rows.
// They stay encoded when Latin is mixed with Cyrillic or Greek, kana with Hangul, for a lone
// prolonged mark, for full-width Latin, and for invalid, overflowing or ASCII-only punycode. A
// single such label keeps the entire host encoded. Path, query and fragment escapes are decoded
// only into visible UTF-8 text. Signs, controls, blanks, bidi and invisible characters stay
// escaped, and in broken UTF-8 only the valid sequence decodes. Input without a host, or plain
// text, comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Addresses, ShownAddress,
    ::testing::Values(
        ShownCase{"JapaneseHost", "http://xn--wgv71a119e.jp/", "http://日本語.jp/"},
        ShownCase{"HostWithUserAndPort", "http://u@xn--wgv71a119e.jp:8080/a",
                  "http://u@日本語.jp:8080/a"},
        ShownCase{"LatinKanaAndHan", "https://xn--abc-r73b4fvb9jyka3rseo550d906b.jp/",
                  "https://abcひらがなカタカナ漢字.jp/"},
        ShownCase{"KatakanaWithProlongedMark", "http://xn--4dkp5a8a.jp/", "http://ラーメン.jp/"},
        ShownCase{"LatinHangulAndHan", "http://xn--abc-269er78fx16f9r9acg0a.kr/",
                  "http://한국어abc漢字.kr/"},
        ShownCase{"CyrillicWord", "http://xn--e1afmkfd.ru/", "http://пример.ru/"},
        ShownCase{"LatinWithAccent", "http://xn--mnchen-3ya.de/", "http://münchen.de/"},
        ShownCase{"CyrillicLookingLatin", "http://xn--80ak6aa92e.com/",
                  "http://xn--80ak6aa92e.com/"},
        ShownCase{"LatinWithOneCyrillicLetter", "http://xn--paypl-7ve.com/",
                  "http://xn--paypl-7ve.com/"},
        ShownCase{"LatinWithGreek", "http://xn--bc-b9b.com/", "http://xn--bc-b9b.com/"},
        ShownCase{"KanaWithHangul", "http://xn--y9j3bt557cln7a.jp/",
                  "http://xn--y9j3bt557cln7a.jp/"},
        ShownCase{"ProlongedMarkAlone", "http://xn--wek.jp/", "http://xn--wek.jp/"},
        ShownCase{"FullWidthLatin", "http://xn--mi7ccd.jp/", "http://xn--mi7ccd.jp/"},
        ShownCase{"OneUnsafeLabelKeepsTheHost", "http://xn--wgv71a119e.xn--80ak6aa92e.com/",
                  "http://xn--wgv71a119e.xn--80ak6aa92e.com/"},
        ShownCase{"InvalidPunycode", "http://xn--wgv71a119.jp/", "http://xn--wgv71a119.jp/"},
        ShownCase{"OverflowingPunycode", "http://xn--99999999999a.jp/",
                  "http://xn--99999999999a.jp/"},
        ShownCase{"AsciiOnlyPunycode", "http://xn--abc-.jp/", "http://xn--abc-.jp/"},
        ShownCase{"JapanesePath", "http://a.jp/%E6%97%A5%E6%9C%AC%E8%AA%9E.html",
                  "http://a.jp/日本語.html"},
        ShownCase{"QueryAndFragment", "http://a.jp/s?q=%e6%9d%b1%e4%ba%ac&n=1#%E4%B8%8A",
                  "http://a.jp/s?q=東京&n=1#上"},
        ShownCase{"SignsAndControls", "http://a.jp/%20%25%2F%3F%23%00%1F%7F%41%26%3D",
                  "http://a.jp/%20%25%2F%3F%23%00%1F%7F%41%26%3D"},
        ShownCase{"BrokenUtf8", "http://a.jp/%E6%97%E6%97%A5%C0%AF%ED%A0%80%80%F4%90%80%80",
                  "http://a.jp/%E6%97日%C0%AF%ED%A0%80%80%F4%90%80%80"},
        ShownCase{"BlanksBidiAndInvisibles",
                  "http://a.jp/%C2%A0%C2%85%E2%80%AE%E2%80%8B%E3%80%80%EF%BB%BF",
                  "http://a.jp/%C2%A0%C2%85%E2%80%AE%E2%80%8B%E3%80%80%EF%BB%BF"},
        ShownCase{"FullWidthFoldedByTheUrlBox", "http://a.jp/%EF%BC%A1", "http://a.jp/%EF%BC%A1"},
        ShownCase{"NoHost", "javascript:%E6%97%A5", "javascript:%E6%97%A5"},
        ShownCase{"Text", "ズーム 110%", "ズーム 110%"}),
    testing_support::RowName{});

}  // namespace
}  // namespace tabulon::testing
