// The web-view tests' browser window and its client procedure.
#include "webview/browser.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "controls/xubuttonbar.h"
#include "controls/xucontrolbar.h"
#include "controls/xucontrolwindow.h"
#include "controls/xuharness.h"
#include "controls/xuhoverbox.h"
#include "controls/xumenu.h"
#include "controls/xustatusbar.h"
#include "followed/followed.h"
#include "mainwindow/pagestatus.h"
#include "platform/ctl_combo.h"
#include "platform/menu.h"
#include "platform/queue.h"
#include "platform/resources.h"
#include "platform/system.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "state/browserstate.h"
#include "support/pump.h"
#include "webview/address.h"
#include "webview/download.h"
#include "webview/navigation.h"
#include "webview/tagcheck.h"

namespace webtest {
namespace {

namespace fs = std::filesystem;

// Builds a small browser window around the web view for each test and stands in for the main
// window's procedure. A test starts a load, the view's messages reach clientProc, and loadDone
// records the result in seen() before posting the message that loadEnded handles. The waiting
// helpers pump the message loop until that record has grown. Windows and options live in the
// global browserState and settings, so SetUp puts both back to a known start and TearDown destroys
// the windows, while the HTTP server is shared by the whole suite.
constexpr const char* kClientClass = "WebviewTestClient";
constexpr uint32_t kMenuModule = 91;
constexpr int32_t kFrameWidth = 900, kFrameHeight = 760;

// Registered under kMenuModule with id 1, the pair that createStdWindow is given for the frame;
// menuEnabled() asks about these ids.
const pm::MenuDef kMenu[] = {
    {pm::MENU_SUBMENU, 1000, "~Document", 0},
    {pm::MENU_ITEM, 1013, "~Reload", 0},   {pm::MENU_ITEM, 1014, "Save ~as", 0},
    {pm::MENU_ITEM, 1015, "Save to disk", 0}, {pm::MENU_ITEM, 1016, "Save as text", 0},
    {pm::MENU_ITEM, 1017, "Mirror", 0},    {pm::MENU_ITEM, 1030, "Copy", 0},
    {pm::MENU_ITEM, 1040, "Print", 0},     {pm::MENU_ITEM, 1050, "Halt", 0},
    {pm::MENU_ITEM, 2010, "~Backward", 0}, {pm::MENU_ITEM, 2011, "~Forward", 0},
    {pm::MENU_ITEM, 2015, "Find", 0},      {pm::MENU_ITEM, 3040, "Load graphics now", 0},
    {pm::MENU_ITEM, 3070, "View source", 0}, {pm::MENU_ITEM, 3080, "View with", 0},
    {pm::MENU_ITEM, 4210, "Autoload graphics", 0}, {pm::MENU_ITEM, 5010, "Add document", 0},
    {pm::MENU_END, 0, nullptr, 0},
};
// The order here is the order on the bar, and the array's size is the item count given to
// XuButtonBarCreate, so a button is added by adding its id.
constexpr int32_t kButtons[] = {100, 101, 103, 104, 105, 107, 108, 114, 119, 122};

// The load cycle of the main window: WXM_LOADDONE, then BRM_LOADENDED.
pm::MRESULT loadDone(pm::HWND client, pm::MPARAM mp1, pm::MPARAM mp2) {
  BrowserState& s = browserState;
  const int32_t result = int32_t(mp2);
  if (s.useAnimation == 1) XuControlWindowStop(&s.animation);
  s.loadProgress = -1;
  // Results 0 and 1 finish the page with PageDone(); -1 skips that and drops the history
  // navigation instead. Any other result leaves the pointers and the download flag alone, yet is
  // recorded and passed on like the rest.
  if (result == 0 || result == 1) {
    SetViewPointers(0);
    s.downloadUnderway = 0;
    PageDone();
  } else if (result == -1) {
    SetViewPointers(0);
    s.downloadUnderway = 0;
    s.historyNavigation = 0;
  }
  s.tagScanRunning = 0;
  seen().loadsDone.push_back(result);
  // Posted, not sent, so the second half of the cycle runs only after this handler has returned to
  // the loop.
  pm::postMsg(client, BRM_LOADENDED, mp1, mp2);
  return 0;
}

pm::MRESULT loadEnded(pm::HWND client, pm::MPARAM mp2) {
  BrowserState& s = browserState;
  InvalidatePageStatus();
  // Wakes a worker that waits for the document, whatever the result of the load was.
  s.documentEvent.post();
  // Only a load with result 0 can lead to a tag scan. When the address is not one to scan, the
  // findings of the page before are cleared so that they do not stay in the status bar.
  if (mp2 == 0 && settings.LookNonConfirm == 1 && s.tagCheckPending == 1) {
    if (IsHtmlAddress(s.currentUrl)) {
      pm::postMsg(client, BRM_STARTTAGSCAN, 0, 0);
    } else {
      s.foundFrameset = s.foundAppletOrObject = s.foundScript = 0;
      InvalidatePageStatus();
    }
  }
  if (mp2 == 1 && s.deferredPending == 1) {
    // Cleared before the message is posted, so that a second load end cannot queue the same
    // deferred address again.
    s.deferredPending = 0;
    pm::postMsg(client, BRM_FOLLOWPENDING, 0, 0);
  }
  // Dropped after every result, so a check asked for with a load that failed does not carry over
  // to the next one.
  s.tagCheckPending = 0;
  return 0;
}

pm::MRESULT engineError(pm::MPARAM mp2) {
  // Starts empty, so an error whose text is not filled in still adds an entry to the list and can
  // be counted.
  char text[512] = "";
  wxViewQueryMessage(browserState.viewWindow, mp2, text, sizeof text);
  seen().errors.push_back(text);
  snprintf(browserState.loadingUrl, sizeof browserState.loadingUrl, "%s", browserState.currentUrl);
  browserState.loadProgress = -1;
  return 0;
}

pm::MRESULT clientProc(pm::HWND hwnd, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  switch (msg) {
    case WXM_LOADDONE: return loadDone(hwnd, mp1, mp2);
    case BRM_LOADENDED: return loadEnded(hwnd, mp2);
    case BRM_FOLLOWPENDING:
      // Copied before LoadAddress runs, so the entry shows the request as it stood when the
      // message arrived; without a request size a blank one is recorded.
      seen().deferredRequests.push_back(browserState.requestSize ? browserState.request : WXLoadRequest{});
      LoadAddress(browserState.deferredUrl, 0, 0);
      return 0;
    case BRM_STARTTAGSCAN:
      // Counted on the window's own thread before the worker starts, so a test can check the
      // number without waiting for the scan.
      seen().tagScansStarted++;
      pm::beginThread(TagScanThread, nullptr, 32768);
      return 0;
    case WXM_POINTERMOVED: OnPointerMoved(mp2); return 0;
    case WXM_CLICKED: OnLinkClicked(reinterpret_cast<const WXClick*>(mp2)); return 0;
    case WXM_FOLLOWPENDING: OnFollowPending(); return 0;
    case WXM_PROGRESS: OnProgress(reinterpret_cast<const WXProgress*>(mp2)); return 0;
    case WXM_ERROR: return engineError(mp2);
    case WXM_DOWNLOADQUERY: return 0;
    case WXM_ANIMCOUNT: OnAnimationCount(int32_t(mp2)); return 0;
    case WXM_ANIMFRAME: OnAnimationFrame(reinterpret_cast<pm::HBITMAP>(mp2)); return 0;
    case XUM_CONTROLBARNOTIFY:
      if (mp1 == 7) UrlBarEntry();
      return 0;
    case XUM_DRAWSTATUSFIELD: PaintPageStatus(); return 0;
    default: return pm::defWindowProc(hwnd, msg, mp1, mp2);
  }
}

// The fields a test may have changed, back to what a new main window starts with.
void resetState() {
  // An empty first character is enough to clear the texts, and -1 stands for "none" in the history
  // positions and the load progress. Hover boxes and automatic graphics start switched on, unlike
  // the other display options here.
  BrowserState& s = browserState;
  s.currentUrl[0] = s.documentTitle[0] = s.loadingUrl[0] = s.deferredUrl[0] = s.typedUrl[0] = 0;
  s.hoverUrl[0] = s.lastClickUrl[0] = s.statusText[0] = 0;
  s.deferredPending = s.typedPending = s.requestSize = 0;
  s.request = WXLoadRequest{};
  s.lastClickLink = WXLinkRef{-1, 0};
  s.lastPointerX = s.lastPointerY = 0;
  s.currentVisit = s.historyPosition = s.historyTop = -1;
  s.pageShown = s.historyNavigation = s.firstLoadSeen = s.downloadUnderway = 0;
  s.downloadStart = s.downloadShownSecond = s.suppressEngineMessage = 0;
  s.loadProgress = -1;
  for (int32_t& t : s.threadProgress) t = 0;
  s.tagCheckPending = s.tagScanRunning = 0;
  s.foundAppletOrObject = s.foundFrameset = s.foundScript = 0;
  s.presentationMode = 0;
  s.showHover = 1;
  s.beepAtLoad = s.useAnimation = s.useWXAnimation = s.markUrlText = 0;
  s.autoloadGraphics = 1;
  // TearDown posts this event to free waiting workers; without the reset, the first wait of the
  // next test would pass at once.
  s.documentEvent.reset();
  FollowedLinksReset();
}

}  // namespace

// One record for the whole program: clientProc fills it and SetUp replaces its contents, so a
// reference kept from an earlier test shows the current one's data.
Seen& seen() {
  static Seen s;
  return s;
}

// The folder is made on the first call and stays the same afterwards. SetUpTestSuite calls this
// before setting up the layer, so KORVID_HOME is already in place by then.
const std::string& dataHome() {
  static const std::string dir = [] {
    char templ[] = "/tmp/korvid-webview.XXXXXX";
    std::string made = mkdtemp(templ) ? templ : "/tmp";
    setenv("KORVID_HOME", made.c_str(), 1);
    return made;
  }();
  return dir;
}

// A file that cannot be opened reads as an empty string, so a test cannot tell it from an empty
// file by this alone.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::string& text) {
  // The stream is a temporary and closes at the end of the statement, so the text can be read as
  // soon as the function returns. An existing file is replaced.
  std::ofstream(path, std::ios::binary) << text;
}

