// Copy, move, rename and delete of the file shown, from the user's side: the commands as the
// menu gives them, dialog 2400 driven with the keyboard, real files with awkward names in a
// folder of the test, and the failures a user's disk can bring.
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "browser.h"
#include "controls/xupath.h"
#include "dialogs/dialog.h"
#include "dialogs/localfile.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "state/browserstate.h"
#include "support/boxes.h"
#include "webview/navigation.h"

namespace dlgtest {
namespace {

namespace fs = std::filesystem;
using testsupport::Boxes;

// Each test starts the browser on home.html, shows a local file, posts a menu command and checks
// the disk, the page shown and the message boxes afterwards. Scoped helpers set the conditions:
// Boxes answers and records message boxes, DialogWatch reads a dialog as it opens, and Undeletable
// and FileSizeLimit make the disk fail until their scope ends. They must exist before the command
// is posted. A dialog that closes proves nothing about the file, so results are read from the disk
// and from browserState.
constexpr int kYes = 6, kNo = 7;
// A name with blanks, quotes, a "#", a "%" and letters beyond ASCII.
const std::string kName = "it's a \"page\" #1 100% \xC3\xBC.html";

// Makes the removal of a file fail until the object goes: its folder read-only, or, for a
// user whom that does not stop (root), the file immutable.
class Undeletable {
 public:
  // The folder is taken from path_, not from the moved-from parameter. This relies on path_ being
  // declared before folder_, as members are initialised in the order of their declaration.
  explicit Undeletable(std::string path) : path_(std::move(path)), folder_(fs::path(path_).parent_path()) {
    chmod(folder_.c_str(), 0555);
    // For root, access() still grants writing to a folder of mode 0555. Only then does the
    // constructor go on to the immutable flag.
    if (access(folder_.c_str(), W_OK) != 0) {
      ok = true;
      return;
    }
    int fd = open(path_.c_str(), O_RDONLY);
    int flags = 0;
    if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      // The flags just read are kept and one is added, since FS_IOC_SETFLAGS replaces the whole
      // set.
      flags |= FS_IMMUTABLE_FL;
      // On a file system that refuses the flag, ok stays false and the test has to do without this
      // failure.
      immutable_ = ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (fd >= 0) close(fd);
  }
  // Takes back what the constructor did: the immutable flag only if it was set, the folder's mode
  // in either case. A file left immutable could not be removed by the steps that follow, not even
  // by root.
  ~Undeletable() {
    if (immutable_) {
      int fd = open(path_.c_str(), O_RDONLY);
      int flags = 0;
      if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags &= ~FS_IMMUTABLE_FL;
        ioctl(fd, FS_IOC_SETFLAGS, &flags);
      }
      if (fd >= 0) close(fd);
    }
    chmod(folder_.c_str(), 0755);
  }
  // True once one of the two ways has taken hold. Check it before expecting a removal to fail.
  bool ok = false;

 private:
  std::string path_, folder_;
  bool immutable_ = false;
};

// Files may grow to no more than limit bytes in this process until the object goes.
class FileSizeLimit {
 public:
  // A write past the limit raises SIGXFSZ, which by default ends the process; ignored, it lets
  // write() fail with EFBIG, as a disk error would. Only the soft limit is lowered, because an
  // ordinary user could not raise the hard one again in the destructor.
  explicit FileSizeLimit(rlim_t limit) {
    getrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, SIG_IGN);
    rlimit now{limit, old_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &now);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }

 private:
  rlimit old_{};
};

