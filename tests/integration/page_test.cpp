/*
 * Drives the page area of the real browser: downloads with their save dialog, the downloads window
 * and the quit question, the find bar, zoom, printing, script alerts, an HTTP login and
 * repainting. SpecialServer is a libsoup server with one handler per path and a hit count per
 * path, used beside LoopbackServer for responses that need their own headers, a body that never
 * ends or a login. Dialogs that run their own loop are answered from GLib timeouts registered
 * before the call that opens them. The PageArea fixture points XDG_DOWNLOAD_DIR at a temp folder
 * before each test and, in TearDown, destroys the remaining feed timers before the browser run is
 * released.
 */
#include <gtk/gtkunixprint.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "gtk/webkit/page_area.h"
#include "gtk/webkit/webkit_browser.h"
#include "harness.h"

namespace tabulon::integration {
namespace {

// Responses the plain loopback pages cannot give: headers of their own, a
// body that never ends, a login.
class SpecialServer {
 public:
  using Handler = std::function<void(SoupServerMessage*)>;
  // A catch-all handler (null path) routes every request through Handle. Listening on port 0 lets
  // the system pick a free loopback port, which is then read from the first URI the server
  // reports; port_ stays 0 if it reports none.
  SpecialServer() : server_(soup_server_new(nullptr, nullptr)) {
    soup_server_add_handler(server_, nullptr, &SpecialServer::Handle, this, nullptr);
    soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
    GSList* uris = soup_server_get_uris(server_);
    if (uris) port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    // Frees the list together with each GUri in it.
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  // Disconnects the listeners before dropping the server reference.
  ~SpecialServer() {
    soup_server_disconnect(server_);
    g_object_unref(server_);
  }
  // A second handler for the same path replaces the first.
  void On(const std::string& path, Handler handler) { handlers_[path] = std::move(handler); }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  SoupServer* Raw() { return server_; }
  // Counts requests by path alone, so /files/flood.bin?0 through ?19 all count under
  // /files/flood.bin, 20 in total.
  int Hits(const std::string& path) const {
    auto it = hits_.find(path);
    return it == hits_.end() ? 0 : it->second;
  }

 private:
  // The hit is counted before the lookup, so requests for paths with no handler are counted too
  // and answered with 404.
  static void Handle(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*,
                     gpointer self) {
    auto* s = static_cast<SpecialServer*>(self);
    ++s->hits_[path];
    auto it = s->handlers_.find(path);
    if (it == s->handlers_.end()) {
      soup_server_message_set_status(msg, 404, nullptr);
      return;
    }
    it->second(msg);
  }
  SoupServer* server_;
  int port_ = 0;
  std::map<std::string, Handler> handlers_;
  std::map<std::string, int> hits_;
};

// --clearmodifiers keeps modifiers that are still held from mixing into the keys sent.
void Keys(const std::string& keys) {
  std::string command = "xdotool key --clearmodifiers " + keys;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Types the text with 30 ms between keys.
void Type(const std::string& text) {
  std::string command = "xdotool type --delay 30 '" + text + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// True when stat succeeds on the path.
bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// -1 for a missing file, so a size check fails visibly instead of matching a size of 0.
long long SizeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// g_dir_read_name never returns "." or "..", so an empty folder gives 0; -1 means the folder could
// not be opened.
int EntriesIn(const std::string& folder) {
  GDir* dir = g_dir_open(folder.c_str(), 0, nullptr);
  if (!dir) return -1;
  int n = 0;
  while (g_dir_read_name(dir)) ++n;
  g_dir_close(dir);
  return n;
}

// Used only in failure messages, to show which names are left in the folder.
std::string Listing(const std::string& folder) {
  std::string names;
  GDir* dir = g_dir_open(folder.c_str(), 0, nullptr);
  if (!dir) return "(no folder)";
  while (const char* name = g_dir_read_name(dir)) names += std::string(" ") + name;
  g_dir_close(dir);
  return "left:" + names;
}

// The first shown top-level window of a GTK type, nullptr when none is.
template <typename Check>
GtkWidget* ShownWindow(Check is_type) {
  // Walks the top-level windows in list order and stops at the first one that passes the check and
  // is visible; the list is freed but its windows are not unreferenced.
  GList* all = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* l = all; l && !found; l = l->next) {
    auto* w = static_cast<GtkWidget*>(l->data);
    if (is_type(w) && gtk_widget_get_visible(w)) found = w;
  }
  g_list_free(all);
  return found;
}

// Takes ownership of a GLib string, frees it and returns a copy, with "" for null.
std::string Chosen(gchar* owned) {
  std::string text = owned ? owned : "";
  g_free(owned);
  return text;
}

GtkWidget* SaveDialog() {
  return ShownWindow([](GtkWidget* w) { return GTK_IS_FILE_CHOOSER_DIALOG(w); });
}

// The save dialog, once it shows the folder it opened in (it reads the
// folder in the background, as a user would see).
GtkFileChooser* SaveDialogIn(const std::string& folder) {
  // Once a dialog has been seen, the returned chooser is not null even if the wait timed out
  // before the folder matched, so callers compare the folder again where it matters; it is null
  // only when no dialog appeared at all.
  GtkFileChooser* chooser = nullptr;
  PumpUntil([&] {
    GtkWidget* dialog = SaveDialog();
    if (!dialog) return false;
    chooser = GTK_FILE_CHOOSER(dialog);
    return Chosen(gtk_file_chooser_get_current_folder(chooser)) == folder;
  });
  return chooser;
}

// A question box answered as soon as it shows; it runs a loop of its own.
struct Question {
  // The response to give, whether it was given, and the box's main text as read just before
  // answering.
  GtkResponseType answer;
  bool answered = false;
  std::string text;
};

// Polls every 50 ms until a message dialog is visible, reads its text, then answers it. The timer
// holds its own heap copy of the shared pointer, deleted by the destroy notify when the source is
// removed, so the Question stays alive however long the caller keeps or drops its handle. The
// timer must exist before the call that raises the box, because that call does not return until
// the box is answered.
std::shared_ptr<Question> AnswerNextQuestion(GtkResponseType answer) {
  auto question = std::make_shared<Question>(Question{answer, false, ""});
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, 50,
      [](gpointer data) -> gboolean {
        Question& q = **static_cast<std::shared_ptr<Question>*>(data);
        GtkWidget* box = ShownWindow([](GtkWidget* w) { return GTK_IS_MESSAGE_DIALOG(w); });
        if (!box) return G_SOURCE_CONTINUE;
        gchar* text = nullptr;
        g_object_get(box, "text", &text, nullptr);
        q.text = Chosen(text);
        q.answered = true;
        gtk_dialog_response(GTK_DIALOG(box), q.answer);
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<Question>(question),
      [](gpointer data) { delete static_cast<std::shared_ptr<Question>*>(data); });
  return question;
}

class PageArea : public ::testing::Test {
 protected:
  LoopbackServer server;
  SpecialServer special;
  std::string config = TempFolder();
  // Created in SetUp, since TempFolder() itself gives only the parent.
  std::string downloads = TempFolder() + "/Downloads";
  std::unique_ptr<BrowserRun> run;
  // Ids of the feed timers that ServeEndless starts; TearDown destroys those still running.
  std::vector<guint> timers;

  void SetUp() override {
    g_mkdir_with_parents(downloads.c_str(), 0700);
    // Set before any BrowserRun starts, so the save dialog proposes this folder.
    setenv("XDG_DOWNLOAD_DIR", downloads.c_str(), 1);
    server.Serve("/page", "<html><head><title>page</title></head><body>page</body></html>");
  }
  void TearDown() override {
    for (guint timer : timers) {
      // Sources that already removed themselves are no longer found; destroying the rest also
      // drops their reference to the message.
      if (GSource* source = g_main_context_find_source_by_id(nullptr, timer)) {
        g_source_destroy(source);
      }
    }
    // The run goes after the timers, so no chunk is appended to a connection that is being torn
    // down.
    run.reset();
    unsetenv("XDG_DOWNLOAD_DIR");
  }
  void Start(const std::string& address) {
    run = std::make_unique<BrowserRun>(config, address);
    ASSERT_TRUE(PresentAndWaitForFocus(run->toolkit->Window()));
  }
  gtk::WebKitBrowser& Browser(int tab) {
    return static_cast<gtk::WebKitBrowser&>(run->main().BrowserOfTab(tab));
  }
  gtk::PageArea& Area(int tab) { return *gtk::PageArea::Of(Browser(tab).View()); }
  std::string Panel1() { return run->main().StaMsg().PanelText(1); }
  void FocusPage(int tab) {
    ASSERT_TRUE(PresentAndWaitForFocus(run->toolkit->Window()));
    GtkWidget* view = GTK_WIDGET(Browser(tab).View());
    gtk_widget_grab_focus(view);
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_has_focus(view); }));
  }
  // A body that announces 100 MB and trickles in, 64 KB every 100 ms: a
  // download that runs until it is stopped.
  void ServeEndless(const std::string& path) {
    // Announces 100000000 bytes but sends 65536 every 100 ms, about 655360 bytes per second, so
    // the body would take roughly 153 seconds to finish and in these tests is always stopped
    // first.
    special.On(path, [this](SoupServerMessage* msg) {
      soup_server_message_set_status(msg, 200, nullptr);
      SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
      soup_message_headers_set_content_type(headers, "application/octet-stream", nullptr);
      soup_message_headers_set_content_length(headers, 100000000);
      AppendChunk(msg);
      // The feed stops with the message: the client may go at any time.
      g_signal_connect(msg, "finished", G_CALLBACK(+[](SoupServerMessage* m, gpointer) {
                         g_object_set_data(G_OBJECT(m), "ended", GINT_TO_POINTER(1));
                       }),
                       nullptr);
      // The timer holds a reference on the message, released by g_object_unref when the source
      // goes away.
      timers.push_back(g_timeout_add_full(
          G_PRIORITY_DEFAULT, 100,
          [](gpointer m) -> gboolean {
            if (g_object_get_data(G_OBJECT(m), "ended")) return G_SOURCE_REMOVE;
            AppendChunk(static_cast<SoupServerMessage*>(m));
            return G_SOURCE_CONTINUE;
          },
          g_object_ref(msg), g_object_unref));
    });
  }
  // SOUP_MEMORY_STATIC is used because the chunk is a function-local static that lives until the
  // program ends; unpausing makes libsoup send what was just appended.
  static void AppendChunk(SoupServerMessage* msg) {
    static const std::string chunk(65536, 'y');
    soup_message_body_append(soup_server_message_get_response_body(msg), SOUP_MEMORY_STATIC,
                             chunk.data(), chunk.size());
    soup_server_message_unpause(msg);
  }
  // Accepts the save dialog for an endless download; its id in the
  // downloads window once its file exists, or -1.
  int StartEndlessDownload(const std::string& path) {
    // Returns -1 when no save dialog shows the downloads folder. Otherwise it waits until the
    // downloads window has a line for the file, a file exists in the folder and its size text is
    // no longer "0 バイト", so later checks can see the size grow. If that wait times out, the id is
    // whatever LineNamed last returned.
    Browser(1).Navigate2(special.Url(path));
    if (!SaveDialogIn(downloads)) return -1;
    gtk_dialog_response(GTK_DIALOG(SaveDialog()), GTK_RESPONSE_ACCEPT);
    // "/endless.bin" gives "endless.bin", the name the downloads window lists.
    const std::string name = path.substr(path.rfind('/') + 1);
    int id = -1;
    PumpUntil([&] {
      id = run->downloads_window->LineNamed(name);
      return id > 0 && EntriesIn(downloads) > 0 && Row(id).size != "0 バイト";
    });
    return id;
  }
  const DownloadRow& Row(int id) {
    static const DownloadRow none;
    // An unknown id yields a shared empty row, so callers can read its fields without a null
    // check.
    const DownloadRow* row = run->app->Downloads()->Row(id);
    return row ? *row : none;
  }
  void ServeFile(const std::string& path, const std::string& body,
                 const std::string& disposition = "") {
    // Body and disposition are copied into the handler; the header is sent only when a disposition
    // was given, and SOUP_MEMORY_COPY copies the body for each response.
    special.On(path, [body, disposition](SoupServerMessage* msg) {
      soup_server_message_set_status(msg, 200, nullptr);
      if (!disposition.empty()) {
        soup_message_headers_append(soup_server_message_get_response_headers(msg),
                                    "Content-Disposition", disposition.c_str());
      }
      soup_server_message_set_response(msg, "application/octet-stream", SOUP_MEMORY_COPY,
                                       body.data(), body.size());
    });
  }
};

TEST_F(PageArea, ServedFileIsSavedWhereTheDialogProposesAndReportedInPanel1) {
  const std::string body(200000, 'x');
  ServeFile("/files/report.bin", body);
  Start(server.Url("/page"));
  ASSERT_TRUE(run->WaitForCaption("page - Tabulon - "))
      << run->main().Window().Caption() << " " << Browser(1).LocationURL();
  Browser(1).Navigate2(special.Url("/files/report.bin"));
  GtkFileChooser* chooser = SaveDialogIn(downloads);
  ASSERT_NE(chooser, nullptr);
  // The dialog opens in the folder named by XDG_DOWNLOAD_DIR, with the last part of the address as
  // the proposed name.
  EXPECT_EQ(Chosen(gtk_file_chooser_get_current_folder(chooser)), downloads);
  EXPECT_EQ(Chosen(gtk_file_chooser_get_current_name(chooser)), "report.bin");
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  const std::string saved = downloads + "/report.bin";
  ASSERT_TRUE(PumpUntil([&] { return Panel1() == "ダウンロード完了: report.bin"; })) << Panel1();
  EXPECT_EQ(SizeOf(saved), static_cast<long long>(body.size()));
  // One entry means no temporary or partial file was left beside the saved one.
  EXPECT_EQ(EntriesIn(downloads), 1) << "no leftovers beside the file";
  EXPECT_EQ(run->main().StaMsg().PanelText(2), "100%");
  // The page the download came from is still shown.
  EXPECT_EQ(Browser(1).LocationURL(), server.Url("/page"));
}

TEST_F(PageArea, HostileSuggestedNameStaysInsideTheChosenFolder) {
  // The suggested name climbs two folders up and holds a control character.
  ServeFile("/evil", "owned", "attachment; filename=\"../../escape\x01.sh\"");
  Start(server.Url("/page"));
  ASSERT_TRUE(run->WaitForCaption("page - Tabulon - "));
  Browser(1).Navigate2(special.Url("/evil"));
  GtkFileChooser* chooser = SaveDialogIn(downloads);
  ASSERT_NE(chooser, nullptr);
  std::string name = Chosen(gtk_file_chooser_get_current_name(chooser));
  // The proposed name must hold no slash, no control character and no leading dot.
  EXPECT_EQ(name.find('/'), std::string::npos) << name;
  EXPECT_EQ(name.find('\x01'), std::string::npos) << name;
  EXPECT_NE(name.front(), '.') << name;
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(PumpUntil([&] { return Panel1().rfind("ダウンロード完了: ", 0) == 0; })) << Panel1();
  // The five bytes land inside the downloads folder, under the name the dialog proposed.
  EXPECT_EQ(SizeOf(downloads + "/" + name), 5);
  // Nothing was written one or two levels above the folder.
  EXPECT_FALSE(Exists(downloads + "/../escape.sh"));
  EXPECT_FALSE(Exists(downloads + "/../../escape.sh"));
}

TEST_F(PageArea, CancellingTheSaveDialogWritesNothing) {
  ServeFile("/files/report.bin", std::string(1000, 'x'));
  Start(server.Url("/page"));
  ASSERT_TRUE(run->WaitForCaption("page - Tabulon - "));
  Browser(1).Navigate2(special.Url("/files/report.bin"));
  ASSERT_TRUE(PumpUntil([] { return SaveDialog() != nullptr; }));
  gtk_dialog_response(GTK_DIALOG(SaveDialog()), GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(PumpUntil([&] { return Panel1() == "ダウンロード中止: report.bin"; })) << Panel1();
  // Waits 300 ms so that a file written late would show up in the count.
  Pump(300);
  EXPECT_EQ(EntriesIn(downloads), 0);
}

TEST_F(PageArea, StopLeavesADownloadRunningAndTheDownloadsWindowCancelsIt) {
  ServeEndless("/endless.bin");
  Start(server.Url("/page"));
  ASSERT_TRUE(run->WaitForCaption("page - Tabulon - "));
  const int id = StartEndlessDownload("/endless.bin");
  ASSERT_GT(id, 0);
  // Stop is given three ways: from the menu, from the pop-up menu and as stop-all.
  run->main().Menu("m_menu(3)").Click();
  run->main().Menu("pop_Stop").Click();
  run->main().Menu("m_all_stop").Click();
  // The transfer goes on: more data arrives after every Stop.
  const std::string size = Row(id).size;
  ASSERT_TRUE(PumpUntil([&] { return Row(id).size != size; })) << size;
  EXPECT_EQ(Row(id).state, "ダウンロード中");
  EXPECT_EQ(Panel1(), "ダウンロード中: endless.bin");

  Gtk::MenuItem* item = FindMenuItem(run->toolkit->Window(), "ダウンロード(_D)");
  ASSERT_NE(item, nullptr);
  guint key = 0;
  Gdk::ModifierType mods{};
  // Reads the accelerator that the menu item's label displays.
  static_cast<Gtk::AccelLabel*>(item->get_child())->get_accel(key, mods);
  EXPECT_EQ(key, GDK_KEY_j) << "the menu shows Ctrl+J";
  EXPECT_EQ(mods, Gdk::CONTROL_MASK);
  ASSERT_TRUE(PresentAndWaitForFocus(run->toolkit->Window()));
  Keys("ctrl+j");
  Gtk::Window& window = run->downloads_window->Window();
  ASSERT_TRUE(PumpUntil([&] { return window.get_mapped(); }));
  // The downloads window does not make the main window insensitive.
  EXPECT_TRUE(run->toolkit->Window().get_sensitive()) << "the main window stays usable";
  EXPECT_EQ(run->downloads_window->StateText(id), "ダウンロード中");
  // Open stays disabled while the download is running.
  EXPECT_FALSE(run->downloads_window->OpenButton(id)->get_sensitive());
  run->downloads_window->CancelButton(id)->clicked();
  // Cancelling removes the partial file.
  ASSERT_TRUE(PumpUntil([&] { return EntriesIn(downloads) == 0; })) << Listing(downloads);
  EXPECT_EQ(run->downloads_window->StateText(id), "中止");
  EXPECT_FALSE(run->downloads_window->CancelButton(id)->get_sensitive());
  EXPECT_EQ(Panel1(), "ダウンロード中止: endless.bin");
  // A further 500 ms shows that no file comes back afterwards.
  Pump(500);
  EXPECT_EQ(EntriesIn(downloads), 0) << Listing(downloads);
}

TEST_F(PageArea, QuittingDuringADownloadAsksAndLeavesNoFileBehind) {
  ServeEndless("/endless.bin");
  Start(server.Url("/page"));
  ASSERT_TRUE(run->WaitForCaption("page - Tabulon - "));
  ASSERT_GT(StartEndlessDownload("/endless.bin"), 0);
  // Registered before the close request, since the question runs its own loop.
  auto no = AnswerNextQuestion(GTK_RESPONSE_NO);
  gtk_window_close(run->toolkit->Window().gobj());
  ASSERT_TRUE(PumpUntil([&] { return no->answered; }));
  EXPECT_EQ(no->text, "ダウンロード中のファイルがあります。中止して終了しますか?");
  // After "No" the run goes on and the partial file stays.
  Pump(300);
  EXPECT_FALSE(run->ended);
  EXPECT_GT(EntriesIn(downloads), 0);

  auto yes = AnswerNextQuestion(GTK_RESPONSE_YES);
  run->main().Menu("m_end").Click();
  // The Yes answer has already been given when Click returns, because the question ran inside it,
  // and the run has ended.
  EXPECT_TRUE(yes->answered);
  EXPECT_TRUE(run->ended);
  EXPECT_EQ(EntriesIn(downloads), 0) << Listing(downloads);
  // The folder is checked again after the run is released and the loop has had 500 ms to run.
  run.reset();
  Pump(500);
  EXPECT_EQ(EntriesIn(downloads), 0) << Listing(downloads);
}

// Straight after an address was entered, the focus is in the URL box: find
// works from there, and its bar takes a row below the page instead of
// covering the page's top.
int ShownSaveDialogs() {
  // Counts every visible file chooser, where SaveDialog stops at the first one; each visible
  // chooser adds 1.
  int n = 0;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next) {
    auto* w = static_cast<GtkWidget*>(l->data);
    n += GTK_IS_FILE_CHOOSER_DIALOG(w) && gtk_widget_get_visible(w);
  }
  g_list_free(all);
  return n;
}

// A page starting download after download: the first, which follows the
// user's opening of the page, asks where to save; the rest are held at a
// question over the page, never more than one save dialog is open, and the
// window answers throughout. Refused, the page's downloads are dropped.
TEST_F(PageArea, ADownloadFloodIsHeldAndRefusedWithOneSaveDialogAtMost) {
  ServeFile("/files/flood.bin", std::string(1000, 'x'), "attachment");
  std::string frames;
  // Twenty frames, each with its own query so each is a separate request, all counted under one
  // path.
  for (int i = 0; i < 20; ++i) {
    frames +=
        "<iframe src='" + special.Url("/files/flood.bin?" + std::to_string(i)) + "'></iframe>";
  }
  server.Serve("/flood",
               "<html><head><title>flood</title></head><body>" + frames + "</body></html>");
  Start(server.Url("/flood"));
  // The question over the page shows while the first download's save dialog is open.
  ASSERT_TRUE(PumpUntil([&] { return Area(1).DownloadQuestion().Asking(); }));
  ASSERT_TRUE(WaitUntilSettled(run->toolkit->Window()));
  // Only the first download reached a save dialog.
  EXPECT_EQ(ShownSaveDialogs(), 1);
  ASSERT_TRUE(PresentAndWaitForFocus(run->toolkit->Window()));
  // The window still takes keys: Ctrl+N opens a second tab.
  Keys("ctrl+n");
  ASSERT_TRUE(PumpUntil([&] { return run->state.TabCount == 2; }));

  // Refuses the question, then cancels the one save dialog.
  Area(1).DownloadQuestion().Answer(false);
  gtk_dialog_response(GTK_DIALOG(SaveDialog()), GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(WaitUntilSettled(run->toolkit->Window()));
  // The connections the held ones kept are free: the page's other
  // downloads arrive now, and are dropped.
  ASSERT_TRUE(PumpUntil([&] { return special.Hits("/files/flood.bin") == 20; }))
      << special.Hits("/files/flood.bin");
  ASSERT_TRUE(WaitUntilSettled(run->toolkit->Window()));
  EXPECT_EQ(ShownSaveDialogs(), 0);
  EXPECT_FALSE(Area(1).DownloadQuestion().Asking());
  EXPECT_EQ(EntriesIn(downloads), 0);
}

TEST_F(PageArea, FindBarOpensFromTheUrlBoxHidesNothingAndEscClosesIt) {
  server.Serve("/words",
               "<html><head><title>words</title></head><body style='margin:0'>"
               "<div style='height:60px;background:#ff0000'></div>apple banana Apple "
               "<p>cherry apple</p><p>pineapple</p></body></html>");
  Start(server.Url("/words"));
  ASSERT_TRUE(run->WaitForCaption("words - Tabulon - "));
  Gtk::Window& window = run->toolkit->Window();
  Keys("alt+d");
  ASSERT_TRUE(WaitForTextFocus(window));
  GtkWidget* view = GTK_WIDGET(Browser(1).View());
  // The page's height before the find bar opens, compared again later.
  const int page_height = gtk_widget_get_allocated_height(view);
  int x = 0, y = 0;
  ScreenOrigin(view, x, y);
  const int width = gtk_widget_get_allocated_width(view) - 20;  // clear of a scroll bar
  ASSERT_TRUE(WaitUntilSettled(window));
  // The 60-pixel red band at the page's top must be drawn before the bar opens.
  ASSERT_GT(ShareOfColour(x, y, width, 60, 0xff0000), 0.99) << "the band is drawn";

  Keys("ctrl+f");
  ASSERT_TRUE(PumpUntil([&] { return Area(1).Finder().OnScreen(); }));
  Type("apple");
  // "apple" matches 4 times in the text apple, banana, Apple, cherry apple, pineapple, so matching
  // ignores case and finds the word inside another.
  ASSERT_TRUE(PumpUntil([&] { return Area(1).Finder().CountText() == "4 件"; }))
      << Area(1).Finder().CountText();
  ASSERT_TRUE(WaitUntilSettled(window));
  EXPECT_GT(ShareOfColour(x, y, width, 60, 0xff0000), 0.99) << "the bar covers the page's top";
  // The page shrinks by exactly the bar's height, so the bar takes its own row and leaves the red
  // band visible.
  EXPECT_EQ(gtk_widget_get_allocated_height(view), page_height - Area(1).Finder().Height());
  // The search text becomes "applex", which matches nothing.
  Type("x");
  ASSERT_TRUE(PumpUntil([&] { return Area(1).Finder().CountText() == "見つかりません"; }))
      << Area(1).Finder().CountText();
  Keys("Escape");
  ASSERT_TRUE(PumpUntil([&] { return !Area(1).Finder().IsOpen(); }));
  // Escape gives the focus back to the page.
  EXPECT_TRUE(gtk_widget_has_focus(view));
  ASSERT_TRUE(WaitUntilSettled(window));
  EXPECT_EQ(gtk_widget_get_allocated_height(view), page_height);
}

TEST_F(PageArea, ZoomChangesTheCurrentTabOnly) {
  Start(server.Url("/page"));
  ASSERT_TRUE(run->WaitForCaption("page - Tabulon - "));
  run->main().NewPage(server.Url("/page"));
  ASSERT_TRUE(PumpUntil([&] { return Browser(2).LocationURL() == server.Url("/page"); }));
  // From the URL box, as from the page.
  Keys("alt+d");
  ASSERT_TRUE(WaitForTextFocus(run->toolkit->Window()));
  Keys("ctrl+plus");
  // Ctrl+plus and Ctrl+equal each zoom in one step: 1.0, then 1.1, then 1.25.
  Keys("ctrl+equal");
  // Zoom is applied asynchronously, so the test waits for the level to pass 1.2.
  ASSERT_TRUE(PumpUntil([&] { return Area(1).ZoomLevel() > 1.2; }));
  EXPECT_DOUBLE_EQ(Area(1).ZoomLevel(), 1.25);
  EXPECT_DOUBLE_EQ(Area(2).ZoomLevel(), 1.0);
  EXPECT_EQ(Panel1(), "拡大率: 125%");
  Keys("ctrl+minus");
  ASSERT_TRUE(PumpUntil([&] { return Area(1).ZoomLevel() < 1.2; }));
  // One step down from 1.25 lands on 1.1, not on 1.15.
  EXPECT_DOUBLE_EQ(Area(1).ZoomLevel(), 1.1);
  EXPECT_DOUBLE_EQ(Area(2).ZoomLevel(), 1.0);
}

TEST_F(PageArea, CtrlWheelZoomsThePageUnderThePointer) {
  Start(server.Url("/page"));
  ASSERT_TRUE(run->WaitForCaption("page - Tabulon - "));
  FocusPage(1);
  GtkAllocation a;
  gtk_widget_get_allocation(GTK_WIDGET(Browser(1).View()), &a);
  int x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(Browser(1).View())), &x, &y);
  // Button 4 is a wheel step up, sent at the centre of the page while Ctrl is held.
  std::string move = "xdotool mousemove " + std::to_string(x + a.width / 2) + " " +
                     std::to_string(y + a.height / 2) + " keydown ctrl click 4 keyup ctrl";
  ASSERT_EQ(std::system(move.c_str()), 0);
  ASSERT_TRUE(PumpUntil([&] { return Area(1).ZoomLevel() > 1.05; }));
  // One wheel step gives the same first level as a key: 1.1.
  EXPECT_DOUBLE_EQ(Area(1).ZoomLevel(), 1.1);
}