void BrowserTest::SetUpTestSuite() {
  dataHome();
  xutest::setUpLayer();
  pm::registerClass(kClientClass, clientProc, pm::CS_SIZEREDRAW, 4);
  pm::registerMenu(kMenuModule, 1, kMenu, int(std::size(kMenu)));
  // One server for the suite: answers and hit counts carry over from test to test, so a test that
  // counts requests needs a path of its own or a difference.
  server = new testsupport::TestServer;
}

void BrowserTest::TearDownTestSuite() {
  delete server;
  server = nullptr;
  fs::remove_all(dataHome());
}

void BrowserTest::SetUp() {
  BrowserState& s = browserState;
  seen() = Seen{};
  folder = dataHome() + "/" + testing::UnitTest::GetInstance()->current_test_info()->name();
  // Removes what an interrupted run may have left; create_directories then makes missing parents
  // as well as the cache folder.
  fs::remove_all(folder);
  fs::create_directories(folder + "/cache");
  settings = Settings{};
  settings.WXInitData = WXInitData{8, 2, 0};
  settings.FocusWindow = 2;
  snprintf(settings.WXCacheOpts.directory, sizeof settings.WXCacheOpts.directory, "%s/cache", folder.c_str());
  resetState();

  uint32_t flags = pm::FCF_TITLEBAR | pm::FCF_SIZEBORDER | pm::FCF_MENU;
  s.frameWindow = pm::createStdWindow(pm::HWND_DESKTOP, 0, &flags, kClientClass, "", 0, kMenuModule, 1, &s.clientWindow);
  pm::setWindowPos(s.frameWindow, pm::HWND_TOP, 40, 40, kFrameWidth, kFrameHeight,
                   pm::SWP_MOVE | pm::SWP_SIZE | pm::SWP_SHOW | pm::SWP_ACTIVATE);
  pm::RECTL client;
  // Measured after the frame has its final size, because the bars and the page are laid out from
  // this height.
  pm::queryWindowRect(s.clientWindow, &client);

  XuStatusBarCreate(s.clientWindow, &s.statusBar, 1, 1, 2);
  XuStatusBarSetFont(&s.statusBar, "8.Helv");
  XuStatusBarSetSplit(&s.statusBar, 7);
  const int32_t statusHeight = XuStatusBarPosition(&s.statusBar, 0);

  XuButtonBarCreate(s.clientWindow, &s.buttonBar, 1, uint16_t(std::size(kButtons)), 0, 0);
  for (size_t i = 0; i < std::size(kButtons); ++i)
    XuButtonBarSetItem(&s.buttonBar, int32_t(i), kButtons[i], XU_ITEM_BUTTON, 0, kButtons[i], 0,
                       XU_BUTTON_NORMAL, "", "");
  XuButtonBarCreateButtons(&s.buttonBar, 0);
  const int32_t buttonsHeight = XuButtonBarPosition(&s.buttonBar, 0);

  s.urlBarWindow = XuControlBarCreate(s.clientWindow, &s.urlBar, pm::WC_COMBOBOX, pm::CBS_DROPDOWN, 1106);
  pm::setPresParamFont(s.urlBarWindow, "8.Helv");
  XuControlBarSetMetrics(&s.urlBar, 0, 0, 5);
  // Positions count from the bottom edge, so the URL bar hangs below the buttons at the top, while
  // the status bar sits at 0.
  const int32_t urlHeight = XuControlBarPosition(&s.urlBar, client.yTop - buttonsHeight, 0);
  s.urlCombo = s.urlBar.control;
  pm::sendMsg(s.urlCombo, pm::EM_SETTEXTLIMIT, 1024, 0);

  WXInitData init = settings.WXInitData;
  // The page takes what the three bars leave. With a client height of 700 and bars of 20, 30 and
  // 25, it is 625 high and reaches from 20 to 645.
  pageHeight = client.yTop - statusHeight - buttonsHeight - urlHeight;
  s.viewWindow = pm::createWindow(s.clientWindow, WXVIEW_CLASS, "", pm::WS_VISIBLE, 0, statusHeight, client.xRight,
                                  pageHeight, s.clientWindow, pm::HWND_TOP, 0, &init);
  // A failed assertion leaves SetUp at once, and the test body is then skipped, but TearDown still
  // runs.
  ASSERT_NE(s.viewWindow, 0u);
  WXCacheOpts cache{};
  // The options are read first and only the directory is changed, so the view's other cache
  // settings stay as they were.
  ASSERT_EQ(wxViewQueryCacheOpts(s.viewWindow, &cache, sizeof cache), 0);
  snprintf(cache.directory, sizeof cache.directory, "%s", settings.WXCacheOpts.directory);
  ASSERT_EQ(wxViewSetCacheOpts(s.viewWindow, &cache, sizeof cache), 0);
  // The view's child window shows the page; the hover box is attached to it, and pointerOverPage()
  // aims at it.
  s.pageWindow = pm::queryWindow(s.viewWindow, pm::QW_TOP);
  s.docPosEntry = reinterpret_cast<void*>(&wxViewQueryDocPos);
  s.docPosAvailable = 1;

  XuHoverBoxCreate(s.pageWindow, &s.hoverBox);
  XuHoverBoxSetFont(&s.hoverBox, "8.Helv");
  XuHoverBoxSetPlacement(&s.hoverBox, 1);

  s.animationWindow = XuControlWindowCreate(s.clientWindow, &s.animation, XU_CONTROL_CYCLER, 0, 1107, 0, 0, 8);
  XuControlWindowSetPeriod(&s.animation, 100);
  XuControlWindowSetTimerId(&s.animation, 124);
  LoadDefaultAnimation();
  // Lets the messages queued while the windows were created run before the test begins.
  testsupport::pumpFor(50);
}

