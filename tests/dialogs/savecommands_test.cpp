// Open file with its latest files, Save as, Save to disk and Save as text from the user's
// side: the keys and the commands as the menu gives them, the file dialogs answered in the
// dialogs themselves, the files they leave and the converter started for real.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "browser.h"
#include "controls/xumenu.h"
#include "controls/xupath.h"
#include "dialogs/localfile.h"
#include "launcher/launcher.h"
#include "platform/menu.h"
#include "platform/queue.h"
#include "settings/settings.h"
#include "state/browserstate.h"
#include "support/boxes.h"

namespace dlgtest {
namespace {

namespace fs = std::filesystem;
using testsupport::Boxes;

constexpr int kNo = 7;

class SaveCommands : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    fs::create_directories(file("dst"));
    fs::create_directories(file("src"));
    writeFile(file("src/page.html"), Page("My Page: one", "<p>Hello, <b>World</b></p>"));
  }
  // The browser on the page at path, the save and open folders dst and src unless change
  // says otherwise.
  bool startOn(const std::string& path, const std::function<void()>& change = [] {}) {
    configure([&] {
      Set(settings.SaveTo, file("dst"));
      Set(settings.LoadFrom, file("src"));
      change();
    });
    return start({XuFileUrl(path)}) && pumpUntil([&] { return shown() == path; }, 10000);
  }
  std::string shown() const {
    return browserState.pageShown == 1 && browserState.loadProgress == -1 ? PathFromFileUrl(browserState.currentUrl) : "";
  }
  // Open file through the menu's command, the dialog answered with path.
  bool open(const std::string& path) {
    FileChoice choice(path);
    postCommand(1012);
    return pumpUntil([&] { return choice.answered() && shown() == path; }, 10000);
  }
  pm::HWND fileMenu() const { return pm::menuItemSubmenu(XuFrameMenu(browserState.clientWindow), 1011); }
  // The ids of the File menu's items from Exit program on.
  std::vector<int> tail() const {
    std::vector<int> ids;
    const int count = int(pm::sendMsg(fileMenu(), pm::MM_QUERYITEMCOUNT));
    bool after = false;
    for (int i = 0; i < count; ++i) {
      const int id = int(pm::sendMsg(fileMenu(), pm::MM_ITEMIDFROMPOSITION, pm::MPARAM(i)));
      after = after || id == 1060;
      if (after) ids.push_back(id);
    }
    return ids;
  }
  bool fileIs(const std::string& path, const std::string& content) {
    return pumpUntil([&] { return exists(path) && readFile(path) == content; }, 5000);
  }
  // A program that writes its arguments, one a line, into its .out file.
  std::string recorder(const std::string& name) {
    const std::string path = file(name);
    writeFile(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + path + ".out'\n");
    chmod(path.c_str(), 0755);
    return path;
  }
};

// The dialog is worked with the keyboard alone: into the one folder there, and the one file
// in it opened.
TEST_F(SaveCommands, OpenFileFromItsKeyShowsTheFileAndKeepsItsFolder) {
  fs::create_directories(file("dst/sub"));
  const std::string name = file("dst/sub/it's a \"page\" #1 100% \xC3\xBC.html");
  writeFile(name, Page("Awkward"));
  ASSERT_TRUE(startOn(file("src/page.html"), [&] {
    settings.UseWorkingDir = 1;
    Set(settings.LoadFrom, file("dst"));
  }));
  EXPECT_EQ(tail(), std::vector<int>{1060});
  ASSERT_TRUE(User().at("Korvid - My Page: one").keys("ctrl+o").at("Korvid - Select file to open").pause(500)
                  .keys("Home Return").pause(500).keys("Home Return").gone("Korvid - Select file to open").run());
  EXPECT_TRUE(pumpUntil([&] { return shown() == name; }, 10000));
  EXPECT_STREQ(settings.LatestFile[0], name.c_str());
  EXPECT_EQ(tail(), (std::vector<int>{1060, 1070, 1071}));
  EXPECT_EQ(pm::menuQueryItemText(fileMenu(), 1071), name);
  EXPECT_EQ(std::string(browserState.openDirectory), file("dst/sub/"));
  EXPECT_EQ(std::string(settings.LoadFrom), file("dst/sub/"));
}

TEST_F(SaveCommands, SixFilesOpenedLeaveTheLastFiveOldestFirst) {
  ASSERT_TRUE(startOn(file("src/page.html")));
  EXPECT_EQ(tail(), std::vector<int>{1060});
  std::vector<std::string> files;
  for (int i = 1; i <= 6; ++i) {
    files.push_back(file("src/f" + std::to_string(i) + ".html"));
    writeFile(files.back(), Page("F" + std::to_string(i)));
    ASSERT_TRUE(open(files.back())) << i;
  }
  for (int n = 0; n < 5; ++n) EXPECT_EQ(settings.LatestFile[n], files[n + 1]) << n;
  EXPECT_EQ(tail(), (std::vector<int>{1060, 1070, 1071, 1072, 1073, 1074, 1075}));
  for (int n = 0; n < 5; ++n) EXPECT_EQ(pm::menuQueryItemText(fileMenu(), uint16_t(1071 + n)), files[n + 1]);
  postCommand(1072);
  EXPECT_TRUE(pumpUntil([&] { return shown() == files[2]; }, 10000));
}