TEST_F(PageArea, CtrlZeroStaysTheWindowsFavouriteKeyAndLeavesTheZoom) {
  server.Serve("/fav10", "<html><head><title>fav10</title></head></html>");
  Start(server.Url("/page"));
  // Favourite 10 is set before the page finishes loading; Ctrl+0 must open it in a new tab.
  run->state.UrlList[10].Url = server.Url("/fav10");
  ASSERT_TRUE(run->WaitForCaption("page - Tabulon - "));
  FocusPage(1);
  Keys("ctrl+plus");
  ASSERT_TRUE(PumpUntil([&] { return Area(1).ZoomLevel() > 1.05; }));
  Keys("ctrl+0");
  ASSERT_TRUE(PumpUntil([&] { return run->state.TabCount == 2; }));
  ASSERT_TRUE(PumpUntil([&] { return Browser(2).LocationURL() == server.Url("/fav10"); }));
  // The zoom set by Ctrl+plus is left as it was.
  EXPECT_DOUBLE_EQ(Area(1).ZoomLevel(), 1.1);
}

TEST_F(PageArea, PrintingToAFileMakesANonEmptyPdf) {
  server.Serve("/print",
               "<html><head><title>print</title></head><body><h1>印刷</h1></body></html>");
  Start(server.Url("/print"));
  ASSERT_TRUE(run->WaitForCaption("print - Tabulon - "));
  FocusPage(1);
  const std::string pdf = downloads + "/page.pdf";
  // The output file's URI, and whether the dialog was answered.
  struct Answer {
    std::string uri;
    bool done = false;
  } answer{Chosen(g_filename_to_uri(pdf.c_str(), nullptr, nullptr))};
  // The print dialog runs its own loop: it is answered from a timer.
  guint timer = g_timeout_add(
      100,
      [](gpointer data) -> gboolean {
        auto* a = static_cast<Answer*>(data);
        // The timer keeps running until the print dialog is visible.
        GtkWidget* w = ShownWindow([](GtkWidget* w) { return GTK_IS_PRINT_UNIX_DIALOG(w); });
        if (!w) return G_SOURCE_CONTINUE;
        auto* dialog = GTK_PRINT_UNIX_DIALOG(w);
        GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(dialog);
        // The file printer's name is translated, as GTK's own.
        gtk_print_settings_set_printer(settings, g_dgettext("gtk30", "Print to File"));
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, a->uri.c_str());
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
        gtk_print_unix_dialog_set_settings(dialog, settings);
        // The settings object returned by the dialog is a new reference and is released here.
        g_object_unref(settings);
        GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(dialog);
        // Waits until the file printer is really the selected one before pressing OK.
        if (!printer || !gtk_printer_is_virtual(printer)) return G_SOURCE_CONTINUE;
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        a->done = true;
        return G_SOURCE_REMOVE;
      },
      &answer);
  Keys("ctrl+p");
  bool answered = PumpUntil([&] { return answer.done; });
  // The timer removes itself once it has answered; if it never answered it is removed here, before
  // answer leaves scope.
  if (!answered) g_source_remove(timer);
  ASSERT_TRUE(answered);
  std::string head;
  EXPECT_TRUE(PumpUntil([&] {
    std::ifstream in(pdf, std::ios::binary);
    head.assign(5, '\0');
    in.read(head.data(), 5);
    // A file of more than 1000 bytes starting with the PDF signature.
    return SizeOf(pdf) > 1000 && head == "%PDF-";
  })) << SizeOf(pdf)
      << " bytes beginning " << head;
}