void BrowserTest::TearDown() {
  BrowserState& s = browserState;
  // A worker of the test may still wait for the engine; it goes on and ends.
  s.documentEvent.post();
  testsupport::pumpFor(20);
  // The controls are destroyed while their parent windows still exist, the frame last. The blank
  // structs and zero handles below keep the next SetUp from finding stale ones.
  XuHoverBoxDestroy(&s.hoverBox);
  XuControlWindowDestroy(&s.animation);
  XuControlBarDestroy(&s.urlBar);
  XuButtonBarDestroy(&s.buttonBar);
  XuStatusBarDestroy(&s.statusBar);
  pm::destroyWindow(s.frameWindow);
  s.hoverBox = XuHoverBox{};
  s.animation = XuControlWindow{};
  s.buttonBar = XuButtonBar{};
  s.statusBar = XuStatusBar{};
  s.urlBar = XuControlBar{};
  s.frameWindow = s.clientWindow = s.viewWindow = s.pageWindow = s.urlCombo = s.urlBarWindow = 0;
  s.animationWindow = 0;
  testsupport::pumpFor(20);
  // Left until the windows are gone, since the view's cache directory lies inside this folder.
  fs::remove_all(folder);
}

// n counts from 1 over the whole test, so it must not be 0. A timeout gives 99, which is none of
// the results loadDone treats specially.
int BrowserTest::waitLoads(size_t n, int limitMs) {
  if (!testsupport::pumpUntil([&] { return seen().loadsDone.size() >= n; }, limitMs)) return 99;
  // BRM_LOADENDED follows.
  testsupport::pumpFor(30);
  return seen().loadsDone[n - 1];
}