TEST_F(SaveCommands, AFileWhoseAddressWouldBeCutIsNotOpened) {
  ASSERT_TRUE(startOn(file("src/page.html")));
  const std::string name = file("src/" + std::string(259 - file("src/").size(), 'n'));
  ASSERT_EQ(name.size(), 259u);
  writeFile(name, Page("Long"));
  Boxes boxes;
  FileChoice choice(name);
  postCommand(1012);
  ASSERT_TRUE(pumpUntil([&] { return boxes.seen.size() == 1; }));
  EXPECT_EQ(boxes.seen[0].text, "The file name is too long to be opened\n<" + name + ">");
  pumpFor(300);
  EXPECT_EQ(shown(), file("src/page.html"));
  EXPECT_STREQ(settings.LatestFile[0], "");
}

TEST_F(SaveCommands, SaveAsWritesThePageAndAsksBeforeReplacing) {
  ASSERT_TRUE(startOn(file("src/page.html")));
  {
    FileChoice choice(file("dst/saved.html"));
    ASSERT_TRUE(User().at("Korvid - My Page: one").keys("F2").run());
    EXPECT_EQ(choice.title, "Korvid - Save file as");
    EXPECT_EQ(choice.folder, file("dst"));
  }
  EXPECT_TRUE(fileIs(file("dst/saved.html"), readFile(file("src/page.html"))));
  writeFile(file("dst/saved.html"), "mine");
  Boxes no(kNo);
  FileChoice choice(file("dst/saved.html"));
  postCommand(1014);
  ASSERT_TRUE(pumpUntil([&] { return no.seen.size() == 1; }));
  EXPECT_EQ(no.seen[0].title, "Korvid - Save file as");
  pumpFor(500);
  EXPECT_EQ(readFile(file("dst/saved.html")), "mine");
}

TEST_F(SaveCommands, SaveToDiskNamesTheFileAfterTheTitle) {
  writeFile(file("src/untitled.html"), "<p>no title</p>");
  ASSERT_TRUE(startOn(file("src/page.html")));
  ASSERT_TRUE(User().at("Korvid - My Page: one").keys("F4").run());
  EXPECT_TRUE(fileIs(file("dst/My_Page__one.HTM"), readFile(file("src/page.html"))));
  // A page without a title is named after its address.
  ASSERT_TRUE(show(fileUrl("src/untitled.html")));
  postCommand(1015);
  EXPECT_TRUE(fileIs(file("dst/untitled_html.HTM"), "<p>no title</p>"));
  // Again: the file there is kept unless the user would have it replaced.
  writeFile(file("dst/untitled_html.HTM"), "mine");
  Boxes no(kNo);
  postCommand(1015);
  ASSERT_TRUE(pumpUntil([&] { return no.seen.size() == 1; }));
  EXPECT_EQ(no.seen[0].title, "Korvid - Save to disk");
  pumpFor(300);
  EXPECT_EQ(readFile(file("dst/untitled_html.HTM")), "mine");
}

// With ExtH2T 1 the page goes straight to the converter, saved where it is told.
TEST_F(SaveCommands, SaveAsTextGoesStraightToTheConverter) {
  const std::string converter = recorder("convert.sh");
  ASSERT_TRUE(startOn(file("src/page.html"), [&] {
    settings.ExtH2T = 1;
    Set(settings.ExtH2TTool.exe, converter);
    Set(settings.ExtH2TTool.cmd, "%p");
  }));
  const std::string name = file("dst/") + FileNameFromText(file("dst").c_str(), browserState.currentUrl) + ".htm";
  Boxes boxes;
  postCommand(1016);
  EXPECT_TRUE(fileIs(converter + ".out", name + "\n"));
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].text, "The file will be saved as:\n" + name);
  EXPECT_TRUE(fileIs(name, readFile(file("src/page.html"))));
}

TEST_F(SaveCommands, SaveAsTextConvertsOrSaysThereIsNoConverter) {
  ASSERT_TRUE(startOn(file("src/page.html"), [] {
    settings.ExtH2T = 0;
    Set(settings.ExtH2TTool.exe, "");
  }));
  const std::string stem = FileNameFromText(file("dst").c_str(), browserState.currentUrl);
  {
    FileChoice choice(file("dst/page.txt"));
    postCommand(1016);
    ASSERT_TRUE(User().at("Korvid - Save document as text").keys("alt+o").run());
    EXPECT_EQ(choice.title, "Korvid - Save document as text");
    EXPECT_EQ(choice.name, stem + ".txt");
  }
  // The page is one line: the title's text and the body's run together.
  EXPECT_TRUE(fileIs(file("dst/page.txt"), "My Page: oneHello, World\r\n"));
  // The temporary copy of the page is gone.
  const std::string temp = dataHome() + "/cache/korvid/temp";
  EXPECT_TRUE(pumpUntil([&] {
    if (!fs::exists(temp)) return true;
    for (const auto& e : fs::directory_iterator(temp))
      if (e.path().filename().string().rfind("KD-", 0) == 0) return false;
    return true;
  }));

  Boxes boxes;
  postCommand(1016);
  ASSERT_TRUE(User().at("Korvid - Save document as text").keys("alt+p").run());
  ASSERT_TRUE(pumpUntil([&] { return boxes.seen.size() == 1; }));
  EXPECT_EQ(boxes.seen[0].text, "No external converter defined !");
  postCommand(1016);
  ASSERT_TRUE(User().at("Korvid - Save document as text").keys("Escape").gone("Korvid - Save document as text").run());
  pumpFor(300);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(file("dst"))) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"page.txt"});
}

}  // namespace
}  // namespace dlgtest