// Picks the "print to file" printer in the print dialog's list, as a click
// on its row would; false while the list does not hold it yet.
bool SelectFilePrinter(GtkWidget* widget) {
  // Looks through every column of object type in a tree view for a printer that is virtual. Object
  // values from gtk_tree_model_get come with a reference, which is released. Containers are
  // searched recursively, and the search stops at the first row selected.
  if (GTK_IS_TREE_VIEW(widget)) {
    GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(widget));
    GtkTreeIter row;
    for (bool more = model && gtk_tree_model_get_iter_first(model, &row); more;
         more = gtk_tree_model_iter_next(model, &row)) {
      for (int column = 0; column < gtk_tree_model_get_n_columns(model); ++column) {
        if (!g_type_is_a(gtk_tree_model_get_column_type(model, column), G_TYPE_OBJECT)) continue;
        GObject* object = nullptr;
        gtk_tree_model_get(model, &row, column, &object, -1);
        const bool file = GTK_IS_PRINTER(object) && gtk_printer_is_virtual(GTK_PRINTER(object));
        if (object) g_object_unref(object);
        if (!file) continue;
        gtk_tree_selection_select_iter(gtk_tree_view_get_selection(GTK_TREE_VIEW(widget)), &row);
        return true;
      }
    }
  }
  bool found = false;
  if (GTK_IS_CONTAINER(widget)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* l = children; l && !found; l = l->next) {
      found = SelectFilePrinter(static_cast<GtkWidget*>(l->data));
    }
    g_list_free(children);
  }
  return found;
}

