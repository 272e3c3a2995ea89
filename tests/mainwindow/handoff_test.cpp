// The hand-off: a second start with -A gives its address to the browser running in this
// process, or goes on as a window of its own when that cannot answer. The test program runs
// with a /dev/shm of its own (tests/support/with-private-shm.sh), so that the shared block
// is this program's alone.
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/fsuid.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "controls/xusystem.h"
#include "mainwindow/browser.h"
#include "mainwindow/mainwindow.h"
#include "platform/ipc.h"
#include "platform/queue.h"
#include "platform/window.h"
#include "state/browserstate.h"
#include "startup/startup.h"
#include "support/boxes.h"
#include "support/hostiletexts.h"
#include "webview/navigation.h"

namespace mwtest {
namespace {

constexpr const char* kPage = "<html><head><title>Handed over</title></head><body>handed</body></html>";
constexpr const char* kFirst = "<html><head><title>First</title></head><body>first</body></html>";

class HandOffTest : public BrowserTest {
 protected:
  // The browser of this process, registered in the block.
  void startRegistered() {
    char probe[1];
    if (!getenv("KORVID_PRIVATE_SHM") && XuShareGet(HANDOFF_BLOCK, probe, 1) != 0)
      GTEST_SKIP() << "another Korvid of this user holds the hand-off block";
    ASSERT_TRUE(start());
    writeFile(folder + "/page.html", kPage);
    writeFile(folder + "/first.html", kFirst);
  }
  std::string page() const { return fileUrl("page.html"); }
};

// The second start needs no display: it hands over and ends; the window here shows the
// address and comes to the front.
TEST_F(HandOffTest, AnAddressGoesToTheRunningWindowWhichComesToTheFront) {
  startRegistered();
  pm::setActiveWindow(browserState.quickListFrame);
  Program second({"-A", page()}, false);
  EXPECT_EQ(second.exitStatus(10000), 0);
  EXPECT_TRUE(waitForPage(page()));
  EXPECT_EQ(pm::queryActiveWindow(), browserState.frameWindow);
  // A file name is made whole where the second start runs, not where this window does.
  Program named({"-A", "first.html"}, false, folder);
  EXPECT_EQ(named.exitStatus(10000), 0);
  EXPECT_TRUE(waitForPage(fileUrl("first.html")));
}

// -A alone hands over an empty text: the window only comes to the front.
TEST_F(HandOffTest, DashAAloneOnlyBringsTheWindowToTheFront) {
  startRegistered();
  LoadAddress(fileUrl("first.html").c_str(), 0, 0);
  ASSERT_TRUE(waitForPage(fileUrl("first.html")));
  pm::setActiveWindow(browserState.quickListFrame);
  Program second({"-A"}, false);
  EXPECT_EQ(second.exitStatus(10000), 0);
  pumpFor(300);
  EXPECT_EQ(pm::queryActiveWindow(), browserState.frameWindow);
  EXPECT_EQ(browserState.currentUrl, fileUrl("first.html"));
  EXPECT_EQ(browserState.historyTop, 0);
}

// The instance that made the block was killed: the next start takes the block over and is
// the one that later starts hand their addresses to.
TEST_F(HandOffTest, TheBlockOfAnEndedInstanceIsTakenOver) {
  char probe[1];
  if (!getenv("KORVID_PRIVATE_SHM") && XuShareGet(HANDOFF_BLOCK, probe, 1) != 0)
    GTEST_SKIP() << "another Korvid of this user holds the hand-off block";
  {
    Program first({"-I" + folder + "/first.INI"});
    ASSERT_NE(first.frameTitle(20000), "");
    kill(first.pid(), SIGKILL);
    EXPECT_EQ(first.exitStatus(5000), 99);   // killed, not ended
  }
  ASSERT_NE(XuShareGet(HANDOFF_BLOCK, probe, 1), 0u);
  startRegistered();
  Program second({"-A", page()}, false);
  EXPECT_EQ(second.exitStatus(10000), 0);
  EXPECT_TRUE(waitForPage(page()));
}

// The window here runs no loop for a while: the second start waits three seconds once, then
// shows its address in a window of its own.
TEST_F(HandOffTest, AnInstanceThatDoesNotAnswerLeavesTheSecondStartAWindowOfItsOwn) {
  startRegistered();
  const auto begin = std::chrono::steady_clock::now();
  Program second({"-A", page()});
  ASSERT_GT(second.pid(), 0);
  std::string shown;
  const std::string names = "xdotool search --all --onlyvisible --pid " + std::to_string(second.pid()) +
                            " --name '^Korvid - ' getwindowname %@ 2>/dev/null";
  // Not a message of this process is handled meanwhile.
  while (shown.rfind("Korvid - ", 0) != 0 && std::chrono::steady_clock::now() - begin < std::chrono::seconds(20)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    FILE* p = popen(names.c_str(), "r");
    char line[256] = "";
    while (p && fgets(line, sizeof line, p))
      if (strncmp(line, "Korvid - ", 9) == 0) shown = line;
    if (p) pclose(p);
  }
  const auto waited = std::chrono::steady_clock::now() - begin;
  EXPECT_EQ(shown, "Korvid - Handed over\n");
  EXPECT_GE(waited, std::chrono::seconds(3));
  EXPECT_LT(waited, std::chrono::seconds(12));
}

// While a modal box of the window here waits for its answer, the hand-off is still taken and
// the address shown; then the box is answered.
TEST_F(HandOffTest, AHandOffIsAnsweredWhileAModalBoxIsOpen) {
  startRegistered();
  struct Watch {
    std::unique_ptr<Program> second;
    std::string page;
    int status = -1;
    bool boxSeen = false, closed = false;
    // The box is answered by then whatever happened, so that a failure cannot hang the test.
    std::chrono::steady_clock::time_point deadline;
  } watch{nullptr, page(), -1, false, false, std::chrono::steady_clock::now() + std::chrono::seconds(15)};
  auto tick = [](gpointer data) -> gboolean {
    auto* w = static_cast<Watch*>(data);
    GtkWidget* box = nullptr;
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l; l = l->next)
      if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) box = GTK_WIDGET(l->data);
    g_list_free(tops);
    if (!box) return G_SOURCE_CONTINUE;
    w->boxSeen = true;
    if (!w->second) w->second = std::make_unique<Program>(std::vector<std::string>{"-A", w->page}, false);
    if (w->status < 0) w->status = w->second->ended();
    const bool late = std::chrono::steady_clock::now() > w->deadline;
    if (!late && (w->status < 0 || w->page != browserState.currentUrl)) return G_SOURCE_CONTINUE;
    gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    w->closed = true;
    return G_SOURCE_REMOVE;
  };
  const guint source = g_timeout_add(50, tick, &watch);
  // Set current page as homepage, with no page: its box waits.
  pm::postMsg(browserState.clientWindow, pm::WM_COMMAND, 4040, 0);
  const bool closed = pumpUntil([&] { return watch.closed; }, 20000);
  if (!closed) g_source_remove(source);
  EXPECT_TRUE(watch.boxSeen);
  EXPECT_TRUE(closed);
  EXPECT_EQ(watch.status, 0);
  EXPECT_EQ(browserState.currentUrl, page());
}

