// Shared pieces of the settings tests: a folder per test under a private KORVID_HOME, a
// client window that records the commands it receives and flips the working copies as the
// main window does, and small readers and writers of profile values.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "platform/queue.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "state/browserstate.h"

namespace settingstest {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// KORVID_HOME is set before anything asks for the data home, which is chosen once.
inline const std::string& dataHome() {
  static const std::string dir = [] {
    char templ[] = "/tmp/korvid-settings.XXXXXX";
    std::string made = mkdtemp(templ) ? templ : "/tmp";
    setenv("KORVID_HOME", made.c_str(), 1);
    return made + "/";
  }();
  return dir;
}

struct Received {
  uint16_t command;
  pm::MPARAM mp2;
  int32_t copyBefore;   // the toggle's working copy when the command came; -1 for others
};
inline std::vector<Received> received;

struct Flip {
  uint16_t command;
  int32_t BrowserState::*copy;
};
inline const Flip kFlips[] = {
    {4210, &BrowserState::autoloadGraphics}, {4220, &BrowserState::beepAtLoad},
    {4225, &BrowserState::markUrlText},      {4230, &BrowserState::showHover},
    {4240, &BrowserState::showButtonBar},    {4250, &BrowserState::showStatusBar},
    {4260, &BrowserState::showUrlBar},       {4270, &BrowserState::showAnimWindow},
    {4280, &BrowserState::useAnimation},     {4290, &BrowserState::useWXAnimation},
    {5020, &BrowserState::quickListShown},
};

inline pm::MRESULT recorderProc(pm::HWND hwnd, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  if (msg != pm::WM_COMMAND) return pm::defWindowProc(hwnd, msg, mp1, mp2);
  uint16_t cmd = pm::short1FromMp(mp1);
  int32_t before = -1;
  for (const Flip& f : kFlips)
    if (f.command == cmd) {
      before = browserState.*f.copy;
      browserState.*f.copy = !before;
    }
  if (cmd >= 4090 && cmd <= 4092) browserState.quickListPosition = cmd - 4090;
  received.push_back({cmd, mp2, before});
  return 0;
}

inline void writeInt(pm::HINI h, const char* key, int32_t value) {
  ASSERT_TRUE(pm::profileWriteData(h, SETTINGS_APP, key, &value, sizeof value));
}
inline void writeText(pm::HINI h, const char* key, const std::string& text) {
  ASSERT_TRUE(pm::profileWriteData(h, SETTINGS_APP, key, text.c_str(), uint32_t(text.size() + 1)));
}

// A value as the file holds it; nullopt when the key is missing.
inline std::optional<Bytes> stored(const std::string& path, const char* key) {
  pm::HINI h = pm::profileOpen(path.c_str());
  uint32_t size = 0;
  std::optional<Bytes> value;
  if (h && pm::profileQuerySize(h, SETTINGS_APP, key, &size)) {
    Bytes bytes(size);
    if (pm::profileQueryData(h, SETTINGS_APP, key, bytes.data(), &size)) value = bytes;
  }
  pm::profileClose(h);
  return value;
}
inline int32_t storedInt(const std::string& path, const char* key) {
  auto v = stored(path, key);
  int32_t value = INT32_MIN;
  if (v && v->size() == 4) memcpy(&value, v->data(), 4);
  return value;
}
inline std::string storedText(const std::string& path, const char* key) {
  auto v = stored(path, key);
  return v ? std::string(reinterpret_cast<const char*>(v->data()), strnlen(reinterpret_cast<const char*>(v->data()), v->size()))
           : std::string("<missing>");
}
inline std::vector<std::string> storedKeys(const std::string& path) {
  std::vector<std::string> names;
  auto list = stored(path, nullptr);
  if (!list) return names;
  for (const char* p = reinterpret_cast<const char*>(list->data()); *p; p += strlen(p) + 1)
    names.push_back(p);
  return names;
}

class SettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    dir = dataHome() + testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
    path = dir + "/KORVID.INI";
    settings = Settings{};
    resetState();
    snprintf(browserState.profileFile, sizeof browserState.profileFile, "%s", path.c_str());
    pm::registerClass("SettingsRecorder", recorderProc, 0, 0);
    received.clear();
  }
  void TearDown() override {
    for (pm::HWND w : {browserState.viewWindow, browserState.frameWindow, browserState.quickListFrame})
      if (w) pm::destroyWindow(w);
    resetState();
    fs::remove_all(dir);
  }
  static void resetState() {
    BrowserState& s = browserState;
    s.frameWindow = s.clientWindow = s.viewWindow = s.pageWindow = 0;
    s.quickListFrame = s.quickListClient = s.quickListWindow = s.quickListListWindow = 0;
    s.buttonBar = XuButtonBar{};
    s.startWindowMode = '0';
    s.startPresentation = 0;
    s.engineLibrarySize = -1;
    for (const Flip& f : kFlips) s.*f.copy = 0;
    s.quickListPosition = s.fontItem = s.fontSizeItem = 0;
    s.buttonBarOrder[0] = s.openDirectory[0] = s.saveDirectory[0] = 0;
  }
  // The main frame with a recording client, the hidden floating frame and its list
  // window, and the engine's view when asked for. A menu module other than 0 gives the
  // main frame the menu bar of that module's menu resource 1.
  void makeWindows(bool withView, uint32_t menuModule = 0) {
    uint32_t flags = pm::FCF_TITLEBAR | pm::FCF_SIZEBORDER | pm::FCF_MINMAX | pm::FCF_SHELLPOSITION;
    if (menuModule) flags |= pm::FCF_MENU;
    browserState.frameWindow = pm::createStdWindow(pm::HWND_DESKTOP, pm::WS_VISIBLE, &flags,
                                                   "SettingsRecorder", "", 0, menuModule,
                                                   menuModule ? 1 : 0, &browserState.clientWindow);
    flags = pm::FCF_TITLEBAR | pm::FCF_SIZEBORDER | pm::FCF_SHELLPOSITION;
    browserState.quickListFrame = pm::createStdWindow(pm::HWND_DESKTOP, 0, &flags,
                                                      "SettingsRecorder", "", 0, 0, 0,
                                                      &browserState.quickListClient);
    browserState.quickListListWindow =
        pm::createWindow(browserState.quickListClient, "SettingsRecorder", "", pm::WS_VISIBLE,
                         0, 0, 10, 10, browserState.quickListClient, pm::HWND_TOP, 1105);
    if (withView) {
      WXInitData init{8, 1, 0};
      browserState.viewWindow = pm::createWindow(browserState.clientWindow, WXVIEW_CLASS, "", 0,
                                                 0, 0, 0, 0, browserState.clientWindow,
                                                 pm::HWND_TOP, 0, &init);
    }
  }
  // A stored profile of the present layout with the keys given by the caller.
  pm::HINI startProfile(int32_t version) {
    pm::HINI h = pm::profileOpen(path.c_str());
    EXPECT_NE(h, 0u);
    pm::profileBeginUpdate(h);
    writeInt(h, "INIVersion", version);
    return h;
  }
  void finishProfile(pm::HINI h) {
    EXPECT_TRUE(pm::profileEndUpdate(h));
    pm::profileClose(h);
  }
  std::string dir, path;
};

}  // namespace settingstest