TEST_F(PageArea, PrintingToAFileProposesTheDocumentsFolder) {
  const std::string documents = TempFolder() + "/書類";
  g_mkdir_with_parents(documents.c_str(), 0700);
  // Set before the browser starts, and cleared only once the print dialog is showing.
  setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
  Start(server.Url("/page"));
  ASSERT_TRUE(run->WaitForCaption("page - Tabulon - "));
  FocusPage(1);
  Keys("ctrl+p");
  GtkWidget* dialog = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    return (dialog = ShownWindow([](GtkWidget* w) { return GTK_IS_PRINT_UNIX_DIALOG(w); }));
  }));
  unsetenv("XDG_DOCUMENTS_DIR");
  // The file is an option of the "print to file" printer: the user picks it.
  ASSERT_TRUE(PumpUntil([&] { return SelectFilePrinter(dialog); }));
  // A new settings object, released at the end.
  GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(GTK_PRINT_UNIX_DIALOG(dialog));
  const char* uri = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI);
  gchar* path = uri ? g_filename_from_uri(uri, nullptr, nullptr) : nullptr;
  gchar* folder = path ? g_path_get_dirname(path) : nullptr;
  // The proposed output file sits in the documents folder and ends in .pdf.
  EXPECT_STREQ(folder, documents.c_str()) << (uri ? uri : "(no file)");
  EXPECT_TRUE(path && g_str_has_suffix(path, ".pdf")) << (uri ? uri : "(no file)");
  g_free(folder);
  g_free(path);
  g_object_unref(settings);
}

