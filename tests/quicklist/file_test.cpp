// QUIKLIST.DAT: loading and saving in the data home, the default root, empty and cut
// files, the refused version set aside, the places beyond 250 kept on disk, the previous
// file as QUIKLIST.BAK and a failed save.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iterator>
#include <string>
#include <vector>

#include "support/boxes.h"
#include "quicklist/fixture.h"

namespace {

using namespace qltest;
using testsupport::Boxes;

// The record of one item as the file holds it.
std::string record(int depth, int kind, const std::string& title, const std::string& link = "-",
                   const std::string& first = "20240101", const std::string& latest = "20240202",
                   int visits = 0, int mark = 0, const char* end = "\r\n") {
  // One item takes eight lines: depth, kind, title, link, first visit, latest visit, visits and
  // selection mark. record(1, 0, "A") gives 1, 0, A, -, 20240101, 20240202, 0, 0, each with the
  // line end.
  return lines({std::to_string(depth), std::to_string(kind), title, link, first, latest,
                std::to_string(visits), std::to_string(mark)},
               end);
}

std::string rootRecord(const std::string& title = "Korvid QuickList", int visits = 0) {
  return record(0, 0, title, "-----------", "20240101", "20240202", visits, 0);
}

std::string nestedFile() {
  // Items stand in depth-first order and the depth alone tells the parent. Scores and Empty at
  // depth 3 belong to Sports; Weekly at depth 2 then returns to News, and Last at depth 1 to the
  // root.
  return "104\r\n" + rootRecord() + record(1, 1, "Home", "http://home/", "20230101", "20230505", 7) +
         record(1, 0, "News", "--------------") +
         record(2, 1, "Daily", "http://daily/", "20220101", "20220101", 3) +
         record(2, 0, "Sports", "Comment for sports") + record(3, 1, "Scores", "ftp://scores/") +
         record(3, 0, "Empty", "-") + record(2, 1, "Weekly", "mailto:w@x") +
         record(1, 1, "Last", "file:///tmp/last.html", "20240301", "20240302", 1);
}

using FileTest = QuickListTest;

TEST_F(FileTest, WithoutAFileTheDefaultRootIsMadeAndSavesAsNineLines) {
  QuickListLoad();
  EXPECT_EQ(treeText(), "Korvid QuickList[]");
  ASSERT_EQ(QuickListSave(), 1);
  // The nine lines are the version and the eight fields of the root.
  EXPECT_EQ(readFile(datPath()),
            lines({"104", "0", "0", "Korvid QuickList", "-----------", today(), today(), "0", "0"}));
  EXPECT_FALSE(exists(dataHome() + "QUIKLIST.BAK")) << "there was no previous file";
}

TEST_F(FileTest, ANestedTreeIsSavedBackByteForByte) {
  writeFile(datPath(), nestedFile());
  QuickListLoad();
  EXPECT_EQ(treeText(), "Korvid QuickList[Home,News[Daily,Sports[Scores,Empty[]],Weekly],Last]");
  QuickListItem* daily = find("Daily");
  EXPECT_STREQ(daily->firstVisit, "20220101");
  EXPECT_EQ(daily->visits, 3);
  EXPECT_STREQ(find("Sports")->link, "Comment for sports");
  // With nothing selected, no record is written with mark 1, and nestedFile() has 0 in all of
  // them.
  QuickListSelect(nullptr);
  ASSERT_EQ(QuickListSave(), 1);
  EXPECT_EQ(readFile(datPath()), nestedFile());
  EXPECT_EQ(readFile(dataHome() + "QUIKLIST.BAK"), nestedFile());
}

TEST_F(FileTest, LineFeedsAloneLoadTheSameAndAreWrittenWithCarriageReturns) {
  std::string lf = nestedFile();
  // Only the carriage return of each pair is erased; the line feed stays.
  for (size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
  writeFile(datPath(), lf);
  QuickListLoad();
  EXPECT_EQ(treeText(), "Korvid QuickList[Home,News[Daily,Sports[Scores,Empty[]],Weekly],Last]");
  ASSERT_EQ(QuickListSave(), 1);
  EXPECT_EQ(readFile(datPath()), nestedFile());
}

TEST_F(FileTest, EmptyAndCutFilesLeaveTheTreeEmptyWithoutAMessage) {
  const std::string full = "104\r\n" + rootRecord();
  // The last two cases lack only the line feed, or the whole line end, of the root's final field.
  // Both leave the tree empty, so a record counts only when its last line is ended.
  const std::vector<std::string> cases = {"", "1", "104", "104\r\n", "104\r\n0\r\n0\r\nTitle\r\n",
                                          full.substr(0, full.size() - 1), full.substr(0, full.size() - 2)};
  Boxes boxes;
  for (const std::string& c : cases) {
    // Each case starts from an empty tree, so that the empty text is the result of this load and
    // not of the one before.
    QuickListRemoveAll();
    writeFile(datPath(), c);
    QuickListLoad();
    EXPECT_EQ(treeText(), "") << "file: " << c;
  }
  EXPECT_TRUE(boxes.seen.empty());
  writeFile(datPath(), full);
  QuickListLoad();
  EXPECT_EQ(treeText(), "Korvid QuickList[]") << "a whole root record is a tree";
}

TEST_F(FileTest, AWrongVersionIsNamedAndSetAsideBeforeAnythingIsWritten) {
  const std::string newer = "105\r\n" + rootRecord();
  writeFile(datPath(), newer);
  // The name for the set-aside file is already taken, which makes the load choose the one with .1
  // added instead of overwriting it.
  writeFile(dataHome() + "QUIKLIST.V105", "an older refusal");
  Boxes boxes;
  QuickListLoad();
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0], (Boxes::Box{"Korvid - Information", "Could not load QuickList.\nQuickList is wrong version!"}));
  EXPECT_EQ(treeText(), "");
  EXPECT_FALSE(exists(datPath()));
  EXPECT_EQ(readFile(dataHome() + "QUIKLIST.V105.1"), newer);
  EXPECT_EQ(readFile(dataHome() + "QUIKLIST.V105"), "an older refusal");
  // The save of the empty tree writes a file of its own; the refused one stays.
  ASSERT_EQ(QuickListSave(), 1);
  // An empty tree is saved as zero bytes, without even a version line.
  EXPECT_EQ(readFile(datPath()), "");
  EXPECT_EQ(readFile(dataHome() + "QUIKLIST.V105.1"), newer);
}

