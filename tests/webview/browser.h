// The web-view tests' browser window: a real frame with a menu of the document commands,
// the status bar, the URL bar, a button bar, the engine's view with its hover box and the
// animation window, all in the browser state; and a client procedure that hands the
// engine's notifications to navigation the way the main window does. Pages come from the
// local server and from files.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/wxview.h"
#include "platform/pmtypes.h"
#include "support/server.h"

namespace webtest {

// The main window's private messages that the load cycle posts.
constexpr uint32_t BRM_LOADENDED = 4097, BRM_FOLLOWPENDING = 4098, BRM_STARTTAGSCAN = 4099;

// What the client saw of the engine, in order.
struct Seen {
  std::vector<int32_t> loadsDone;     // WXM_LOADDONE results
  std::vector<std::string> errors;    // WXM_ERROR texts
  int tagScansStarted = 0;
  // The load request in force when each deferred address was loaded.
  std::vector<WXLoadRequest> deferredRequests;
};
Seen& seen();

// A private folder for the data home, made before anything asks for it.
const std::string& dataHome();

class BrowserTest : public testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Asks navigation for the address and waits for the page-done update; the result of the
  // WXM_LOADDONE, or 99 when none came.
  int load(const std::string& url);
  // Waits until n more loads have ended than when the notes were last cleared.
  int waitLoads(size_t n, int limitMs = 10000);
  // A button-1 click of the real pointer at a point of the document area (origin at its
  // bottom left); the pointer stays there.
  void clickPage(int32_t x, int32_t y);
  void pointerOverPage(int32_t x, int32_t y);
  std::string title() const;
  bool menuEnabled(uint16_t id) const;
  bool buttonEnabled(int32_t id) const;
  int32_t scrollY() const;
  std::string fileUrl(const std::string& name) const;

  static inline testsupport::TestServer* server = nullptr;
  std::string folder;   // a fresh folder of the test
  int32_t pageHeight = 0;
};

// The page's top-left corner at (0, 0) holds a box of 200 x 80 pixels: its centre in the
// document area's coordinates.
constexpr int32_t kBoxX = 100, kBoxFromTop = 40;

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);

}  // namespace webtest