// Sorted, because a directory iterator gives the names in no fixed order. Files with a leading dot
// are listed too, so a leftover temporary file would show.
std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The folder starts with src, which holds the source under its awkward name and an empty sub, and
// an empty dst. Every test begins with home.html loaded, not with the source.
class FileManage : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    fs::create_directories(file("src/sub"));
    fs::create_directories(file("dst"));
    source = file("src/" + kName);
    writeFile(source, Page("Source", "<p>the source</p>"));
    // A fatal failure here keeps the test body from running, so the tests can count on a loaded
    // browser.
    ASSERT_TRUE(start({fileUrl("home.html")}));
    ASSERT_TRUE(waitForPage(fileUrl("home.html")));
  }
  // Shows the local file as a user's link to it would.
  bool showFile(const std::string& path) {
    browserState.requestSize = 0;
    LoadAddress(XuFileUrl(path).c_str(), 0, 0);
    // Waits up to 10 seconds for the right page, shown and finished. Paths are compared instead of
    // addresses, so it does not matter how the address escapes the blanks and quotes.
    return pumpUntil([&] {
      return browserState.pageShown == 1 && PathFromFileUrl(browserState.currentUrl) == path &&
             browserState.loadProgress == -1;
    }, 10000);
  }
  std::string shownPath() const { return PathFromFileUrl(browserState.currentUrl); }
  // The command from the menu, then the target typed over the field's text and Enter.
  bool manage(uint16_t command, const char* title, const std::string& target) {
    postCommand(command);
    // ctrl+a makes the typed text replace whatever the dialog put in the field. True means only
    // that the dialog has closed, which it also does after a failed copy, move or rename.
    return User().at(title).keys("ctrl+a").type(target).keys("Return").gone(title).run();
  }
  std::string source;
};

TEST_F(FileManage, CopyWritesTheTargetAndAsksBeforeReplacingOne) {
  ASSERT_TRUE(showFile(source));
  std::string shownSource, label;
  bool browse = false;
  // The watch stores the values while the dialog is open; after manage() the window is gone and
  // could not be asked.
  DialogWatch watch("Korvid - Copy file", [&](pm::HWND dlg) {
    shownSource = pm::queryDlgItemText(dlg, DID_FILE_SOURCE);
    label = pm::queryDlgItemText(dlg, DID_FILE_MODE);
    browse = pm::isWindowEnabled(pm::windowFromId(dlg, DID_FILE_BROWSE));
  });
  // Typed names keep to ASCII: xdotool types other letters through a key it maps for the
  // moment, which a busy display can lose. The file shown has such letters in its name.
  ASSERT_TRUE(manage(1031, "Korvid - Copy file", file("dst/copy of 'it' #1.html")));
  EXPECT_EQ(shownSource, source);
  EXPECT_EQ(label, "Copy:");
  EXPECT_TRUE(browse);
  EXPECT_EQ(readFile(file("dst/copy of 'it' #1.html")), readFile(source));
  EXPECT_EQ(shownPath(), source);

  // A bare name lies beside the file shown.
  ASSERT_TRUE(manage(1031, "Korvid - Copy file", "beside.html"));
  EXPECT_EQ(readFile(file("src/beside.html")), readFile(source));

  // An existing target: No keeps it and the dialog, Yes replaces it.
  writeFile(file("dst/old.html"), "old");
  {
    // The inner scope ends this answer before the Boxes that says Yes is made.
    Boxes no(kNo);
    postCommand(1031);
    // The pause leaves time for the question to come and be answered, so stillShown tests the
    // dialog after the No and not before it.
    ASSERT_TRUE(User().at("Korvid - Copy file").type(file("dst/old.html")).keys("Return").pause(500)
                    .stillShown("Korvid - Copy file").keys("Escape").gone("Korvid - Copy file").run());
    ASSERT_EQ(no.seen.size(), 1u);
    EXPECT_EQ(no.seen[0], (Boxes::Box{"Korvid - Copy file",
                                      "The file exists already:\n<" + file("dst/old.html") + ">\nDo you wish to replace it ?"}));
    EXPECT_EQ(readFile(file("dst/old.html")), "old");
  }
  // Lives to the end of the test, so its list grows: the replace question is entry 0, the refusal
  // below is entry 1.
  Boxes yes(kYes);
  ASSERT_TRUE(manage(1031, "Korvid - Copy file", file("dst/old.html")));
  EXPECT_EQ(yes.seen.size(), 1u);
  EXPECT_EQ(readFile(file("dst/old.html")), readFile(source));
  // The file onto itself is refused.
  ASSERT_TRUE(manage(1031, "Korvid - Copy file", source));
  // One more box, not two: although the target exists, the refusal comes without a replace
  // question before it.
  ASSERT_EQ(yes.seen.size(), 2u);
  EXPECT_EQ(yes.seen[1].text, "Could not copy file !");
  // The content is compared too, since opening a file as its own target could have emptied it.
  EXPECT_EQ(readFile(source), Page("Source", "<p>the source</p>"));
}

