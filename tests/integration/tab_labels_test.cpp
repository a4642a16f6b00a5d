#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "harness.h"

namespace tabulon::integration {
namespace {

unsigned Rgb(Colour bgr) { return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF); }

// Of the rows of the label's box that the strip shows, which hold text: a
// pixel in another colour than the label's own.
std::vector<bool> InkedRows(Gtk::Label& text, Colour back) {
  Gtk::Widget& box = *text.get_parent();
  Gtk::Widget& strip = *box.get_parent();
  int x = 0, y = 0, strip_x = 0, strip_y = 0;
  ScreenOrigin(GTK_WIDGET(box.gobj()), x, y);
  ScreenOrigin(GTK_WIDGET(strip.gobj()), strip_x, strip_y);
  // The label reaches below the strip, which cuts it off there.
  const int height =
      std::min(box.get_allocated_height(), strip_y + strip.get_allocated_height() - y);
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y,
                                               box.get_allocated_width(), height);
  std::vector<bool> inked;
  if (!shot) return inked;
  // In device pixels: twice as many of them at 2× scaling.
  const int rows = gdk_pixbuf_get_height(shot), columns = gdk_pixbuf_get_width(shot);
  const int channels = gdk_pixbuf_get_n_channels(shot), stride = gdk_pixbuf_get_rowstride(shot);
  const guchar* pixels = gdk_pixbuf_get_pixels(shot);
  for (int row = 0; row < rows; ++row) {
    bool ink = false;
    for (int column = 0; column < columns && !ink; ++column) {
      const guchar* p = pixels + row * stride + column * channels;
      ink = ((unsigned{p[0]} << 16) | (unsigned{p[1]} << 8) | p[2]) != Rgb(back);
    }
    inked.push_back(ink);
  }
  g_object_unref(shot);
  return inked;
}

// Japanese text, kana with low parts, Latin descenders, in the bold face of
// the current tab and the regular face of the others; the text file, which
// has no title, in a tab named by its file.
TEST(TabLabels, TextFitsTheLabelUncut) {
  LoopbackServer server;
  const std::vector<std::string> titles = {"日本語のページ gjpqy", "検索ページ ぱゆ",
                                           "Typography gjpqy"};
  for (std::size_t i = 0; i < titles.size(); ++i) {
    server.Serve("/" + std::to_string(i) + ".html", "<html><head><meta charset='utf-8'><title>" +
                                                        titles[i] + "</title></head></html>");
  }
  server.Serve("/jumpy.txt", "no title here", "text/plain; charset=utf-8");
  BrowserRun run(TempFolder(), server.Url("/0.html"));
  for (std::size_t i = 1; i < titles.size(); ++i) {
    run.main().NewPage(server.Url("/" + std::to_string(i) + ".html"));
  }
  run.main().NewPage(server.Url("/jumpy.txt"));
  ASSERT_TRUE(PumpUntil([&] {
    for (std::size_t i = 0; i < titles.size(); ++i) {
      if (run.main().lblTab(static_cast<int>(i) + 1).Caption() != titles[i]) return false;
    }
    return run.main().lblTab(4).Caption() == "jumpy.txt";
  }));
  Gtk::Window& window = run.toolkit->Window();
  ASSERT_TRUE(WaitUntilSettled(window));
  for (int tab = 1; tab <= 4; ++tab) {
    const Control& label = run.main().lblTab(tab);
    Gtk::Label* text = FindLabel(window, label.Caption());
    ASSERT_NE(text, nullptr) << label.Caption();
    const std::vector<bool> inked = InkedRows(*text, label.BackColor());
    ASSERT_GT(inked.size(), 2u);
    std::string rows;  // top to bottom, '#' for a row with ink
    for (bool ink : inked) rows += ink ? '#' : '.';
    // A glyph cut off by the label's edge leaves ink on its last row.
    EXPECT_FALSE(inked.front()) << label.Caption() << " " << rows;
    EXPECT_FALSE(inked.back()) << label.Caption() << " " << rows;
    EXPECT_NE(rows.find('#'), std::string::npos) << label.Caption();
  }
}

// The same window at 2× scaling and with larger fonts asked for: a process
// of its own, since GTK reads both when it starts.
class ScaledTabLabels : public ::testing::TestWithParam<const char*> {};
TEST_P(ScaledTabLabels, TextFitsTheLabelUncut) {
  char self[PATH_MAX] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const std::string command =
      std::string(GetParam()) + " '" + self + "' --gtest_filter=TabLabels.TextFitsTheLabelUncut";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}
INSTANTIATE_TEST_SUITE_P(Settings, ScaledTabLabels,
                         ::testing::Values("GDK_SCALE=2", "GDK_DPI_SCALE=1.5"));

}  // namespace
}  // namespace tabulon::integration