// The print dialog leaves the window working: with it open, a new tab
// opens and the window closes.
TEST_F(PageArea, ThePrintDialogLeavesTheWindowFreeToClose) {
  server.Serve("/print", "<html><head><title>print</title></head><body>p</body></html>");
  Start(server.Url("/print"));
  ASSERT_TRUE(run->WaitForCaption("print - Tabulon - "));
  FocusPage(1);
  Keys("ctrl+p");
  // A dialog running a loop of its own would not let this wait return.
  ASSERT_TRUE(PumpUntil(
      [] { return ShownWindow([](GtkWidget* w) { return GTK_IS_PRINT_UNIX_DIALOG(w); }); }));
  run->main().NewTab();
  // A new tab opens while the dialog is still up.
  EXPECT_EQ(run->state.TabCount, 2);
  gtk_window_close(run->toolkit->Window().gobj());
  // Closing the window ends the run within 5 seconds.
  EXPECT_TRUE(PumpUntil([&] { return run->ended; }, 5000));
}

TEST_F(PageArea, AlertAppearsAndIsDismissedWithEnter) {
  server.Serve("/alert",
               "<html><head><title>before</title></head><body><script>"
               "setTimeout(function(){ alert('こんにちは'); document.title = 'after'; }, 300);"
               "</script></body></html>");
  Start(server.Url("/alert"));
  ASSERT_TRUE(run->WaitForCaption("before - Tabulon - "));
  // Drawn over the tab's page; the page waits for the user meanwhile.
  ASSERT_TRUE(PumpUntil([&] { return Area(1).Dialog().IsOpen(); }));
  EXPECT_EQ(Area(1).Dialog().Message(), "こんにちは");
  ASSERT_TRUE(WaitUntilSettled(run->toolkit->Window()));
  // The caption still shows "before", so the script is held while the alert is open.
  EXPECT_EQ(run->main().Window().Caption(), "before - Tabulon - ") << "the page waits for the user";
  Keys("Return");
  EXPECT_TRUE(run->WaitForCaption("after - Tabulon - "));
}