TEST_F(FileManage, BrowseChoosesTheTargetInTheSaveDirectory) {
  ASSERT_TRUE(showFile(source));
  snprintf(browserState.saveDirectory, sizeof browserState.saveDirectory, "%s", file("dst").c_str());
  // Stands in for the user's choice in the file dialog and records the title and folder that
  // dialog was opened with.
  FileChoice choice(file("dst/browsed.html"));
  postCommand(1032);
  // No target is typed. The move can only reach browsed.html if Browse put the chosen path into
  // the field.
  ASSERT_TRUE(User().at("Korvid - Move file").keys("alt+b").pause(300).at("Korvid - Move file").keys("Return")
                  .gone("Korvid - Move file").run());
  EXPECT_EQ(choice.title, "Korvid - Select target file for move");
  EXPECT_EQ(choice.folder, file("dst"));
  EXPECT_TRUE(exists(file("dst/browsed.html")));
  EXPECT_FALSE(exists(source));
}

TEST_F(FileManage, MoveShowsTheFileUnderItsNewName) {
  ASSERT_TRUE(showFile(source));
  ASSERT_TRUE(manage(1032, "Korvid - Move file", file("dst/moved.html")));
  EXPECT_FALSE(exists(source));
  // The new page loads after the dialog has closed, so its address has to be waited for.
  EXPECT_TRUE(pumpUntil([&] { return shownPath() == file("dst/moved.html") && browserState.pageShown == 1; }));
}

TEST_F(FileManage, AMoveWhoseRemovalFailsSaysSoAndKeepsBoth) {
  ASSERT_TRUE(showFile(source));
  // Made after the page is shown. Only the source is held fast and dst stays writable, so the
  // target can be written in full before the removal fails.
  Undeletable stuck(source);
  if (!stuck.ok) GTEST_SKIP() << "no way to keep a file from being removed here";
  Boxes boxes;
  ASSERT_TRUE(manage(1032, "Korvid - Move file", file("dst/moved.html")));
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0], (Boxes::Box{"Korvid - Information", "Could not move file !"}));
  EXPECT_TRUE(exists(source));
  EXPECT_EQ(readFile(file("dst/moved.html")), readFile(source));
  EXPECT_EQ(shownPath(), source);
}

TEST_F(FileManage, AFailedCopyLeavesTheTargetAsItWas) {
  // 262144 bytes against a limit of 65536: the copy starts well and breaks off after a quarter.
  std::string big(256 * 1024, 'x');
  writeFile(file("src/big.html"), big);
  ASSERT_TRUE(showFile(file("src/big.html")));
  writeFile(file("dst/old.html"), "old");
  Boxes yes(kYes);
  {
    // The limit holds for the whole process, so it covers just the copy; the files of the test are
    // written before it.
    FileSizeLimit limit(64 * 1024);
    ASSERT_TRUE(manage(1031, "Korvid - Copy file", file("dst/old.html")));
  }
  // The first box is the replace question, answered with Yes, the second the failure.
  ASSERT_EQ(yes.seen.size(), 2u);
  EXPECT_EQ(yes.seen[1].text, "Could not copy file !");
  EXPECT_EQ(readFile(file("dst/old.html")), "old");
  // Neither a partial copy nor a temporary file may remain beside the old target.
  EXPECT_EQ(entries(file("dst")), std::vector<std::string>{"old.html"});
}