// Hostile addresses handed over with -A, started in a folder of their own: each is put into
// the block as exactly the address the second start made of it (cut to the block's text),
// the window here takes it as an address, and nothing is run: no file appears that a shell
// or a program started on it would have made.
TEST_F(HandOffTest, HostileAddressesArriveAsTheyAreAndAreNeverRun) {
  namespace fs = std::filesystem;
  startRegistered();
  const std::string root = folder + "/hostile";
  fs::create_directory(root);
  const fs::path before = fs::current_path();
  fs::current_path(root);
  testsupport::Boxes boxes;
  for (const std::string& text : testsupport::hostileTexts(root)) {
    SCOPED_TRACE(testing::PrintToString(text));
    Program second({"-A", "--", text}, false, root);
    ASSERT_EQ(second.exitStatus(10000), 0) << "the address was not taken";
    const std::string sent = DocumentAddress(text).substr(0, HANDOFF_TEXT_SIZE - 1);
    char received[HANDOFF_TEXT_SIZE] = "";
    EXPECT_NE(XuShareGet(HANDOFF_BLOCK, received, sizeof received), 0u);
    EXPECT_EQ(std::string(received), sent);
    EXPECT_TRUE(fs::is_empty(root));
  }
  fs::current_path(before);
  EXPECT_TRUE(pm::isWindow(browserState.frameWindow));
}

// A process of another user that reaches the message port (it keeps root's access to the
// files) is refused there: the address in the block is not shown. The same send from this
// user is taken.
TEST_F(HandOffTest, AHandOffFromAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to send as another user";
  startRegistered();
  const std::string evil = fileUrl("page.html");
  ASSERT_NE(XuSharePut(HANDOFF_BLOCK, int32_t(evil.size() + 1), evil.c_str()), 0u);
  const std::string port = pm::messagePortPath(getpid());
  const pm::HWND frame = browserState.frameWindow;
  struct Case {
    uid_t uid;
    bool taken;
  } cases[] = {{65534, false}, {0, true}};
  for (const Case& c : cases) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (c.uid != 0) {
        if (seteuid(c.uid) != 0) _exit(3);
        setfsuid(0);
        if (setfsuid(uid_t(-1)) != 0) _exit(3);
      }
      pm::MRESULT r = 0;
      _exit(pm::sendMsgToPort(port.c_str(), frame, BRM_HANDOFF, 0, 0, &r, 3000) ? 1 : 0);
    }
    int status = -1;
    ASSERT_TRUE(pumpUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, 10000));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.taken ? 1 : 0) << c.uid;
    if (c.taken) EXPECT_TRUE(waitForPage(evil));
    else EXPECT_STREQ(browserState.currentUrl, "") << c.uid;
  }
}

}  // namespace
}  // namespace mwtest