TEST_F(PageArea, PageBehindALoginAsksForCredentialsAndLoadsWithThem) {
  // Basic authentication on /private accepts only taro with secret; the server keeps its own
  // reference to the domain.
  SoupAuthDomain* domain = soup_auth_domain_basic_new("realm", "Tabulon test", nullptr);
  soup_auth_domain_basic_set_auth_callback(
      domain,
      [](SoupAuthDomain*, SoupServerMessage*, const char* user, const char* password,
         gpointer) -> gboolean {
        return g_strcmp0(user, "taro") == 0 && g_strcmp0(password, "secret") == 0;
      },
      nullptr, nullptr);
  soup_auth_domain_add_path(domain, "/private");
  soup_server_add_auth_domain(special.Raw(), domain);
  g_object_unref(domain);
  special.On("/private", [](SoupServerMessage* msg) {
    static const char kPage[] = "<html><head><title>private</title></head><body>ok</body></html>";
    soup_server_message_set_status(msg, 200, nullptr);
    soup_server_message_set_response(msg, "text/html", SOUP_MEMORY_STATIC, kPage, sizeof kPage - 1);
  });
  Start(server.Url("/page"));
  ASSERT_TRUE(run->WaitForCaption("page - Tabulon - "));
  bool asked = false;
  g_signal_connect(
      Browser(1).View(), "authenticate",
      G_CALLBACK(+[](WebKitWebView*, WebKitAuthenticationRequest*, gpointer out) -> gboolean {
        *static_cast<bool*>(out) = true;
        // Returning FALSE leaves the request to the engine's own dialog.
        return FALSE;  // the engine's own dialog asks
      }),
      &asked);
  Browser(1).Navigate2(special.Url("/private"));
  ASSERT_TRUE(PumpUntil([&] { return asked; }));
  ASSERT_TRUE(WaitForTextFocus(run->toolkit->Window(), GTK_WIDGET(Browser(1).View())));
  ASSERT_TRUE(WaitForNextFrame(run->toolkit->Window()));
  // The user name, Tab to the password, then Return to send them.
  Type("taro");
  Keys("Tab");
  Type("secret");
  Keys("Return");
  EXPECT_TRUE(run->WaitForCaption("private - Tabulon - "));
}

