// The engine tests' fixture.
#include "engine/fixture.h"

#include <unistd.h>

#include "platform/gpi.h"
#include "platform/queue.h"
#include "platform/window.h"
#include "support/pump.h"

namespace testsupport {

// Runs a live engine view inside an owner window and turns what the engine reports into Note
// records that tests can check. ownerProc appends to the global notes as messages arrive, so a
// test has to pump the queue to see the outcome of a load or click. A suite shares the window
// class and server, while SetUp gives each test its own owner, view, folder and cache and empties
// notes.
std::vector<Note> notes;
intptr_t downloadAnswer = 0;

namespace {

constexpr const char* kOwnerClass = "EngineTestOwner";

// Relies on the numeric order of the WXM_ ids: a notification numbered outside this range must be
// named here, or ownerProc hands it to defWindowProc unrecorded.
bool isEngineNote(uint32_t msg) {
  return (msg >= WXM_POINTERMOVED && msg <= WXM_FOLLOWPENDING) || msg == WXM_ANIMCOUNT ||
         msg == WXM_ANIMFRAME;
}

pm::MRESULT ownerProc(pm::HWND hwnd, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  if (!isEngineNote(msg)) return pm::defWindowProc(hwnd, msg, mp1, mp2);
  // Structures behind mp2 are copied now because tests read notes after the message has returned;
  // value keeps only the raw mp2.
  Note n{msg, mp2};
  if (msg == WXM_CLICKED) n.click = *reinterpret_cast<const WXClick*>(mp2);
  if (msg == WXM_PROGRESS)
    std::copy_n(reinterpret_cast<const WXProgress*>(mp2), WXPROGRESS_RECORDS, n.progress);
  if (msg == WXM_ERROR || msg == WXM_DOWNLOADQUERY) {
    char text[512] = "";
    // Id 0 is the one SetUp gives the view, so the text is asked of that view.
    wxViewQueryMessage(pm::windowFromId(hwnd, 0), mp2, text, sizeof text);
    n.text = text;
  }
  if (msg == WXM_ANIMFRAME) {
    // The size is read before the bitmap is deleted; afterwards the handle left in value must not
    // be used.
    pm::queryBitmapSize(reinterpret_cast<pm::HBITMAP>(mp2), &n.cx, &n.cy);
    pm::deleteBitmap(reinterpret_cast<pm::HBITMAP>(mp2));
  }
  notes.push_back(n);
  return msg == WXM_DOWNLOADQUERY ? downloadAnswer : 0;
}

void removeTree(const std::string& dir) {
  std::string cmd = "rm -rf '" + dir + "'";
  if (system(cmd.c_str()) != 0) fprintf(stderr, "cannot remove %s\n", dir.c_str());
}

// The folders of one run lie in one folder, removed again at exit: WebKit's helper
// processes may still write website data for a view that has just gone.
const std::string& runFolder() {
  // Static and writable, as g_mkdtemp replaces the X's in place.
  static char tmpl[] = "/tmp/korvid-engine-XXXXXX";
  static const std::string dir = g_mkdtemp(tmpl);
  // Registered after the name is made, so it runs before the name goes.
  [[maybe_unused]] static const int removal = atexit([] { removeTree(dir); });
  return dir;
}

std::string dataFolder() {
  const char* env = getenv("KORVID_TEST_DATA");
  // Without the variable of `make test`, the data beside this source.
  std::string here = __FILE__;
  std::string base = env ? env : here.substr(0, here.rfind('/')) + "/../data";
  // realpath needs an existing folder; otherwise the unresolved path is returned. From
  // tests/engine/fixture.cpp the fallback resolves to tests/data/engine, made absolute as fileUrl
  // needs.
  char* real = realpath((base + "/engine").c_str(), nullptr);
  std::string out = real ? real : base + "/engine";
  free(real);
  return out;
}

}  // namespace

int closedPort() {
  GSocket* sk = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr);
  // Port 0 lets the system pick a free port, which is read back before the socket closes. The
  // socket never listens.
  GSocketAddress* sa = g_inet_socket_address_new_from_string("127.0.0.1", 0);
  g_socket_bind(sk, sa, TRUE, nullptr);
  auto* local = G_INET_SOCKET_ADDRESS(g_socket_get_local_address(sk, nullptr));
  int port = g_inet_socket_address_get_port(local);
  g_socket_close(sk, nullptr);
  g_object_unref(local);
  g_object_unref(sa);
  g_object_unref(sk);
  return port;
}

void EngineTest::SetUpTestSuite() {
  pm::registerClass(kOwnerClass, ownerProc, 0, 4);
  server = new TestServer;
}