int BrowserTest::load(const std::string& url) {
  // Taken before the load starts, so only a later result counts: after two finished loads it waits
  // for the third and returns loadsDone[2].
  const size_t before = seen().loadsDone.size();
  LoadAddress(url.c_str(), 0, 0);
  return waitLoads(before + 1);
}

void BrowserTest::pointerOverPage(int32_t x, int32_t y) { xutest::pointerOver(browserState.pageWindow, x, y); }

void BrowserTest::clickPage(int32_t x, int32_t y) {
  // The button calls take no position, so the pointer has to be in place before the press.
  pointerOverPage(x, y);
  xutest::button1(true);
  xutest::button1(false);
}

std::string BrowserTest::title() const { return pm::queryWindowText(browserState.frameWindow); }

bool BrowserTest::menuEnabled(uint16_t id) const {
  return pm::menuQueryItemAttr(XuFrameMenu(browserState.clientWindow), id, pm::MIA_DISABLED) == 0;
}

bool BrowserTest::buttonEnabled(int32_t id) const { return XuButtonBarIsEnabled(&browserState.buttonBar, id) != 0; }

int32_t BrowserTest::scrollY() const {
  WXLoadRequest r{};
  // -1 tells a failed query from a page that stands at its top, where the value is 0.
  return wxViewQueryDocPos(browserState.viewWindow, &r) == 0 ? r.scrollY : -1;
}

std::string BrowserTest::fileUrl(const std::string& name) const { return "file://" + folder + "/" + name; }

}  // namespace webtest
