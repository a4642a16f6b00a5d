/*
 * Table-driven tests of UntitledPageName, which names a tab whose page has no title from its
 * address alone. Each NameCase row becomes its own test, named by RowName, and PrintTo shows the
 * address and the expected name when a row fails.
 */
#include "browsing/page_name.h"

#include <ostream>

#include "param_names.h"

namespace tabulon::testing {
namespace {

struct NameCase {
  const char* name;
  std::string address, shown;
};

void PrintTo(const NameCase& c, std::ostream* os) {
  *os << testing_support::Quoted(c.address) << " is named " << testing_support::Quoted(c.shown);
}

class UntitledPage : public ::testing::TestWithParam<NameCase> {};
TEST_P(UntitledPage, IsNamedByItsAddress) {
  EXPECT_EQ(UntitledPageName(GetParam().address), GetParam().shown);
}
// The rows expect the last path segment with any query, fragment and trailing slash removed.
// Escapes are decoded only when they form printable UTF-8. With no path or only a root, the name
// is the host and port without the user. With neither host nor path, the name is empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, UntitledPage,
    ::testing::Values(
        NameCase{"LastSegmentOfTheLocalPath", "file:///home/user/notes.txt", "notes.txt"},
        NameCase{"QueryAndFragmentAreNotPartOfTheName", "http://h.example/a/b.txt?x=/y#z/w",
                 "b.txt"},
        NameCase{"AFolderIsNamedWithoutItsSlash", "http://h.example/docs/", "docs"},
        NameCase{"EscapedUtf8IsDecoded", "http://h.example/%E6%97%A5%E6%9C%AC.txt", "日本.txt"},
        NameCase{"EscapesThatAreNotTextStay", "http://h.example/a%FF%2Fb", "a%FF%2Fb"},
        NameCase{"AnEscapedControlCharacterStays", "http://h.example/a%0Ab", "a%0Ab"},
        NameCase{"NoPathGivesTheHost", "http://user@h.example:8080", "h.example:8080"},
        NameCase{"TheRootGivesTheHost", "https://h.example/?q=1", "h.example"},
        NameCase{"NoHostNorPathGivesNothing", "about:blank", ""}),
    testing_support::RowName());

}  // namespace
}  // namespace tabulon::testing
