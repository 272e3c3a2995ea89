// The settings at work on windows: the replay of the toggles as commands to the client,
// the placements of the frames, and the korvid program itself started with a home of its own.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "controls/xupath.h"
#include "controls/xuwindow.h"
#include "settings_fixture.h"

extern char** environ;

namespace settingstest {
namespace {

pm::SWP rect(int32_t x, int32_t y, int32_t cx, int32_t cy) {
  pm::SWP swp{};
  swp.x = x;
  swp.y = y;
  swp.cx = cx;
  swp.cy = cy;
  return swp;
}

void writePosition(pm::HINI h, const char* key, const pm::SWP& swp) {
  ASSERT_TRUE(pm::profileWriteData(h, SETTINGS_APP, key, &swp, sizeof swp));
}

// A stored profile whose toggles are all off but hover boxes and the URL bar.
void writeToggles(pm::HINI h) {
  WXDisplayOpts display{};
  display.size = 2;
  display.loadImages = 1;
  ASSERT_TRUE(pm::profileWriteData(h, SETTINGS_APP, "WXDisplayOpts", &display, sizeof display));
  writeInt(h, "FontNameId", 1);
  writeInt(h, "QuickListPosition", 2);
  for (const char* key : {"BeepAtLoad", "ShowButtonBar", "ShowStatusBar", "ShowAnimWindow",
                          "MarkURLText", "UseAnimation", "UseWXAnimation", "ShowQuickList"})
    writeInt(h, key, 0);
  writeInt(h, "ShowHover", 1);
  writeInt(h, "ShowUrlBar", 1);
  writeText(h, "QLFontSize", "10.Courier");
  writeInt(h, "QLForeColor", 2);
  writeInt(h, "QLBackColor", 7);
}

TEST_F(SettingsTest, ReplaySendsTheToggleCommandsInOrderToTheClient) {
  makeWindows(false);
  pm::HINI h = startProfile(108);
  writeToggles(h);
  writeInt(h, "StartPresMode", 1);
  finishProfile(h);
  LoadSettings();

  // Command, and the working copy it found: the opposite of the stored value.
  const std::vector<std::pair<uint16_t, int32_t>> expected = {
      {3060, -1}, {4132, -1}, {4181, -1}, {4210, 0}, {4220, 1}, {4230, 0}, {4240, 1},
      {4250, 1},  {4260, 0},  {4270, 1},  {4225, 1}, {4280, 1}, {4290, 1}, {4092, -1},
      {5020, 1},
  };
  ASSERT_EQ(received.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(received[i].command, expected[i].first);
    EXPECT_EQ(received[i].copyBefore, expected[i].second);
    EXPECT_EQ(received[i].mp2, pm::MPARAM(0));
  }
  EXPECT_EQ(browserState.fontSizeItem, 4132);
  EXPECT_EQ(browserState.fontItem, 4181);
  EXPECT_EQ(browserState.showHover, 1);
  EXPECT_EQ(browserState.beepAtLoad, 0);

  // The QuickList window's look.
  EXPECT_EQ(pm::queryPresParamFont(browserState.quickListListWindow), "10.Courier");
  int32_t color = 0;
  ASSERT_TRUE(pm::queryPresParam(browserState.quickListListWindow, pm::PP_FOREGROUNDCOLORINDEX, &color));
  EXPECT_EQ(color, 2);
  ASSERT_TRUE(pm::queryPresParam(browserState.quickListListWindow, pm::PP_BACKGROUNDCOLORINDEX, &color));
  EXPECT_EQ(color, 7);

  // Save settings takes the states in force back, the QuickList's look included.
  browserState.showHover = 0;
  browserState.fontItem = 4182;
  browserState.fontSizeItem = 4130;
  pm::setPresParam(browserState.quickListListWindow, pm::PP_BACKGROUNDCOLORINDEX, 9);
  ASSERT_TRUE(SaveSettings());
  EXPECT_EQ(storedInt(path, "ShowHover"), 0);
  EXPECT_EQ(storedInt(path, "FontNameId"), 2);
  EXPECT_EQ(storedInt(path, "QuickListPosition"), 2);
  EXPECT_EQ(storedInt(path, "QLBackColor"), 9);
  auto display = stored(path, "WXDisplayOpts");
  ASSERT_TRUE(display);
  EXPECT_STREQ(reinterpret_cast<const char*>(display->data()), "Courier");
  EXPECT_EQ(display->at(32), 0);
}

TEST_F(SettingsTest, FramesArePlacedAtTheStoredRectangles) {
  struct Case {
    char mode;
    uint32_t frameState, floatingState;
  };
  const Case cases[] = {{'0', 0, 0}, {'1', pm::SWP_MINIMIZE, pm::SWP_MINIMIZE},
                        {'2', pm::SWP_MAXIMIZE, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    fs::remove(path);
    makeWindows(false);
    pm::HINI h = startProfile(108);
    writePosition(h, "WindowPosition", rect(100, 200, 500, 400));
    writePosition(h, "FreeFloatPosition", rect(30, 40, 250, 350));
    finishProfile(h);
    browserState.startWindowMode = c.mode;
    LoadSettings();
    pm::SWP frame{}, floating{};
    pm::queryWindowPos(browserState.frameWindow, &frame);
    pm::queryWindowPos(browserState.quickListFrame, &floating);
    EXPECT_EQ(frame.fl & (pm::SWP_MINIMIZE | pm::SWP_MAXIMIZE), c.frameState);
    EXPECT_EQ(floating.fl & (pm::SWP_MINIMIZE | pm::SWP_MAXIMIZE), c.floatingState);
    EXPECT_EQ(floating.x, 30);
    EXPECT_EQ(floating.cy, 350);
    if (c.mode == '0') {
      EXPECT_EQ(frame.x, 100);
      EXPECT_EQ(frame.y, 200);
      EXPECT_EQ(frame.cx, 500);
      EXPECT_EQ(frame.cy, 400);
    }
    pm::destroyWindow(browserState.frameWindow);
    pm::destroyWindow(browserState.quickListFrame);
    browserState.frameWindow = browserState.quickListFrame = 0;
  }
}

TEST_F(SettingsTest, EmptyRectanglesTakeTheFramesPlaceAndTheDefaultFloatingRectangle) {
  makeWindows(false);
  pm::SWP before{};
  pm::queryWindowPos(browserState.frameWindow, &before);
  pm::HINI h = startProfile(108);
  writePosition(h, "WindowPosition", rect(10, 10, 0, 300));
  finishProfile(h);
  LoadSettings();
  EXPECT_EQ(settings.WindowPosition.x, before.x);
  EXPECT_EQ(settings.WindowPosition.cx, before.cx);
  EXPECT_EQ(settings.WindowPosition.cy, before.cy);

  // 30 characters of the client's font wide, centred; from a sixth of the screen's height
  // up to five sixths.
  int32_t w = 0;
  ASSERT_EQ(XuQueryFontMetrics(browserState.clientWindow, &w, nullptr), 1);
  ASSERT_GT(w, 0);
  int32_t s = pm::desktopHeight() / 6;
  pm::SWP floating{};
  pm::queryWindowPos(browserState.quickListFrame, &floating);
  EXPECT_EQ(floating.cx, 30 * w);
  EXPECT_EQ(floating.cy, 4 * s);
  EXPECT_EQ(floating.x, (pm::desktopWidth() - 30 * w) / 2);
  EXPECT_EQ(floating.y, s);
}

TEST_F(SettingsTest, ApplyHandsTheStoredOptionsOnAndWritesThemWithoutTheWorkingCopies) {
  makeWindows(true);
  LoadSettings();
  received.clear();
  browserState.showHover = 0;   // changed by menu since the last save
  settings.WXDisplayOpts.underline = 1;
  settings.WXCacheOpts.pages = 42;
  snprintf(settings.SaveTo, sizeof settings.SaveTo, "/saved/");
  ASSERT_TRUE(ApplySettings());

  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].command, 4210);
  EXPECT_EQ(browserState.autoloadGraphics, settings.WXDisplayOpts.loadImages);
  EXPECT_STREQ(browserState.saveDirectory, "/saved/");
  WXDisplayOpts display{};
  ASSERT_EQ(wxViewQueryDisplayOpts(browserState.viewWindow, &display, sizeof display), 0);
  EXPECT_EQ(display.underline, 1);
  WXCacheOpts cache{};
  ASSERT_EQ(wxViewQueryCacheOpts(browserState.viewWindow, &cache, sizeof cache), 0);
  EXPECT_EQ(cache.pages, 42);
  EXPECT_EQ(storedInt(path, "ShowHover"), 1);
  EXPECT_EQ(storedText(path, "SaveTo"), "/saved/");
}

TEST(EngineLibrary, IsFoundUnderTheNameStartUpAsksFor) {
  char path[260];
  int32_t size = XuQueryModuleFile("WEBEXWIN.DLL", path, sizeof path);
  EXPECT_GT(size, 0);
  EXPECT_EQ(fs::file_size(path), uintmax_t(size));
}

// --- The program --------------------------------------------------------------------

std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[256];
  while (fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

class Program {
 public:
  // errors, when given, names the file that takes the program's standard error.
  Program(const std::string& home, std::vector<std::string> args, const std::string& errors = "") {
    std::string env = "KORVID_HOME=" + home;
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
      if (strncmp(*e, "KORVID_HOME=", 12) != 0) envp.push_back(*e);
    envp.push_back(env.data());
    envp.push_back(nullptr);
    args.insert(args.begin(), KORVID_PROGRAM);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!errors.empty())
      posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, KORVID_PROGRAM, &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Program() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  bool started() const { return pid_ > 0; }
  // Its exit status once it has ended within the limit, else -1.
  int exitStatus(int limitMs) {
    for (int waited = 0; pid_ > 0 && waited < limitMs; waited += 20) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }
  // Answers its message box of that title with Enter and waits until the box has gone;
  // false when none shows. The key's release may reach a box already destroyed, which
  // xdotool reports as an error of its own.
  bool answerBox(const std::string& title) const {
    const std::string box = "xdotool search --all --onlyvisible --pid " + std::to_string(pid_) +
                            " --name '" + title + "'";
    const std::string shown = "timeout 20 xdotool search --sync --all --onlyvisible --pid " +
                              std::to_string(pid_) + " --name '" + title + "' >/dev/null";
    if (std::system(shown.c_str()) != 0) return false;
    run("timeout 10 " + box + " windowfocus --sync key Return 2>/dev/null");
    for (int i = 0; i < 100; ++i) {
      if (std::system((box + " >/dev/null").c_str()) != 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Types keys into its main frame.
  void type(const std::string& keys) const { run(onFrame("windowfocus --sync key " + keys)); }
  // "x y width height" of its visible main frame, in X coordinates.
  std::string frameGeometry() const {
    return run(onFrame("getwindowgeometry --shell") +
               " | grep -E '^(X|Y|WIDTH|HEIGHT)=' | cut -d= -f2 | tr '\\n' ' '");
  }

 private:
  // An xdotool command on its main frame, once the frame is shown.
  std::string onFrame(const std::string& command) const {
    return "timeout 20 xdotool search --sync --all --onlyvisible --pid " + std::to_string(pid_) +
           " --name 'Korvid - No URL loaded' " + command;
  }
  pid_t pid_ = 0;
};

// Waits for the profile of a first start: its last key written, on disk as a whole.
bool waitForProfile(const std::string& path) {
  for (int i = 0; i < 400; ++i) {
    if (storedInt(path, "MarkURLText") == 1) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST_F(SettingsTest, ProgramWritesItsProfileAtFirstStartAndPlacesItsFrameFromIt) {
  const std::string profile = dir + "/korvid.INI";
  {
    Program korvid(dir, {"-W2", "-F"});   // both ignored at a first start
    ASSERT_TRUE(korvid.started());
    ASSERT_TRUE(waitForProfile(profile));
    EXPECT_EQ(storedKeys(profile).size(), 83u);   // 13 viewer rows among them
    EXPECT_EQ(storedInt(profile, "INIVersion"), 108);
    EXPECT_EQ(storedInt(profile, "StartPresMode"), 0);
    EXPECT_EQ(storedInt(profile, "ShowHover"), 1);
    EXPECT_EQ(storedInt(profile, "MaxViewers"), 13);
    auto position = stored(profile, "WindowPosition");
    ASSERT_TRUE(position && position->size() == 36);
    pm::SWP swp;
    memcpy(&swp, position->data(), 36);
    EXPECT_GT(swp.cx, 0);
    EXPECT_EQ(swp.fl & pm::SWP_MAXIMIZE, 0u);
  }

  pm::HINI h = pm::profileOpen(profile.c_str());
  writePosition(h, "WindowPosition", rect(123, 200, 640, 480));
  writeInt(h, "INIVersion", 104);
  pm::profileClose(h);
  {
    // -I names another profile; the one of the data home stays as it is.
    const std::string other = dir + "/other.ini";
    Program korvid(dir, {"-I" + other});
    ASSERT_TRUE(korvid.started());
    ASSERT_TRUE(waitForProfile(other));
    EXPECT_EQ(storedInt(profile, "INIVersion"), 104);
  }
  Program korvid(dir, {});
  ASSERT_TRUE(korvid.started());
  // In X's pixels, which on a scaled display are scale of them to one of the desktop's.
  const int32_t s = pm::desktopScale();
  const std::string expected = std::to_string(123 * s) + " " +
                               std::to_string((pm::desktopHeight() - 200 - 480) * s) + " " +
                               std::to_string(640 * s) + " " + std::to_string(480 * s) + " ";
  // The frame may show before the settings have placed it: wait for the final place.
  std::string geometry;
  for (int i = 0; i < 100 && geometry != expected; ++i) {
    if (i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    geometry = korvid.frameGeometry();
    if (geometry.empty()) break;   // no frame within the search's limit
  }
  EXPECT_EQ(geometry, expected);
  EXPECT_EQ(storedInt(profile, "INIVersion"), 108);   // migrated before the placement
  EXPECT_EQ(storedInt(profile, "ShowHover"), 0);
}

// F3 ends the program with status 0 after the exit save, which writes the latest files
// back (here into a profile that lost them while the program ran).
TEST_F(SettingsTest, ProgramEndsOnF3AfterItsExitSave) {
  const std::string profile = dir + "/korvid.INI";
  {
    Program korvid(dir, {});
    ASSERT_TRUE(waitForProfile(profile));
  }
  pm::HINI h = pm::profileOpen(profile.c_str());
  writeText(h, "LatestFile1", "/tmp/recent.html");
  pm::profileClose(h);
  Program korvid(dir, {});
  ASSERT_TRUE(korvid.started());
  EXPECT_FALSE(korvid.frameGeometry().empty());
  h = pm::profileOpen(profile.c_str());
  ASSERT_TRUE(pm::profileWriteData(h, SETTINGS_APP, "LatestFile1", nullptr, 0));   // deleted
  pm::profileClose(h);
  EXPECT_FALSE(stored(profile, "LatestFile1"));
  korvid.type("F3");
  EXPECT_EQ(korvid.exitStatus(10000), 0);
  EXPECT_EQ(storedText(profile, "LatestFile1"), "/tmp/recent.html");
}

// A read-only profile and a named pipe in the profile's place: the program says so once, in
// a box at start, runs, and ends without touching the file or complaining again at exit.
TEST_F(SettingsTest, ProgramReportsAProfileItCannotUseOnceAtStart) {
  const std::string profile = dir + "/korvid.INI", errors = dir + "/errors";
  {
    Program korvid(dir, {});
    ASSERT_TRUE(waitForProfile(profile));
  }
  const struct {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"read-only", [&] { chmod(profile.c_str(), 0400); }},
      {"named pipe", [&] { fs::remove(profile); ASSERT_EQ(mkfifo(profile.c_str(), 0600), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    struct stat before;
    ASSERT_EQ(stat(profile.c_str(), &before), 0);
    Program korvid(dir, {}, errors);
    ASSERT_TRUE(korvid.started());
    EXPECT_TRUE(korvid.answerBox("Korvid - Profile"));
    // Under Xvfb the first key after the box has gone is now and then lost when programs
    // ran before on the display; F3 again is harmless.
    int status = -1;
    for (int i = 0; i < 3 && status != 0; ++i) {
      korvid.type("F3");
      status = korvid.exitStatus(3000);
    }
    EXPECT_EQ(status, 0);
    struct stat after;
    ASSERT_EQ(stat(profile.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtime, before.st_mtime);
    std::ifstream in(errors);
    const std::string said((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(said.find("could not be saved"), std::string::npos) << said;
  }
}

// A profile name longer than its field is refused: cut, it would name another file.
TEST_F(SettingsTest, ProgramRefusesAProfileNameTooLongToKeep) {
  const std::string name = dir + "/" + std::string(300, 'p') + ".ini";
  const std::string out = run("KORVID_HOME='" + dir + "' '" KORVID_PROGRAM "' '-I" + name +
                              "' 2>&1; echo \"status $?\"");
  EXPECT_NE(out.find("korvid: the profile name is longer than 259 characters"), std::string::npos) << out;
  EXPECT_NE(out.find("status 2"), std::string::npos) << out;
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(SettingsTest, ProgramWithoutAWorkingEngineLibraryRefusesToStart) {
  // The program alone in a folder, beside it no library or a file that is none.
  const std::string program = dir + "/korvid", library = dir + "/libwebexwin.so";
  fs::copy_file(KORVID_PROGRAM, program);
  const struct {
    bool file;
    std::string said;
  } cases[] = {
      {false, "korvid: the engine library " + library + " is missing"},
      {true, "korvid: cannot load the engine library " + library + ": "},
  };
  for (const auto& c : cases) {
    if (c.file) std::ofstream(library) << "not a library";
    const std::string out =
        run("KORVID_HOME='" + dir + "' '" + program + "' 2>&1; echo \"status $?\"");
    EXPECT_NE(out.find(c.said), std::string::npos) << out;
    EXPECT_NE(out.find("status 127"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(dir + "/korvid.INI"));
  }
}

}  // namespace
}  // namespace settingstest