// A page whose field takes the focus as it loads is painted, and painted
// again as it changes: under GTK's xim module (as the ja. and xim. runs of
// this test have it) the engine drew such a page once at most.
TEST_F(PageArea, PageWithAnAutofocusedFieldIsPainted) {
  // Green only after the field has the focus: the page must be drawn again.
  server.Serve("/search",
               "<html><head><title>search</title></head><body>"
               "<h1>Search</h1><input autofocus><script>setTimeout(() => "
               "document.body.style.background = '#00c000', 300)</script></body></html>");
  // The body turns green 300 ms after load, by which time the field already has the focus.
  Start(server.Url("/search"));
  ASSERT_TRUE(run->WaitForCaption("search - Tabulon - "));
  ASSERT_TRUE(WaitForLoaded(*run, 1));
  GtkWidget* view = GTK_WIDGET(Browser(1).View());
  int x = 0, y = 0;
  ScreenOrigin(view, x, y);
  // 20 pixels are kept clear on the right, away from a scroll bar, and more than half of the area
  // must turn green.
  const int width = gtk_widget_get_allocated_width(view) - 20;  // clear of a scroll bar
  const int height = gtk_widget_get_allocated_height(view);
  EXPECT_TRUE(PumpUntil([&] { return ShareOfColour(x, y, width, height, 0x00c000) > 0.5; }))
      << ShareOfColour(x, y, width, height, 0x00c000);
}

}  // namespace
}  // namespace tabulon::integration
