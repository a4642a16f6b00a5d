/*
 * Drives the real browser window against a loopback server and checks what the user sees:
 * captions, tab labels and their tool tips, status panels, where the page sits, the page shown for
 * addresses the engine cannot load, tab closing, background tabs and window placement kept across
 * runs. Each test starts a BrowserRun on a config folder and then polls the main loop with
 * PumpUntil, because loading, layout and window moves finish asynchronously. Form measurements are
 * in units of 15 per screen pixel, as the placement test shows by comparing them with GTK's own
 * pixel position.
 */
#include <fstream>
#include <sstream>

#include "gtk/units.h"
#include "gtk/webkit/webkit_browser.h"
#include "harness.h"

namespace tabulon::integration {
namespace {

// The title is what captions and tab labels are matched against; the link's id 'pop' is what the
// background-tab test clicks from script, and its target='_blank' makes the engine ask for a new
// window.
const char* kJapanesePage =
    "<html><head><meta charset='utf-8'><title>日本語のページ</title></head>"
    "<body><h1>こんにちは</h1><a id='pop' href='/second.html' target='_blank'>別窓</a>"
    "</body></html>";

// Each test gets a fresh server and a fresh config folder, so settings saved by one test (such as
// window placement) are never read by another.
class RealWindow : public ::testing::Test {
 protected:
  LoopbackServer server;
  std::string config = TempFolder();
  // Both pages are registered before any test body runs, so they exist before a BrowserRun starts
  // loading.
  void SetUp() override {
    server.Serve("/ja.html", kJapanesePage);
    server.Serve("/second.html", "<html><head><title>second</title></head><body>2</body></html>");
  }
};

TEST_F(RealWindow, CommandLineAddressShowsInTheFirstTabCurrentYellowBoldHalfWide) {
  BrowserRun run(config, server.Url("/ja.html"));
  ASSERT_TRUE(run.WaitForCaption("日本語のページ - Tabulon - "));
  ASSERT_TRUE(PumpUntil([&] { return run.main().lblTab(1).Caption() == "日本語のページ"; }));
  EXPECT_EQ(run.state.TabCount, 1);
  EXPECT_EQ(run.state.CurTab, 1);
  EXPECT_EQ(run.main().brwPage(1).LocationURL(), server.Url("/ja.html"));
  EXPECT_EQ(run.main().lblTab(1).ToolTipText(), "日本語のページ");
  EXPECT_EQ(run.main().lblTab(1).BackColor(), kCurrentTabColour);
  EXPECT_TRUE(run.main().lblTab(1).FontBold());
  // With a single tab the label takes half the window's width.
  EXPECT_EQ(run.main().lblTab(1).Width(), run.main().Window().Width() / 2);
  EXPECT_EQ(run.main().StaMsg().PanelText(2), "100%");
  EXPECT_EQ(run.main().cmbURL().Text(), server.Url("/ja.html"));
  // The page fills the client area below both bars, above the status bar.
  const Control& page = run.main().brwPage(1);
  EXPECT_EQ(page.Top(), 570);
  EXPECT_GT(page.Height(), 0);
  EXPECT_EQ(page.Height(), run.main().Window().ScaleHeight() - 570 - 270);
  // No message box was raised while the window started and loaded the page.
  EXPECT_TRUE(run.boxes.shown.empty());
}

TEST_F(RealWindow, EmptyCommandLineShowsTheBuiltInStartPage) {
  BrowserRun run(config);
  // Favourite 1 is set once the run exists, yet the first tab must still land on the built-in
  // start page.
  run.state.UrlList[1].Url = server.Url("/second.html");
  ASSERT_TRUE(run.WaitForCaption("ホーム - Tabulon - "));
  EXPECT_EQ(run.main().brwPage(1).LocationURL(), kHomeUrl);
}

// Addresses the engine cannot show get our page, not the engine's line of
// English, and the tab keeps the address.
class UnshowableAddress : public ::testing::TestWithParam<const char*> {};

// Runs once per address, one with an unknown scheme and one with ftp; the caption comes from the
// load-error page, while LocationURL still reports the address exactly as given.
TEST_P(UnshowableAddress, ShowsOurLoadErrorPage) {
  BrowserRun run(TempFolder(), GetParam());
  ASSERT_TRUE(run.WaitForCaption("ページを開けませんでした - Tabulon - "))
      << run.main().Window().Caption();
  EXPECT_EQ(run.main().brwPage(1).LocationURL(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Addresses, UnshowableAddress,
                         ::testing::Values("foo://bar/", "ftp://127.0.0.1/"));

// The tool tip of the label GTK shows with this caption in the window.
std::string ToolTipOfLabel(GtkWidget* widget, const std::string& caption) {
  // Searches depth-first for a visible label with exactly this text and returns the tool tip of
  // its parent rather than of the label itself. A matching parent without a tip yields "(none)",
  // so that case differs from an empty string, which means no such label was found. The tip is an
  // owned copy and is freed.
  if (GTK_IS_LABEL(widget) && gtk_widget_get_visible(widget) &&
      caption == gtk_label_get_text(GTK_LABEL(widget))) {
    gchar* tip = gtk_widget_get_tooltip_text(gtk_widget_get_parent(widget));
    std::string text = tip ? tip : "(none)";
    g_free(tip);
    return text;
  }
  std::string found;
  if (GTK_IS_CONTAINER(widget)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    // The loop stops at the first non-empty result, so only the first matching label counts;
    // g_list_free releases the list but not the child widgets.
    for (GList* l = children; l && found.empty(); l = l->next) {
      found = ToolTipOfLabel(static_cast<GtkWidget*>(l->data), caption);
    }
    g_list_free(children);
  }
  return found;
}

TEST_F(RealWindow, ClosingShiftsToolTipsWithCaptionsAndAnEmptyStripShowsNoLabel) {
  BrowserRun run(config, server.Url("/ja.html"));
  ASSERT_TRUE(run.WaitForCaption("日本語のページ - Tabulon - "));
  run.main().NewPage(server.Url("/second.html"));
  ASSERT_TRUE(PumpUntil([&] { return run.main().lblTab(2).Caption() == "second"; }));
  Gtk::Window& window = run.toolkit->Window();
  ASSERT_TRUE(PresentAndWaitForFocus(window));
  // Ctrl+W closes the current tab, which is tab 1, so "second" moves into the first slot.
  ASSERT_EQ(std::system("xdotool key --clearmodifiers ctrl+w"), 0);
  ASSERT_TRUE(PumpUntil([&] { return run.state.TabCount == 1; }));
  // The label captioned "second" must carry "second" as its tool tip too, so the tip moved
  // together with the caption.
  EXPECT_EQ(ToolTipOfLabel(GTK_WIDGET(window.gobj()), "second"), "second");

  Gtk::MenuItem* all_close = FindMenuItem(window, "全タブ閉じる(_C)");
  ASSERT_NE(all_close, nullptr);
  all_close->activate();
  // Closing all tabs is checked straight after activate(), with no wait, so the count must already
  // be zero when the call returns.
  ASSERT_EQ(run.state.TabCount, 0);
  ASSERT_TRUE(WaitUntilSettled(window));
  // The strip's left end, where the label the tabs are made from sits just
  // out of sight.
  GtkWidget* client = gtk_widget_get_parent(
      GTK_WIDGET(static_cast<gtk::WebKitBrowser&>(run.main().brwPage(0)).View()));
  int x = 0, y = 0;
  ScreenOrigin(client, x, y);
  // picTab's position is converted from form units to pixels and added to the client area's screen
  // origin.
  y += gtk::TwipsToPixels(run.main().picTab().Top());
  // Swaps the lowest and third-lowest bytes of the colour, with the middle byte left in place, so
  // the stored value becomes the 0xRRGGBB order that ShareOfColour compares pixels against; a
  // value of 0x00CCBBAA becomes 0x00AABBCC.
  const unsigned label_rgb = ((kOtherTabColour & 0xFF) << 16) | (kOtherTabColour & 0xFF00) |
                             ((kOtherTabColour >> 16) & 0xFF);
  // A 10-pixel-wide strip at the left end, as tall as the tab bar, must hold no pixel of the label
  // colour.
  EXPECT_EQ(ShareOfColour(x, y, 10, gtk::TwipsToPixels(run.main().picTab().Height()), label_rgb),
            0.0);
}

TEST_F(RealWindow, LinkToANewWindowOpensABackgroundTab) {
  BrowserRun run(config, server.Url("/ja.html"));
  ASSERT_TRUE(run.WaitForCaption("日本語のページ - Tabulon - "));
  // What the pointer resting on the link would have put there.
  run.main().brwPage_StatusTextChange(1, server.Url("/second.html"));
  auto* view = static_cast<gtk::WebKitBrowser&>(run.main().brwPage(1)).View();
  webkit_web_view_evaluate_javascript(view, "document.getElementById('pop').click()", -1, nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return run.state.TabCount == 2; }));
  ASSERT_TRUE(PumpUntil([&] { return run.main().lblTab(2).Caption() == "second"; }));
  // The new tab exists, yet tab 1 stays current and tab 2 is hidden, so it opened in the
  // background.
  EXPECT_EQ(run.state.CurTab, 1);
  EXPECT_FALSE(run.main().brwPage(2).Visible());
}

TEST_F(RealWindow, ClosingStoresThePlacementAndTheNextStartRestoresIt) {
  int left = 0, top = 0, width = 0, height = 0;
  {
    BrowserRun run(config, server.Url("/ja.html"));
    ASSERT_TRUE(run.WaitForCaption("日本語のページ - Tabulon - "));
    // GTK moves and sizes in pixels; the form is expected to report 150 and 640 pixels as 150*15
    // and 640*15.
    run.toolkit->Window().move(150, 120);
    run.toolkit->Window().resize(640, 480);
    ASSERT_TRUE(PumpUntil([&] { return run.main().Window().Left() == 150 * 15; }));
    ASSERT_TRUE(PumpUntil([&] { return run.main().Window().Width() == 640 * 15; }));
    left = run.main().Window().Left();
    top = run.main().Window().Top();
    width = run.main().Window().Width();
    height = run.main().Window().Height();
    // Closing must end the run at once; the block then destroys the run before the settings file
    // is read.
    run.main().CloseRequested();
    EXPECT_TRUE(run.ended);
  }
  std::ifstream file(config + "/Tabulon/settings.conf");
  std::stringstream text;
  text << file.rdbuf();
  // The saved file must hold the placement in form units under keys such as MainLeft and
  // MainWidth.
  EXPECT_NE(text.str().find("MainLeft=" + std::to_string(left)), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("MainWidth=" + std::to_string(width)), std::string::npos);

  BrowserRun again(config, server.Url("/ja.html"));
  ASSERT_TRUE(again.WaitForCaption("日本語のページ - Tabulon - "));
  // The result of this wait is not checked; the EXPECTs that follow report which of the four
  // values differs.
  PumpUntil([&] {
    const Form& w = again.main().Window();
    return w.Left() == left && w.Top() == top && w.Width() == width && w.Height() == height;
  });
  EXPECT_EQ(again.main().Window().Left(), left);
  EXPECT_EQ(again.main().Window().Top(), top);
  EXPECT_EQ(again.main().Window().Width(), width);
  EXPECT_EQ(again.main().Window().Height(), height);
  int x = 0, y = 0;
  again.toolkit->Window().get_position(x, y);
  // The real GTK window position times 15 must equal the stored value, so the restored placement
  // reached the window and not just the form.
  EXPECT_EQ(x * 15, left);
  EXPECT_EQ(y * 15, top);
}

}  // namespace
}  // namespace tabulon::integration
