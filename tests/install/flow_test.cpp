// Whole runs of the installer on real windows, answered with keys as a user would: the
// percentages, the target folder's cases, a stop during the copies, a failed object, the
// readme in the editor, a missing or damaged script and the window's picture.
#include <gtest/gtest.h>

#include <future>

#include "install/bmpfiles.h"
#include "install/fixture.h"
#include "install/installer.h"
#include "install/program.h"
#include "install/worker.h"
#include "platform/dialog.h"
#include "platform/window.h"

namespace {

using namespace installtest;
using pm::HWND;
using pm::MPARAM;
using pm::MRESULT;

// What the progress dialog was asked to show, recorded by subclassing it and its items.
struct Seen {
  std::vector<std::string> percents, items, fatals;
  std::string pauseAtItem;   // holds the worker when this item shows
  bool pausedThere = false;
};
Seen seen;
// What pm::subclassWindow returned for the percent item, the current item and the dialog. The
// recorders hand their messages on to these, so the windows keep working while they are watched.
pm::WndProc percentProc, itemProc, dialogProc;

// The text is read before the original procedure gets the message. The list is right only because
// the new text can already be queried at that moment; otherwise it would lag one entry behind.
MRESULT recordPercent(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  if (msg == pm::WM_SETWINDOWPARAMS) seen.percents.push_back(pm::queryWindowText(hwnd));
  return percentProc(hwnd, msg, mp1, mp2);
}

MRESULT recordItem(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  if (msg == pm::WM_SETWINDOWPARAMS) {
    seen.items.push_back(pm::queryWindowText(hwnd));
    // Without the test for an empty name, a run that wants no pause would be held when the item
    // text is cleared, since that empty text would equal the empty pauseAtItem.
    if (!seen.pauseAtItem.empty() && seen.items.back() == seen.pauseAtItem) {
      std::lock_guard lock(install.pauseMutex);
      install.paused = seen.pausedThere = true;
    }
  }
  return itemProc(hwnd, msg, mp1, mp2);
}

MRESULT recordFatal(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  if (msg == IPM_FATAL) seen.fatals.push_back(reinterpret_cast<const char*>(mp1));
  return dialogProc(hwnd, msg, mp1, mp2);
}

// The flag changes under the mutex, so a thread that has just tested it cannot begin to wait and
// miss the wake-up. Notifying after the lock is gone lets the woken thread take the mutex at once.
void resume() {
  {
    std::lock_guard lock(install.pauseMutex);
    install.paused = false;
  }
  install.pauseChanged.notify_all();
}

// A product folder with its script and files, and the target the script names.
struct Product {
  fs::path dir, target, edited;
  explicit Product(const fs::path& targetIn = {}) : dir(freshFolder("product")) {
    // Without targetIn just the parent is made here; "Test" itself is missing, so the installer
    // has to create it.
    target = targetIn.empty() ? freshFolder("into") / "Test" : targetIn;
    edited = dir / "edited";
    // The environment belongs to the whole process, so a new Product turns the editor to its own
    // folder and must be built before the run that opens the readme.
    setenv("KORVID_EDITOR", recordingProgram(dir, edited).c_str(), 1);
    writeFile(dir / "INFO.TXT", "About the test product.\r\n");
    writeFile(dir / "README", "Read me.\n");
  }
  void script(const std::string& text) { writeFile(dir / "INSTALL.DAT", text); }
  std::string folder() const { return dir.string() + "/"; }
};

// Opens the installer, presses Start in the setup dialog and holds the worker until the
// progress dialog is recorded; then lets it run.
void startRun(const Product& p, const std::string& pauseAtItem = "") {
  seen = Seen{};
  seen.pauseAtItem = pauseAtItem;
  // pressKey blocks until the window shows, and the window needs this thread to handle its
  // messages, so another thread types the key. Its result is fetched only after the pumping for
  // the same reason.
  std::future<bool> start = std::async(std::launch::async, [] { return pressKey("Install - Test", "Return"); });
  ASSERT_TRUE(InstallOpen(p.folder().c_str()));
  {
    std::lock_guard lock(install.pauseMutex);
    // Holds the worker before the loop below goes on, so that the first "  0%" is not shown before
    // the recorders are in place.
    install.paused = true;
  }
  ASSERT_TRUE(xutest::pumpUntil([] { return install.progressDialog != 0; }, 20000));
  EXPECT_TRUE(start.get());
  HWND dlg = install.progressDialog;
  percentProc = pm::subclassWindow(pm::windowFromId(dlg, 106), recordPercent);
  itemProc = pm::subclassWindow(pm::windowFromId(dlg, 122), recordItem);
  dialogProc = pm::subclassWindow(dlg, recordFatal);
  resume();
}

// Waits for the worker's end and leaves the progress dialog with its button, which opens
// the readme and ends the installer.
void finishRun() {
  // While the worker runs, Return in this same dialog asks for a stop, as the test of the stop
  // uses it, so the key has to wait for the worker's end.
  ASSERT_TRUE(xutest::pumpUntil([] { return install.workerEnded; }, 30000));
  std::future<bool> done = std::async(std::launch::async, [] { return pressKey("Installing - Test", "Return"); });
  EXPECT_TRUE(pumpUntilQuit());
  EXPECT_TRUE(done.get());
  InstallClose();
}

std::string itemText(uint16_t id) { return pm::queryDlgItemText(install.progressDialog, id); }

TEST(InstallRun, PercentagesObjectsAndTheReadme) {
  Product p;
  writeFile(p.dir / "A", "a");
  writeFile(p.dir / "sub" / "B", "b");
  writeFile(p.dir / "C", "c");
  p.script(script(p.target, {{"A", 10}, {"sub\\B", 30}, {"C", 60}},
                  {{"WPShadow", "Broken", "SHADOWID=<NONE>", "<WP_DESKTOP>"},
                   {"WPProgram", "Test Program", "EXENAME=&\\A;OBJECTID=<TEST_FLOW>", "<WP_PROGRAMSFOLDER>"}}));
  // The shadow cannot be made and brings up an error box; Tab and Return answer it so that the run
  // goes on to the second object. The thread must be started before startRun lets the worker go.
  std::future<bool> goOn = std::async(std::launch::async, [] { return pressKey("Ostrelinstaller - ERROR", "Tab Return"); });
  startRun(p);
  ASSERT_TRUE(xutest::pumpUntil([] { return install.workerEnded; }, 30000));
  EXPECT_TRUE(goOn.get());
  // The files reach 10, 40 and 100 of a total weight of 100. The objects start again at 0 and go
  // by number, so 1 of 2 gives 50 even though that object failed.
  const std::vector<std::string> percents = {"  0%", " 10%", " 40%", "100%", "  0%", " 50%", "100%"};
  EXPECT_EQ(seen.percents, percents);
  EXPECT_EQ(itemText(101), "Installation successfull");
  EXPECT_EQ(itemText(122), "");
  EXPECT_EQ(itemText(1), "~Finished");
  EXPECT_EQ(readFile(p.target / "sub" / "B"), "b");
  EXPECT_EQ(readFile(p.target / "C"), "c");
  std::string entry = readFile(applicationsFolder() / "TEST_FLOW.desktop");
  EXPECT_NE(entry.find("Exec=" + (p.target / "A").string() + "\n"), std::string::npos) << entry;
  finishRun();
  // The shell creates the file before the script writes its first argument, so existence alone
  // could be seen while the file is still empty.
  ASSERT_TRUE(xutest::pumpUntil([&p] { return fs::exists(p.edited) && !readFile(p.edited).empty(); }, 10000));
  EXPECT_EQ(readFile(p.edited), (p.dir / "README").string() + "\n");
}

TEST(InstallRun, TheTargetFolderAndTheSourceFiles) {
  const struct {
    const char* what;
    bool makeTarget, withFile, parentMissing, sourceMissing;
    std::string fatal;   // with <target> and <source> for the folders
  } cases[] = {
      {"holds files", true, true, false, false, ""},
      {"empty", true, false, false, false, ""},
      {"parent missing", false, false, true, false,
       "Error = 2 occured while creating directories\nCould not create <target>"},
      {"source file missing", false, false, false, true,
       "Error = 2 occured while copying.\n(<source>/B to <target>/B)."},
  };
  for (const auto& c : cases) {
    fs::path into = freshFolder("into");
    fs::path target = c.parentMissing ? into / "missing" / "Test" : into / "Test";
    Product p(target);
    // The successful cases leave this entry in the shared test home, where it would spoil the
    // check of the failing cases after them.
    fs::remove(applicationsFolder() / "NEVER.desktop");
    if (c.makeTarget) fs::create_directories(target);
    if (c.withFile) writeFile(target / "mine", "kept");
    writeFile(p.dir / "A", "a");
    if (!c.sourceMissing) writeFile(p.dir / "B", "b");
    // Weights whose hundredfold passes 32 bits.
    p.script(script(target, {{"A", 1000000000}, {"B", 1000000000}},
                    {{"WPProgram", "Made", "EXENAME=&\\A;OBJECTID=<NEVER>", "<WP_PROGRAMSFOLDER>"}}));
    std::future<bool> fatalBox;
    if (!c.fatal.empty())
      fatalBox = std::async(std::launch::async, [] { return pressKey("Ostrelinstaller - FATAL ERROR", "Return"); });
    startRun(p);
    ASSERT_TRUE(xutest::pumpUntil([] { return install.workerEnded; }, 30000)) << c.what;
    std::string fatal = c.fatal;
    for (auto [mark, path] : {std::pair{std::string("<target>"), target.string()},
                              std::pair{std::string("<source>"), p.dir.string()}})
      for (size_t at; (at = fatal.find(mark)) != std::string::npos;) fatal.replace(at, mark.size(), path);
    if (c.fatal.empty()) {
      EXPECT_TRUE(seen.fatals.empty()) << c.what;
      // After the first file 1000000000 * 100 / 2000000000 = 50. The single object then goes from
      // 0 to 100 in one step.
      const std::vector<std::string> percents = {"  0%", " 50%", "100%", "  0%", "100%"};
      EXPECT_EQ(seen.percents, percents) << c.what;
      EXPECT_EQ(itemText(1), "~Finished") << c.what;
      EXPECT_EQ(readFile(target / "B"), "b") << c.what;
      EXPECT_EQ(fs::exists(target / "mine"), c.withFile) << c.what;
    } else {
      EXPECT_TRUE(fatalBox.get()) << c.what;
      EXPECT_EQ(seen.fatals, std::vector<std::string>{fatal}) << c.what;
      EXPECT_EQ(itemText(101), "Installation failure") << c.what;
      EXPECT_EQ(itemText(1), "~Exit") << c.what;
      // True for the missing source file, because A comes before B in the script; false for the
      // missing parent, where there was no folder to copy into.
      EXPECT_EQ(fs::exists(target / "A"), c.sourceMissing) << c.what;   // what was copied stays
      EXPECT_FALSE(fs::exists(applicationsFolder() / "NEVER.desktop")) << c.what;
    }
    finishRun();
  }
}

TEST(InstallRun, AStopDuringTheCopiesKeepsWhatWasCopied) {
  Product p;
  writeFile(p.dir / "A", "a");
  writeFile(p.dir / "B", std::string(4 << 20, 'b'));
  writeFile(p.dir / "C", "c");
  p.script(script(p.target, {{"A", 1}, {"B", 1}, {"C", 1}},
                  {{"WPProgram", "Stopped", "EXENAME=&\\A;OBJECTID=<STOPPED>", "<WP_PROGRAMSFOLDER>"}}));
  startRun(p, (p.target / "B").string());
  ASSERT_TRUE(xutest::pumpUntil([] { return seen.pausedThere; }, 20000));
  // The three windows follow one another, so one thread answers them in order and && gives up at
  // the first that fails. The test does not call resume: the run can end only if the installer
  // itself frees the held worker.
  std::future<bool> stop = std::async(std::launch::async, [] {
    return pressKey("Installing - Test", "Return") && pressKey("Ostrelinstaller - Installing", "Tab Return") &&
           pressKey("Ostrelinstaller - Information", "Return");
  });
  EXPECT_TRUE(pumpUntilQuit());
  EXPECT_TRUE(stop.get());
  EXPECT_TRUE(install.workerEnded);
  InstallClose();
  EXPECT_EQ(readFile(p.target / "A"), "a");
  EXPECT_FALSE(fs::exists(p.target / "B"));
  EXPECT_FALSE(fs::exists(p.target / "C"));
  // Counting the entries also catches a partial copy of B under another name.
  EXPECT_EQ(std::distance(fs::directory_iterator(p.target), fs::directory_iterator()), 1);
  EXPECT_FALSE(fs::exists(applicationsFolder() / "STOPPED.desktop"));
  EXPECT_FALSE(fs::exists(p.edited));
}

TEST(InstallStart, AMissingOrDamagedScriptEndsWithItsMessage) {
  // The empty string means no INSTALL.DAT at all; the other script breaks off after its third
  // line.
  for (const std::string& text : {std::string(), lines({"Test", "/opt/test", "P.BMP"})}) {
    Product p;
    if (!text.empty()) p.script(text);
    // The error box has to be answered inside InstallOpen, as no messages are pumped after it, so
    // the key thread is started first.
    std::future<bool> box = std::async(std::launch::async, [] { return pressKey("Ostrelinstaller - FATAL ERROR", "Return"); });
    EXPECT_FALSE(InstallOpen(p.folder().c_str()));
    EXPECT_TRUE(box.get());
    EXPECT_EQ(install.mainWindow, 0u);
  }
}

// The setup dialog refuses a target that is not named from the root, then is cancelled.
TEST(InstallStart, ThePictureOrPaleGreyAndARefusedTarget) {
  // Two checks share the loop: the run with a picture has a valid target and is cancelled at once,
  // while the other first has its relative target refused.
  for (bool picture : {true, false}) {
    Product p;
    if (picture) writeFile(p.dir / "PICTURE.BMP", bitmapFile(true, 12));
    p.script(script(picture ? p.target.string() : "relative/Test", {{"A", 1}}));
    std::future<bool> keys = std::async(std::launch::async, [picture] {
      bool refused = picture || (pressKey("Install - Test", "Return") &&
                                 pressKey("Ostrelinstaller - Information", "Return"));
      return refused && pressKey("Install - Test", "Escape") && pressKey("Ostrelinstaller - Information", "Return");
    });
    ASSERT_TRUE(InstallOpen(p.folder().c_str()));
    EXPECT_TRUE(pumpUntilQuit());
    EXPECT_TRUE(keys.get());
    EXPECT_EQ(install.progressDialog, 0u);
    xutest::Pixels pixels(install.mainWindow);
    ASSERT_TRUE(pixels.ok);
    pm::SWP swp = xutest::posOf(install.mainWindow);
    // The middle of each quarter of the window: at 640 by 480 that is x 160 and 480, y 120 and
    // 360, well away from the borders between the colours.
    const int32_t left = swp.cx / 4, right = swp.cx * 3 / 4, low = swp.cy / 4, high = swp.cy * 3 / 4;
    const uint32_t grey = xutest::rgb(pm::CLR_PALEGRAY);
    EXPECT_EQ(pixels.at(left, low), picture ? kRed : grey);
    EXPECT_EQ(pixels.at(right, low), picture ? kGreen : grey);
    EXPECT_EQ(pixels.at(left, high), picture ? kBlue : grey);
    EXPECT_EQ(pixels.at(right, high), picture ? kWhite : grey);
    InstallClose();
  }
}

}  // namespace
