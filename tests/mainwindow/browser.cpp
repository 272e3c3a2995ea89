// The main window's tests: the browser in this process and the program beside it.
#include "mainwindow/browser.h"

#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "controls/xumenu.h"
#include "engine/wxview.h"
#include "mainwindow/mainwindow.h"
#include "platform/ipc.h"
#include "platform/menu.h"
#include "platform/queue.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "startup/startup.h"
#include "state/browserstate.h"
#include "support/pump.h"

// Gives the main window's tests their surroundings: a private data home set through environment
// variables, a browser run inside the test process, and real program processes beside it. The
// environment has to be in place before a browser starts, so the suite's set-up calls dataHome()
// first, and child processes then get a copy of it through environ. Each test gets its own folder
// and profile, and its browser is stopped before that folder is removed. Most waits pump the
// message loop, so the browser in this process keeps working while a test waits for a page or for
// a child to end.
extern char** environ;

namespace mwtest {
namespace {

namespace fs = std::filesystem;

// The engine is linked into the tests: its optional entry is there.
bool bindLinkedEngine(std::string*) {
  browserState.docPosEntry = reinterpret_cast<void*>(&wxViewQueryDocPos);
  browserState.docPosAvailable = 1;
  return true;
}

// A newline ends a line instead of separating two: "a\n\nb\n" gives "a", "" and "b", with no empty
// entry after the last newline, and an empty text gives no lines.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return out;
}

// Only the command's standard output comes back, without its trailing newlines. A pipe that cannot
// be opened gives "", the same as a command that prints nothing.
std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[256];
  while (fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace

const std::string& dataHome() {
  // The static initializer runs once, so the directory is made and the environment changed on the
  // first call alone; later calls just return the path.
  static const std::string dir = [] {
    char templ[] = "/tmp/korvid-mainwindow.XXXXXX";
    std::string made = mkdtemp(templ) ? templ : "/tmp";
    setenv("KORVID_HOME", made.c_str(), 1);
    // The engine's data and the message ports of this program's processes stay in it too.
    setenv("XDG_CACHE_HOME", (made + "/cache").c_str(), 1);
    fs::create_directories(made + "/run");
    fs::permissions(made + "/run", fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (made + "/run").c_str(), 1);
    return made;
  }();
  return dir;
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool pumpUntil(const std::function<bool()>& done, int limitMs) { return testsupport::pumpUntil(done, limitMs); }
void pumpFor(int ms) { testsupport::pumpFor(ms); }

// --- The program --------------------------------------------------------------------------

Program::Program(std::vector<std::string> args, bool withDisplay, const std::string& directory) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (withDisplay || strncmp(*e, "DISPLAY=", 8) != 0) env.emplace_back(*e);
  // The pointers are taken only once env is full: growing the vector would move its strings and
  // leave earlier pointers dangling.
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  args.insert(args.begin(), KORVID_PROGRAM);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The directory change happens in the child alone, so this process keeps its own working
  // directory.
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t pid = 0;
  // posix_spawn returns an error number rather than setting errno. On failure pid_ stays 0, which
  // the other methods take as no child.
  if (posix_spawn(&pid, KORVID_PROGRAM, &actions, nullptr, argv.data(), envp.data()) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
}

// A child already reaped by ended() has left pid_ at 0 and is not signalled again. Otherwise the
// wait blocks until the child has gone, so no zombie is left behind.
Program::~Program() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

int Program::exitStatus(int limitMs) {
  int status = -1;
  // Zero is a valid exit status, so the test is >= 0; at the limit status still holds the -1 of
  // the last poll.
  pumpUntil([&] { return (status = ended()) >= 0; }, limitMs);
  return status;
}

int Program::ended() {
  int status = 0;
  if (pid_ <= 0 || waitpid(pid_, &status, WNOHANG) != pid_) return -1;
  // A child can be reaped only once. Clearing pid_ keeps the destructor from signalling a number
  // the system may have reused, and makes later calls return -1.
  pid_ = 0;
  // An exit code of 3 gives 3, while a child killed by a signal gives 99.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

std::string Program::frameTitle(int limitMs) const {
  const std::string names = "xdotool search --all --onlyvisible --pid " + std::to_string(pid_) +
                            " --name '^Korvid - ' getwindowname %@ 2>/dev/null";
  for (auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
       pid_ > 0 && std::chrono::steady_clock::now() < end;) {
    // A frame shows with an empty title, which the search takes for any name.
    for (const std::string& name : lines(run(names)))
      if (name.rfind("Korvid - ", 0) == 0) return name;
    pumpFor(100);
  }
  return "";
}

// --- The browser in this process ----------------------------------------------------------

void BrowserTest::SetUpTestSuite() {
  dataHome();
  server = new testsupport::TestServer;
}

void BrowserTest::TearDownTestSuite() {
  delete server;
  server = nullptr;
}

void BrowserTest::SetUp() {
  folder = dataHome() + "/" + testing::UnitTest::GetInstance()->current_test_info()->name();
  fs::remove_all(folder);
  fs::create_directories(folder);
  profile = folder + "/korvid.INI";
  // The data home is shared by the whole test program, so this file would carry over from one test
  // to the next.
  fs::remove(dataHome() + "/VISITLST.DAT");
}

void BrowserTest::TearDown() {
  stop();
  fs::remove_all(folder);
}

bool BrowserTest::start(std::vector<std::string> args) {
  // start({"-A", "x"}) becomes: folder/korvid, -I with the profile, -A, x. The closing null
  // pointer in argv is not part of the count passed on.
  args.insert(args.begin(), {folder + "/korvid", "-I" + profile});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  running = BrowserStart(int(args.size()), argv.data(), EngineBinding{nullptr, bindLinkedEngine}) == -1;
  pumpFor(100);
  return running;
}

void BrowserTest::stop() {
  // Safe to call twice: TearDown() calls it even when the test has already stopped the browser.
  if (!running) return;
  running = false;
  BrowserStop();
  // The tests' own loop goes on after the browser's.
  pm::createMsgQueue();
  // This process goes on after its browser: the block it registered in names a window that
  // is gone. Removed, the next start here registers anew, as a start after an ended
  // instance would. Only a /dev/shm of the tests' own is touched.
  if (getenv("KORVID_PRIVATE_SHM")) shm_unlink(pm::shareObjectName(HANDOFF_BLOCK).c_str());
  pumpFor(50);
}

void BrowserTest::writeProfile(const std::function<void()>& change) {
  // A failed assertion leaves only this function, not the calling test; a browser still running
  // then is stopped by TearDown().
  ASSERT_TRUE(start());
  change();
  ASSERT_TRUE(WriteProfile());
  stop();
}

bool BrowserTest::waitForPage(const std::string& url, int limitMs) {
  // All three must hold at once: the address alone could match while its load is still going on.
  const bool shown = pumpUntil([&] { return browserState.pageShown == 1 && url == browserState.currentUrl &&
                                            browserState.loadProgress == -1; }, limitMs);
  // The load's cycle ends with the message it posts itself.
  pumpFor(50);
  return shown;
}

void BrowserTest::command(uint16_t id, bool pointer) {
  pm::sendMsg(browserState.clientWindow, pm::WM_COMMAND, id,
              pm::mpFrom2Short(pointer ? pm::CMDSRC_MENU : pm::CMDSRC_ACCELERATOR, pointer ? 1 : 0));
  pumpFor(30);
}

bool BrowserTest::menuEnabled(uint16_t id) const {
  return pm::menuQueryItemAttr(XuFrameMenu(browserState.clientWindow), id, pm::MIA_DISABLED) == 0;
}

bool BrowserTest::menuChecked(uint16_t id) const {
  return pm::menuQueryItemAttr(XuFrameMenu(browserState.clientWindow), id, pm::MIA_CHECKED) != 0;
}

std::string BrowserTest::title() const { return pm::queryWindowText(browserState.frameWindow); }

pm::SWP BrowserTest::position(pm::HWND hwnd) const {
  // Zeroed first, so a query that fills in nothing yields zeros rather than stray values.
  pm::SWP swp{};
  pm::queryWindowPos(hwnd, &swp);
  return swp;
}

}  // namespace mwtest