TEST_F(FileTest, ItemsBeyondThe250PlacesStayInTheFile) {
  std::string file = "104\r\n" + rootRecord();
  for (int i = 1; i <= 299; ++i) {
    // A folder comes before links 1, 51, 101, 151, 201 and 251. With 299 links, six folders and
    // the root the file has 306 records, 56 more than there are places.
    if (i % 50 == 1) file += record(1, 0, "Folder " + std::to_string(i));
    file += record(2, 1, "Link " + std::to_string(i), "http://x/" + std::to_string(i));
  }
  writeFile(datPath(), file);
  QuickListLoad();
  EXPECT_EQ(browserState.quickList.count, QUICKLIST_PLACES);
  // Root, five folders and 244 links fill the places.
  EXPECT_NE(find("Link 244"), nullptr);
  EXPECT_EQ(find("Link 245"), nullptr) << "the 251st item";
  ASSERT_EQ(QuickListSave(), 1);
  // The whole file comes back, including the 56 records that never became items.
  EXPECT_EQ(readFile(datPath()), file);
  // A place the user made by deleting lets the next start take one more.
  QuickListRemoveItem(find("Link 1"));
  ASSERT_EQ(QuickListSave(), 1);
  QuickListRemoveAll();
  QuickListLoad();
  // Without Link 1 the first 250 records are the root, five folders and links 2 to 245.
  EXPECT_NE(find("Link 245"), nullptr);
  EXPECT_EQ(find("Link 246"), nullptr);
}

TEST_F(FileTest, DepthsLeadBackToOpenFoldersAndNeverOutOfTheRoot) {
  // When "deeper than open" arrives with depth 5, only the root is still open, so it lands there.
  // Depths 0 and -3 would leave the root and are taken as its children too, and the unknown kind 7
  // becomes a link.
  const std::string file = "104\r\n" + rootRecord() + record(1, 0, "A") + record(2, 0, "B") +
                           record(3, 1, "b1") + record(1, 1, "back to the root") +
                           record(5, 1, "deeper than open") + record(1, 0, "C") +
                           record(0, 1, "depth 0") + record(-3, 1, "negative") +
                           record(1, 7, "kind 7");
  writeFile(datPath(), file);
  QuickListLoad();
  EXPECT_EQ(treeText(),
            "Korvid QuickList[A[B[b1]],back to the root,deeper than open,C[],depth 0,negative,kind 7]");
  EXPECT_EQ(find("kind 7")->kind, QUICKLIST_LINK);
}

