/*
 * Unit tests that drive the main window's browser-event handlers and its key preview through the
 * MainWindowTest fixture, then check the status panels, tab labels, URL box, window geometry and
 * new tabs. Each fixture's SetUp calls Start and then opens tabs until there are three. After
 * that, browsers 1–3 back positions 1–3 and tab 1 is current. Tests pass a browser index as the
 * event source and read results from the fake toolkit's browsers and the shared state. Progress
 * rows are ProgressCase values; RowName turns each row's name into the test name, and PrintTo
 * describes the row when a test fails.
 */
#include <ostream>

#include "base/keys.h"
#include "main_window_fixture.h"
#include "param_names.h"

namespace tabulon::testing {
namespace {

class BrowserEventsTest : public MainWindowTest {
 protected:
  void SetUp() override {
    Start();
    // After this, browser index and tab position match, which is why the tests below can pass 1, 2
    // or 3 as the source of an event.
    OpenTabsUntil(3);  // tab 1 current, browsers 1, 2, 3
  }
};

// Browser 2 is a background tab, so its status text leaves panel 1 empty; only the current tab's
// browser (1) writes there.
TEST_F(BrowserEventsTest, StatusTextOnlyFromTheCurrentTab) {
  main().brwPage_StatusTextChange(2, "http://background/");
  EXPECT_EQ(main().StaMsg().PanelText(1), "");
  main().brwPage_StatusTextChange(1, "http://link/");
  EXPECT_EQ(main().StaMsg().PanelText(1), "http://link/");
}

// One progress row: progress and max go to the handler, and shown is the text expected in panel 2
// afterwards.
struct ProgressCase {
  const char* name;
  std::int32_t progress, max;
  std::string shown;
};

// Without this, gtest would print the struct as raw bytes; with it, a row reads like "3 of 4 shows
// "75%"".
void PrintTo(const ProgressCase& c, std::ostream* os) {
  *os << c.progress << " of " << c.max << " shows " << testing_support::Quoted(c.shown);
}

class Progress : public BrowserEventsTest, public ::testing::WithParamInterface<ProgressCase> {};
// Panel 2 is seeded with "before", so rows that must leave the panel alone can be told apart from
// rows that write to it.
TEST_P(Progress, PanelTwoShowsTruncatedPercentOrStaysAlone) {
  main().StaMsg().SetPanelText(2, "before");
  main().brwPage_ProgressChange(2, GetParam().progress, GetParam().max);
  EXPECT_EQ(main().StaMsg().PanelText(2), GetParam().shown);
}
// 1 of 3 gives 33%, truncated rather than rounded. 2000000000 of 2000000000 gives 100%, so
// multiplying by 100 must not overflow a 32-bit int. -5 of 10 gives -50%, so -1 is the only
// negative that is left out.
INSTANTIATE_TEST_SUITE_P(
    Cases, Progress,
    ::testing::Values(ProgressCase{"ThreeQuarters", 3, 4, "75%"},
                      ProgressCase{"OneThirdTruncated", 1, 3, "33%"},
                      ProgressCase{"MinusOneLeavesThePanel", -1, 100, "before"},
                      ProgressCase{"ZeroMaximumLeavesThePanel", 5, 0, "before"},
                      ProgressCase{"HugeValuesDoNotOverflow", 2000000000, 2000000000, "100%"},
                      ProgressCase{"OtherNegativesShowAPercentage", -5, 10, "-50%"}),
    testing_support::RowName());

// Browser 2 finishes loading in the background. Only its own label and tooltip take the title, and
// the typed URL box text survives.
TEST_F(BrowserEventsTest, BackgroundLoadRetitlesItsOwnLabelOnly) {
  toolkit.Browser(2).title = "Second";
  main().cmbURL().SetText("typed");
  main().brwPage_DownloadComplete(2);
  EXPECT_EQ(main().lblTab(2).Caption(), "Second");
  EXPECT_EQ(main().lblTab(2).ToolTipText(), "Second");
  EXPECT_EQ(main().lblTab(1).Caption(), "");
  EXPECT_EQ(main().cmbURL().Text(), "typed");
}

// The page has no title, so the label and tooltip are named from the last path segment,
// percent-decoded as UTF-8.
TEST_F(BrowserEventsTest, AnUntitledPageNamesItsLabelByItsFile) {
  toolkit.Browser(2).Navigate2("http://h.example/docs/%E8%AA%AD%E3%82%93%E3%81%A7.txt");
  main().brwPage_DownloadComplete(2);
  EXPECT_EQ(main().lblTab(2).Caption(), "読んで.txt");
  EXPECT_EQ(main().lblTab(2).ToolTipText(), "読んで.txt");
}

// After closing position 2, browser 3 sits at position 2. The label must be found through the
// browser's tag, not by treating the index as the position.
TEST_F(BrowserEventsTest, RetitlingFollowsTheBrowsersTagAfterAClose) {
  SwitchTo(2);
  main().CloseTab();  // browser 3 now at position 2
  toolkit.Browser(3).title = "Third";
  main().brwPage_DownloadComplete(3);
  EXPECT_EQ(main().lblTab(2).Caption(), "Third");
}

// Browser 0 is the template and never backs a tab, so its load renames none of labels 0–3.
TEST_F(BrowserEventsTest, TemplateNeverRenamesALabel) {
  toolkit.Browser(0).title = "template";
  main().brwPage_DownloadComplete(0);
  for (int p = 0; p <= 3; ++p) EXPECT_EQ(main().lblTab(p).Caption(), "");
}

// The window caption follows a title from any tab, even background browser 3, as "<title> -
// Tabulon - ". An empty title still keeps both separators.
TEST_F(BrowserEventsTest, AnyTabsTitleSetsTheCaption) {
  main().brwPage_TitleChange(3, "ページ");
  EXPECT_EQ(main().Window().Caption(), "ページ - Tabulon - ");
  main().brwPage_TitleChange(1, "");
  EXPECT_EQ(main().Window().Caption(), " - Tabulon - ");
}

// A background BeforeNavigate2 leaves the box alone. The current tab's request shows the requested
// address, and NavigateComplete2 then replaces it with the browser's final location.
TEST_F(BrowserEventsTest, UrlBoxFollowsTheCurrentTabsNavigationOnly) {
  main().brwPage_BeforeNavigate2(2, "http://background/");
  EXPECT_EQ(main().cmbURL().Text(), "");
  main().brwPage_BeforeNavigate2(1, "http://requested/");
  EXPECT_EQ(main().cmbURL().Text(), "http://requested/");
  toolkit.Browser(1).Navigate2("http://final/");
  main().brwPage_NavigateComplete2(1);
  EXPECT_EQ(main().cmbURL().Text(), "http://final/");
}

// A script's new-window request is consumed (returns true). It adds tab 4 in the background, and
// that browser gets exactly one Navigate2 to the requested address, not the hovered status text.
TEST_F(BrowserEventsTest, NewWindowBecomesABackgroundTabLoadingTheRequestedAddress) {
  main().brwPage_StatusTextChange(1, "http://hovered/");
  EXPECT_TRUE(main().brwPage_NewWindow2(1, "http://opened-by-script/"));
  ASSERT_EQ(state.TabCount, 4);
  EXPECT_EQ(state.CurTab, 1);
  EXPECT_EQ(BrowserAt(4).calls, (std::vector<std::string>{"Navigate2 http://opened-by-script/"}));
}

// With no address given, the new tab loads the current tab's last status text, and picURL is
// brought to the front exactly once.
TEST_F(BrowserEventsTest, NewWindowWithoutAnAddressFallsBackToTheStatusText) {
  main().brwPage_StatusTextChange(1, "http://hovered/");
  EXPECT_TRUE(main().brwPage_NewWindow2(1, ""));
  EXPECT_EQ(BrowserAt(4).calls, (std::vector<std::string>{"Navigate2 http://hovered/"}));
  EXPECT_EQ(main().picURL().ZOrderCalls(), 1);
}

// The URL box and panel 1 show an address readably; what is loaded, opened
// or kept is the address itself.
TEST_F(BrowserEventsTest, AddressesAreShownReadablyButUsedAsTheyAre) {
  // address is what gets loaded; shown is the same host and path decoded for reading.
  const std::string address = "http://xn--wgv71a119e.jp/%E6%97%A5.html";
  const std::string shown = "http://日本語.jp/日.html";
  BrowserAt(1).Navigate2(address);
  main().brwPage_NavigateComplete2(1);
  EXPECT_EQ(main().cmbURL().Text(), shown);
  // The box shows the readable form, but UrlBoxText returns the address itself, so Enter navigates
  // to the real address.
  EXPECT_EQ(main().UrlBoxText(), address);
  main().cmbURL_KeyDown(kVkReturn, 0);
  EXPECT_EQ(BrowserAt(1).calls.back(), "Navigate2 " + address);
  main().brwPage_StatusTextChange(1, address);
  // Status text is also shown readably, yet the new-window fallback below still opens the address
  // as it was given.
  EXPECT_EQ(main().StaMsg().PanelText(1), shown);
  EXPECT_TRUE(main().brwPage_NewWindow2(1, ""));
  EXPECT_EQ(BrowserAt(4).calls, (std::vector<std::string>{"Navigate2 " + address}));
}

// From a web page, window requests for a local file, an internal page (whatever the letter case)
// or view-source of a file are consumed without opening a tab, and panel 1 says why.
TEST_F(BrowserEventsTest, AWebPageCannotOpenLocalFilesOrTheBrowsersOwnPages) {
  BrowserAt(1).Navigate2("https://site/");
  for (const char* target : {"file:///etc/hostname", "TABULON://start/", "view-source:file:///x"}) {
    EXPECT_TRUE(main().brwPage_NewWindow2(1, target)) << target;
  }
  EXPECT_EQ(state.TabCount, 3);
  EXPECT_EQ(main().StaMsg().PanelText(1),
            "このページからはローカルファイルや内部ページを開けません");
  // Our own pages and local files may link on.
  BrowserAt(1).Navigate2("tabulon://start/");
  // From the browser's own start page, the same kind of file link does open a fourth tab.
  EXPECT_TRUE(main().brwPage_NewWindow2(1, "file:///home/"));
  EXPECT_EQ(state.TabCount, 4);
}

TEST_F(BrowserEventsTest, PageMovesAndResizesTheWindow) {
  main().brwPage_WindowSetLeft(2, 1500);
  main().brwPage_WindowSetWidth(2, 9000);
  // A background tab may still move and resize the whole window, and the tab labels are laid out
  // again from the new width.
  EXPECT_EQ(main().Window().Left(), 1500);
  EXPECT_EQ(main().Window().Width(), 9000);
  EXPECT_EQ(main().lblTab(1).Width(), 9000 / 4);  // laid out again
}

TEST_F(BrowserEventsTest, PageCannotPushTheWindowOffScreenOrShrinkIt) {
  main().brwPage_WindowSetLeft(1, -90000);
  main().brwPage_WindowSetTop(1, 900000);
  main().brwPage_WindowSetWidth(1, 15);
  main().brwPage_WindowSetHeight(1, 1);
  // Left -90000 clamps to 0; width 15 and height 1 rise to the minimums; the top is clamped into
  // the work area.
  EXPECT_EQ(main().Window().Left(), 0);
  EXPECT_EQ(main().Window().Width(), kMinPageWindowWidth);
  EXPECT_EQ(main().Window().Height(), kMinPageWindowHeight);
  // Clamped while the window was still 6500 high.
  EXPECT_EQ(main().Window().Top(), toolkit.work_area.height - 6500);
  // A width beyond the work area is cut down to the work area's width.
  main().brwPage_WindowSetWidth(1, 10000000);
  EXPECT_EQ(main().Window().Width(), toolkit.work_area.width);
}

// The same three-tab start as BrowserEventsTest, kept as its own suite for keyboard shortcuts.
class Keys : public MainWindowTest {
 protected:
  void SetUp() override {
    Start();
    OpenTabsUntil(3);
  }
};

TEST_F(Keys, CtrlTabAndCtrlShiftTabWrap) {
  // From the last tab, Ctrl+Tab wraps to tab 1; from tab 1, Ctrl+Shift+Tab wraps back to tab 3.
  SwitchTo(3);
  EXPECT_TRUE(main().KeyPreview(kVkTab, kCtrl));
  EXPECT_EQ(state.CurTab, 1);
  EXPECT_TRUE(main().KeyPreview(kVkTab, kCtrl | kShift));
  EXPECT_EQ(state.CurTab, 3);
}

// Shortcuts match only their exact modifier set. Alt+Left with extra Ctrl or Shift, Ctrl+D, Ctrl+X
// and a plain W all return false, so the key passes on, and no tab closes.
TEST_F(Keys, ExactMasksOnlyAndUnmatchedKeysPassOn) {
  EXPECT_FALSE(main().KeyPreview(kVkLeft, kAlt | kCtrl));
  EXPECT_FALSE(main().KeyPreview(kVkLeft, kAlt | kShift));
  EXPECT_FALSE(main().KeyPreview(kVkD, kCtrl));
  EXPECT_FALSE(main().KeyPreview('X', kCtrl));
  EXPECT_FALSE(main().KeyPreview(kVkW, 0));
  EXPECT_EQ(state.TabCount, 3);
}

// Each of these actions fails (no earlier page, favourite 3 empty, focus impossible), yet the key
// is still reported as handled and nothing visible changes.
TEST_F(Keys, FailingActionsAreSilentButStillConsumeTheKey) {
  EXPECT_TRUE(main().KeyPreview(kVkLeft, kAlt));  // no earlier page
  EXPECT_EQ(main().StaMsg().PanelText(1), "");
  EXPECT_TRUE(main().KeyPreview('3', kCtrl));  // favourite 3 empty
  EXPECT_EQ(state.TabCount, 3);
  toolkit.focus_possible = false;
  EXPECT_TRUE(main().KeyPreview(kVkD, kAlt));
}

// Ctrl+Shift+0 on the main row and on the keypad both open UrlList[20], and Ctrl+keypad 5 opens
// UrlList[5]. Each press adds a tab, so the count goes from 3 to 6.
TEST_F(Keys, FavouriteDigitsOnMainRowAndKeypad) {
  state.UrlList[20].Url = "http://twenty/";
  state.UrlList[5].Url = "http://five/";
  EXPECT_TRUE(main().KeyPreview('0', kCtrl | kShift));
  EXPECT_TRUE(main().KeyPreview(kVkNumpad0, kCtrl | kShift));
  EXPECT_TRUE(main().KeyPreview(kVkNumpad0 + 5, kCtrl));
  ASSERT_EQ(state.TabCount, 6);
  EXPECT_EQ(BrowserAt(4).LocationURL(), "http://twenty/");
  EXPECT_EQ(BrowserAt(5).LocationURL(), "http://twenty/");
  EXPECT_EQ(BrowserAt(6).LocationURL(), "http://five/");
}

TEST_F(Keys, AltHomeReplacesTheCurrentPageAndCtrlWCloses) {
  // Alt+Home loads "home" into the current tab without adding a tab; Ctrl+W then closes a tab.
  EXPECT_TRUE(main().KeyPreview(kVkHome, kAlt));
  EXPECT_EQ(BrowserAt(1).LocationURL(), "home");
  EXPECT_EQ(state.TabCount, 3);
  EXPECT_TRUE(main().KeyPreview(kVkW, kCtrl));
  EXPECT_EQ(state.TabCount, 2);
}

TEST_F(Keys, EnterInTheUrlBoxListsTheTextAsTypedAndLoadsItInTheCurrentTab) {
  // Spaces are kept in both the list and the load. Shift+Enter and Enter both load into the
  // current tab, and 'A' adds nothing.
  main().cmbURL().FeedText(" http://a/ ");
  main().cmbURL_KeyDown(kVkReturn, kShift);
  main().cmbURL_KeyDown(kVkReturn, 0);
  main().cmbURL_KeyDown('A', 0);
  EXPECT_EQ(main().cmbURL().List(), (std::vector<std::string>{" http://a/ ", " http://a/ "}));
  EXPECT_EQ(state.TabCount, 3);
  // Browser 1's three calls are GoHome from startup, then one Navigate2 for each Enter.
  EXPECT_EQ(BrowserAt(1).calls.size(), 3u);  // GoHome, then the address twice
}

// A page that keeps changing its own address must not overwrite what the
// user is typing; once the typing ends, the box follows the page again.
TEST_F(Keys, TypedTextSurvivesThePagesAddressChangesUntilTheEditingEnds) {
  BrowserAt(1).Navigate2("http://page/#1");
  // Typing starts while the page is at #1; the following navigation must not overwrite the typed
  // text.
  main().cmbURL().FeedText("http://typed/");
  main().brwPage_BeforeNavigate2(1, "http://page/#2");
  main().brwPage_NavigateComplete2(1);
  EXPECT_EQ(main().cmbURL().Text(), "http://typed/");
  // Escape ends the editing and restores the page's own location, still #1, because the browser
  // itself never moved.
  main().cmbURL_KeyDown(kVkEscape, 0);
  EXPECT_EQ(main().cmbURL().Text(), "http://page/#1");

  main().cmbURL().FeedText("http://typed/");
  // Losing focus also ends the editing, so the next navigation from the current tab shows up in
  // the box again.
  main().cmbURL_LostFocus();
  main().brwPage_BeforeNavigate2(1, "http://page/#3");
  EXPECT_EQ(main().cmbURL().Text(), "http://page/#3");

  main().cmbURL().FeedText("http://typed/");
  main().brwPage_BeforeNavigate2(1, "http://page/#4");
  // Enter during editing loads the typed text, not the page's #4.
  main().cmbURL_KeyDown(kVkReturn, 0);
  EXPECT_EQ(BrowserAt(1).LocationURL(), "http://typed/");
}

}  // namespace
}  // namespace tabulon::testing
