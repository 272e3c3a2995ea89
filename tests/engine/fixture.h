// The engine tests' fixture: a visible owner window with a view inside that records
// every notification, a private cache folder, the HTTP server and input helpers.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/filetext.h"
#include "support/server.h"
#include "engine/view.h"
#include "engine/wxview.h"

namespace testsupport {

struct Note {
  uint32_t msg;
  intptr_t value;
  WXClick click{};
  WXProgress progress[WXPROGRESS_RECORDS]{};
  std::string text;   // of WXM_ERROR and WXM_DOWNLOADQUERY
  int32_t cx = 0, cy = 0;   // of a WXM_ANIMFRAME bitmap
};

class EngineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Loads and waits for WXM_LOADDONE; its value, or 99 when none came. waitDone looks at
  // every notification since the notes were last cleared.
  int load(const std::string& url, int32_t reload = 0, const WXLoadRequest* req = nullptr);
  int waitDone(int limitMs = 10000);
  int count(uint32_t msg) const;
  const Note* last(uint32_t msg) const;
  std::string fileUrl(const std::string& name) const;
  std::string script(const char* body);   // JSON of a script run in the page
  // A button 1 click (or another button) at GDK coordinates of the page.
  void click(double x, double y, int button = 1);
  std::string folder;                    // a fresh folder of this test

  static inline TestServer* server = nullptr;
  pm::HWND owner = 0, view = 0;
};

// What the owner received, and its answer to WXM_DOWNLOADQUERY.
extern std::vector<Note> notes;
extern intptr_t downloadAnswer;

// A port of 127.0.0.1 on which nothing listens.
int closedPort();

}  // namespace testsupport