TEST_F(FileTest, NestingDeeperThanTwentyFourLevelsLoadsAsSaved) {
  QuickListItem* folder = freshRoot();
  for (int i = 1; i <= 30; ++i) {
    // Each new folder becomes the parent of the next, giving 30 levels below the root.
    folder = QuickListInsertFolder(QUICKLIST_LAST_IN_FOLDER, folder);
    QuickListFillItem(folder, QUICKLIST_FOLDER, ("level " + std::to_string(i)).c_str(), "-");
    QuickListShowItem(folder);
  }
  std::string before = treeText();
  ASSERT_EQ(QuickListSave(), 1);
  QuickListRemoveAll();
  QuickListLoad();
  EXPECT_EQ(treeText(), before);
}

TEST_F(FileTest, TheSelectionOfTheLastSaveIsMarkedAndRestored) {
  writeFile(datPath(), nestedFile());
  QuickListLoad();
  QuickListSelect(find("Home"));
  ASSERT_EQ(QuickListSave(), 1);
  // The second save has to move the mark: Scores gets 1, and Home, marked by the first save, goes
  // back to 0.
  QuickListSelect(find("Scores"));
  ASSERT_EQ(QuickListSave(), 1);
  std::string saved = readFile(datPath());
  EXPECT_NE(saved.find(record(3, 1, "Scores", "ftp://scores/", "20240101", "20240202", 0, 1)), std::string::npos);
  EXPECT_NE(saved.find(record(1, 1, "Home", "http://home/", "20230101", "20230505", 7, 0)), std::string::npos);
  QuickListRemoveAll();
  QuickListLoad();
  EXPECT_STREQ(QuickListSelectedItem()->title, "Scores");
  // The mark is used up by the load; the item itself no longer carries it.
  EXPECT_EQ(QuickListSelectedItem()->selectionMark, 0);
  // The container's record lies directly before the item's data, so one RECORDCORE back from the
  // item is its record. The parent must be expanded for the restored selection to show.
  EXPECT_TRUE(XuContainerQueryRecord(&browserState.quickList, pm::CMA_PARENT,
                                     reinterpret_cast<pm::RECORDCORE*>(QuickListSelectedItem()) - 1)
                  ->flRecordAttr & pm::CRA_EXPANDED);
}

TEST_F(FileTest, FieldsAreReadAsTheFileGivesThem) {
  const std::string title127(127, 't');
  // The root has empty dates and 9 visits, which load as today and 0. Of the 300 L's 127 stay, and
  // the rest of that line must be skipped or the records after it would shift. The "cut" record is
  // 15 characters long, so 14 leave its last line without an end and it is dropped.
  const std::string file = "104\r\n" + record(0, 0, "Root", "c", "", "", 9) +
                           record(1, 0, "Folder\bwith\vmarks") + record(2, 1, "Link\bmark") +
                           record(1, 1, title127, "http://x/", "", "20240202") +
                           record(1, 1, std::string(300, 'L'), std::string(200, 'u')) +
                           record(1, 1, "after the long one") + record(1, 1, "cut", "", "", "", 0, 0, "\n").substr(0, 14);
  writeFile(datPath(), file);
  QuickListLoad();
  EXPECT_EQ(treeText(), "Root[Folder\bwith\vmarks[Link\bmark]," + title127 + "," + std::string(127, 'L') +
                            ",after the long one]");
  QuickListItem* root = QuickListFirstTopLevel();
  EXPECT_EQ(root->visits, 0) << "the root's visits are not read";
  EXPECT_EQ(root->firstVisit, today());
  EXPECT_EQ(find(title127)->firstVisit, today());
  EXPECT_STREQ(find(title127)->latestVisit, "20240202");
  ASSERT_EQ(QuickListSave(), 1);
  std::string saved = readFile(datPath());
  // The save turns control characters in a folder's title into underscores, in the item as well as
  // in the file, as the last check shows.
  EXPECT_NE(saved.find("Folder_with_marks\r\n"), std::string::npos);
  EXPECT_NE(saved.find("Link\bmark\r\n"), std::string::npos) << "a link's title stays";
  EXPECT_STREQ(find("Folder_with_marks")->title, "Folder_with_marks");
}