TEST_F(FileManage, RenameStaysInTheFileFolderAndReplacesNothing) {
  writeFile(file("src/taken.html"), "taken");
  // The typed name is taken relative to src. "sub/../../out.html" starts inside and still ends
  // above it, so looking only at the start of the name would not catch it. "taken.html" exists and
  // "missing" does not; both stay inside the folder and fail at the rename itself.
  const struct {
    const char* typed;
    const char* message;   // "" when renamed
    const char* renamed;   // under src/
  } cases[] = {
      {"sub/inner.html", "", "sub/inner.html"},
      {"../out.html", "A new name cannot lead out of the file's folder !", nullptr},
      {"sub/../../out.html", "A new name cannot lead out of the file's folder !", nullptr},
      {"taken.html", "Could not rename file !", nullptr},
      {"missing/x.html", "Could not rename file !", nullptr},
      {"renamed 'x' #2 100%.html", "", "renamed 'x' #2 100%.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string from = file("src/" + kName);
    if (!exists(from)) writeFile(from, Page("Source"));
    ASSERT_TRUE(showFile(from));
    std::string preset;
    // Starts as the opposite of what is expected, so the check below also fails if the watch never
    // ran.
    bool browse = true;
    DialogWatch watch("Korvid - Rename file", [&](pm::HWND dlg) {
      preset = pm::queryDlgItemText(dlg, DID_FILE_TARGET);
      browse = pm::isWindowEnabled(pm::windowFromId(dlg, DID_FILE_BROWSE));
    });
    Boxes boxes;
    ASSERT_TRUE(manage(1034, "Korvid - Rename file", c.typed));
    EXPECT_EQ(preset, kName);
    EXPECT_FALSE(browse);
    if (c.renamed) {
      EXPECT_TRUE(boxes.seen.empty());
      EXPECT_FALSE(exists(from));
      EXPECT_TRUE(pumpUntil([&] { return shownPath() == file(std::string("src/") + c.renamed); }));
      // Puts the file back under its first name, so the next case starts from the same folder.
      fs::rename(file(std::string("src/") + c.renamed), from);
    } else {
      ASSERT_EQ(boxes.seen.size(), 1u);
      EXPECT_EQ(boxes.seen[0].text, c.message);
      EXPECT_TRUE(exists(from));
      EXPECT_EQ(shownPath(), from);
    }
  }
  // No question was asked for the taken name, and its file must still hold its own text.
  EXPECT_EQ(readFile(file("src/taken.html")), "taken");
  EXPECT_FALSE(exists(file("out.html")));
}

TEST_F(FileManage, OnAWebPageTheFileMustBeLocal) {
  testsupport::Answer page;
  page.body = Page("Web");
  server->set("/web", page);
  ASSERT_TRUE(show(server->url("/web")));
  Boxes boxes;
  for (uint16_t command : {1031, 1032, 1033, 1034}) {
    postCommand(command);
    // The commands are consecutive, so the count follows from the number: 1031 gives 1 box, 1034
    // gives 4.
    ASSERT_TRUE(pumpUntil([&] { return boxes.seen.size() == size_t(command - 1030); })) << command;
    EXPECT_EQ(boxes.seen.back(), (Boxes::Box{"Korvid - Information", "The file must be local !"}));
  }
  // Leaves time for a late dialog or a fifth box to appear before both are ruled out.
  pumpFor(200);
  EXPECT_EQ(ShownWindow("Korvid - Copy file"), 0u);
  EXPECT_EQ(boxes.seen.size(), 4u);
}

TEST_F(FileManage, DeleteAsksAndFollowsTheHomePage) {
  ASSERT_TRUE(showFile(source));
  // An engine may report the address in capitals, as typed.
  const std::string capitals = "FILE://" + std::string(browserState.currentUrl).substr(7);
  snprintf(browserState.currentUrl, sizeof browserState.currentUrl, "%s", capitals.c_str());
  {
    Boxes no(kNo);
    postCommand(1033);
    ASSERT_TRUE(pumpUntil([&] { return no.seen.size() == 1; }));
    EXPECT_EQ(no.seen[0], (Boxes::Box{"Korvid - Delete file", "Delete\n<" + source + ">\nAre you sure?"}));
    // A deletion in spite of the No would need a moment to happen, so the file is checked only
    // after this.
    pumpFor(200);
    EXPECT_TRUE(exists(source));
  }
  {
    Undeletable stuck(source);
    // Where no removal can be made to fail, only this part is left out and the rest of the test
    // still runs.
    if (stuck.ok) {
      Boxes yes(kYes);
      postCommand(1033);
      ASSERT_TRUE(pumpUntil([&] { return yes.seen.size() == 2; }));
      EXPECT_EQ(yes.seen[1].text, "Could not remove file !");
      EXPECT_TRUE(exists(source));
    }
  }
  // The block above has ended, so the folder is writable again and the same command now succeeds,
  // with the question as its only box.
  Boxes yes(kYes);
  postCommand(1033);
  ASSERT_TRUE(pumpUntil([&] { return yes.seen.size() == 1; }));
  EXPECT_TRUE(waitForPage(fileUrl("home.html")));
  EXPECT_FALSE(exists(source));
}

}  // namespace
}  // namespace dlgtest
