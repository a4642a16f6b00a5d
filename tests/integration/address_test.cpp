#include <cstdlib>

#include "harness.h"

namespace tabulon::integration {
namespace {

std::string Page(const std::string& title, const std::string& body = "") {
  return "<html><head><meta charset='utf-8'><title>" + title + "</title></head><body>" + body +
         "</body></html>";
}

void Xdotool(const std::string& arguments) {
  const std::string command = "xdotool " + arguments;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// A Japanese page address reads as Japanese in the URL box and in the status
// bar; the engine is given, and reports, the address itself.
TEST(ReadableAddresses, JapanesePathsAndHostsReadAsJapaneseAndLoadAsTheyAre) {
  LoopbackServer server;
  const std::string page = "/%E6%97%A5%E6%9C%AC%E8%AA%9E.html";
  const std::string query = "?q=%E6%9D%B1%E4%BA%AC";
  server.Serve("/link.html", Page("link",
                                  "<a href='/日本語.html?q=東京' style='position:absolute;"
                                  "left:0;top:0;width:300px;height:80px;display:block'>"
                                  "日本語</a>"));
  // The server is handed the path decoded.
  server.Serve("/日本語.html", Page("日本語"));
  server.Serve("/二.html", Page("二"));
  BrowserRun run(TempFolder(), server.Url("/link.html"));
  ASSERT_TRUE(run.WaitForCaption("link - Tabulon - "));
  ASSERT_TRUE(WaitForLoaded(run, 1));
  ASSERT_TRUE(PresentAndWaitForFocus(run.toolkit->Window()));
  ASSERT_TRUE(WaitForNextFrame(run.toolkit->Window()));

  const Control& area = run.main().brwPage(1);
  int x = 0, y = 0;
  run.toolkit->ClientToScreen(area.Left() + 50 * 15, area.Top() + 40 * 15, x, y);
  Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y));
  const std::string shown = server.Url("/日本語.html?q=東京");
  EXPECT_TRUE(PumpUntil([&] { return run.main().StaMsg().PanelText(1) == shown; }))
      << run.main().StaMsg().PanelText(1);
  Xdotool("click 1");
  ASSERT_TRUE(run.WaitForCaption("日本語 - Tabulon - "));
  EXPECT_EQ(run.main().brwPage(1).LocationURL(), server.Url(page + query));
  EXPECT_EQ(run.main().cmbURL().Text(), shown);

  // Typed readably, an address loads as the engine encodes it.
  Xdotool("key --clearmodifiers alt+d");
  ASSERT_TRUE(WaitForTextFocus(run.toolkit->Window()));
  run.main().cmbURL().SetText(server.Url("/二.html"));
  Xdotool("key --clearmodifiers Return");
  ASSERT_TRUE(run.WaitForCaption("二 - Tabulon - "));
  EXPECT_EQ(run.main().brwPage(1).LocationURL(), server.Url("/%E4%BA%8C.html"));

  // No such host: the page that says so keeps its address readable.
  Xdotool("key --clearmodifiers alt+d");
  ASSERT_TRUE(WaitForTextFocus(run.toolkit->Window()));
  run.main().cmbURL().SetText("http://日本語.invalid/");
  Xdotool("key --clearmodifiers Return");
  ASSERT_TRUE(PumpUntil([&] {
    return run.main().brwPage(1).LocationURL() == "http://xn--wgv71a119e.invalid/" &&
           run.main().Window().Caption() != "二 - Tabulon - ";
  })) << run.main().brwPage(1).LocationURL();
  ASSERT_TRUE(WaitForLoaded(run, 1));
  EXPECT_EQ(run.main().cmbURL().Text(), "http://日本語.invalid/");
}

}  // namespace
}  // namespace tabulon::integration