TEST_F(FileTest, AFileFromOs2InCodePage850ReadsAsUtf8) {
  // In code page 850 the single byte 94 is an o with diaeresis, which UTF-8 writes as the two
  // bytes C3 B6. Titles and the link field are both converted.
  writeFile(datPath(), "104\r\n" + record(0, 0, "K\x94nig", "\x84\x94\x81") + record(1, 1, "Caf\x82"));
  QuickListLoad();
  EXPECT_EQ(treeText(), "K\xC3\xB6nig[Caf\xC3\xA9]");
  EXPECT_STREQ(QuickListFirstTopLevel()->link, "\xC3\xA4\xC3\xB6\xC3\xBC");
}

TEST_F(FileTest, TheSaveKeepsThePreviousFileAsBackup) {
  QuickListLoad();
  ASSERT_EQ(QuickListSave(), 1);
  std::string first = readFile(datPath());
  QuickListSelect(QuickListFirstTopLevel());
  ASSERT_NE(QuickListAddLink("new", "http://new/"), nullptr);
  ASSERT_EQ(QuickListSave(), 1);
  EXPECT_EQ(readFile(dataHome() + "QUIKLIST.BAK"), first);
  EXPECT_NE(readFile(datPath()), first);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dataHome()))
    names.push_back(e.path().filename());
  // The two are QUIKLIST.DAT and QUIKLIST.BAK, as SetUp emptied the folder.
  EXPECT_EQ(names.size(), 2u) << "no temporary file stays";
}

// A file size limit fails the writes as a full disk does, for any user.
class FullDisk {
 public:
  explicit FullDisk(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    // The default action of SIGXFSZ ends the process; ignored, the write past the limit fails with
    // an error instead.
    previous_ = signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit stays, because an ordinary user could not
    // raise it again in the destructor.
    rlimit small{bytes, old_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FullDisk() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, previous_);
  }

 private:
  rlimit old_;
  sighandler_t previous_;
};

TEST_F(FileTest, AFailedSaveSaysSoAndLeavesThePreviousFile) {
  writeFile(datPath(), nestedFile());
  QuickListLoad();
  QuickListSelect(find("Home"));
  Boxes boxes;
  {
    // The limit holds for the whole process, so it lives only for this save. The nested tree needs
    // more than 100 bytes, so the write fails partway.
    FullDisk full(100);
    EXPECT_EQ(QuickListSave(), 0);
  }
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0], (Boxes::Box{"Korvid - Information", "Could not save QuickList.\n<" + datPath() + ">"}));
  EXPECT_EQ(readFile(datPath()), nestedFile());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dataHome()), {}), 1)
      << "no temporary file, and no backup of a save that did not happen";
  if (geteuid() == 0) return;   // root writes into any folder
  // The folder can still be listed and entered, but no file can be made in it. The mode is put
  // back right after the save, as the next SetUp must remove the contents.
  chmod(dataHome().c_str(), 0500);
  EXPECT_EQ(QuickListSave(), 0);
  chmod(dataHome().c_str(), 0700);
  EXPECT_EQ(boxes.seen.size(), 2u);
  EXPECT_EQ(readFile(datPath()), nestedFile());
}

TEST_F(FileTest, AFileThatCannotBeReadIsNotReplaced) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
  writeFile(datPath(), nestedFile());
  // Write permission alone: the file exists and could be overwritten, but cannot be read.
  chmod(datPath().c_str(), 0200);
  QuickListLoad();
  EXPECT_EQ(treeText(), "Korvid QuickList[]");
  Boxes boxes;
  // The tree holds just the default root here, so a save that went through would replace the
  // unread items with it.
  EXPECT_EQ(QuickListSave(), 0);
  // Readable again, so that the test can compare the contents.
  chmod(datPath().c_str(), 0600);
  // The boxes are watched only from after the load, so the one counted belongs to the refused
  // save.
  EXPECT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(readFile(datPath()), nestedFile());
}

}  // namespace