void EngineTest::TearDownTestSuite() {
  delete server;
  server = nullptr;
}

void EngineTest::SetUp() {
  notes.clear();
  downloadAnswer = 0;
  std::string tmpl = runFolder() + "/test-XXXXXX";
  folder = g_mkdtemp(tmpl.data());
  owner = pm::createWindow(pm::HWND_DESKTOP, kOwnerClass, "", pm::WS_VISIBLE, 0, 0, 800, 600, 0,
                           pm::HWND_TOP, 1);
  WXInitData init{8, 3, 0};
  view = pm::createWindow(owner, WXVIEW_CLASS, "", pm::WS_VISIBLE, 0, 0, 800, 600, owner, pm::HWND_TOP, 0,
                          &init);
  ASSERT_NE(view, 0u);
  // Queried first so that only the directory changes and the other options keep the view's values.
  WXCacheOpts cache{};
  ASSERT_EQ(wxViewQueryCacheOpts(view, &cache, sizeof cache), 0);
  g_strlcpy(cache.directory, (folder + "/cache").c_str(), sizeof cache.directory);
  ASSERT_EQ(wxViewSetCacheOpts(view, &cache, sizeof cache), 0);
}

void EngineTest::TearDown() {
  // The view is a child of owner and goes with it; the queue then runs briefly before the folder
  // is removed.
  pm::destroyWindow(owner);
  pumpFor(20);
  removeTree(folder);
}

int EngineTest::waitDone(int limitMs) {
  auto done = [&] {
    for (size_t i = 0; i < notes.size(); i++)
      if (notes[i].msg == WXM_LOADDONE) return true;
    return false;
  };
  if (!pumpUntil(done, limitMs)) return 99;
  // The first end counts: with ends 1 and then 0 recorded, the result is 1.
  for (auto& n : notes)
    if (n.msg == WXM_LOADDONE) return static_cast<int>(n.value);
  return 99;
}

int EngineTest::load(const std::string& url, int32_t reload, const WXLoadRequest* req) {
  // An end left from an earlier load would satisfy waitDone at once. 98 means the call itself was
  // refused, 99 that no end came in time.
  notes.clear();
  if (wxViewLoadURL(view, url.c_str(), reload, req) != 0) return 98;
  return waitDone();
}

int EngineTest::count(uint32_t msg) const {
  return static_cast<int>(std::count_if(notes.begin(), notes.end(), [msg](const Note& n) { return n.msg == msg; }));
}

// The pointer leads into notes, so it is invalid once notes is cleared or grows; don't pump while
// holding it.
const Note* EngineTest::last(uint32_t msg) const {
  for (auto it = notes.rbegin(); it != notes.rend(); ++it)
    if (it->msg == msg) return &*it;
  return nullptr;
}

std::string EngineTest::fileUrl(const std::string& name) const { return "file://" + dataFolder() + "/" + name; }

std::string EngineTest::script(const char* body) {
  auto json = engine::runScript(engine::viewOf(view), body, nullptr);
  // Strings come back with their JSON quotes; "<failed>" is not valid JSON, so no result can equal
  // it.
  return json ? *json : "<failed>";
}

void EngineTest::click(double x, double y, int button) {
  GtkWidget* web = GTK_WIDGET(engine::viewOf(view)->web);
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  for (GdkEventType type : {GDK_MOTION_NOTIFY, GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* ev = gdk_event_new(type);
    // gdk_event_free drops a reference to the window, hence the extra one taken here.
    GdkWindow* win = GDK_WINDOW(g_object_ref(gtk_widget_get_window(web)));
    if (type == GDK_MOTION_NOTIFY) {
      ev->motion.window = win;
      ev->motion.x = x;
      ev->motion.y = y;
      ev->motion.time = GDK_CURRENT_TIME;
    } else {
      ev->button.window = win;
      ev->button.x = x;
      ev->button.y = y;
      ev->button.button = static_cast<guint>(button);
      ev->button.time = GDK_CURRENT_TIME;
      // A release reports its button as still held: button 3 shifts the mask by 2, giving
      // GDK_BUTTON3_MASK. A press reports the state before it, so 0.
      ev->button.state = type == GDK_BUTTON_RELEASE ? (GDK_BUTTON1_MASK << (button - 1)) : 0;
    }
    gdk_event_set_device(ev, gdk_seat_get_pointer(seat));
    gtk_main_do_event(ev);
    gdk_event_free(ev);
    pumpFor(40);
  }
}

}  // namespace testsupport
