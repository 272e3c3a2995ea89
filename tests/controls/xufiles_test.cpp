// Counting and listing files in a temporary folder: patterns, attributes, directories,
// sizes and times, and a missing directory.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "controls/xufiles.h"

namespace fs = std::filesystem;

namespace {

// Builds a fresh temporary folder for each test, with visible, hidden and read-only files and some
// directories, and removes it afterwards. The tests join a name pattern to that folder, count and
// list the matches, and compare names, order and attributes with the expected tables. Counting and
// listing are checked side by side because they differ for directories. The caller owns the
// entries of a filled list and releases them with free.
class XuFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char name[] = "/tmp/xufiles-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder_ = name;
    write("a.htm", 10);
    write("B.HTM", 3);
    write("c.txt", 0);
    write("readonly.txt", 1);
    // Taking away write permission is what makes the listing report the file as read-only.
    fs::permissions(folder_ / "readonly.txt", fs::perms::owner_read | fs::perms::group_read);
    write(".hidden.htm", 2);
    fs::create_directory(folder_ / "sub1");
    fs::create_directory(folder_ / "sub2");
    fs::create_directory(folder_ / ".hiddendir");
  }
  void TearDown() override { fs::remove_all(folder_); }

  void write(const char* name, size_t bytes) {
    std::ofstream(folder_ / name) << std::string(bytes, 'x');
  }
  std::string pattern(const std::string& namePattern) const {
    return (folder_ / namePattern).string();
  }
  static std::vector<std::string> names(const XuFileList& list) {
    std::vector<std::string> result;
    // Keeps the order of the list, so comparing names also checks the sorting, which ignores case:
    // a.htm comes before B.HTM.
    for (int32_t i = 0; i < list.count; ++i) result.push_back(list.entries[i].name);
    return result;
  }

  fs::path folder_;
};

// A nonzero directories field searches directories instead of files. In attributes, a plain bit
// admits entries that are otherwise left out, and the same bit shifted by 8 demands it. With the
// directory bit alone "*" finds 4 files and 4 directories, and with both bits just the 4
// directories.
struct SearchCase {
  int32_t directories;
  const char* pattern;
  uint32_t attributes;
  int32_t count;
  std::vector<std::string> listed;
};

TEST_F(XuFilesTest, PatternsAndAttributes) {
  const std::vector<SearchCase> cases = {
      {0, "*", 0, 4, {"a.htm", "B.HTM", "c.txt", "readonly.txt"}},
      {0, "*.htm", 0, 2, {"a.htm", "B.HTM"}},
      {0, "*.htm", XU_FILE_HIDDEN, 3, {".hidden.htm", "a.htm", "B.HTM"}},
      {0, "?.txt", 0, 1, {"c.txt"}},
      {0, "*", XU_FILE_READONLY << 8, 1, {"readonly.txt"}},
      {0, "*", XU_FILE_DIRECTORY, 8,
       {".", "..", "a.htm", "B.HTM", "c.txt", "readonly.txt", "sub1", "sub2"}},
      {0, "*", XU_FILE_DIRECTORY | XU_FILE_DIRECTORY << 8, 4, {".", "..", "sub1", "sub2"}},
      // Listing directories leaves out "." but counting does not.
      {1, "*", 0, 5, {"..", ".hiddendir", "sub1", "sub2"}},
      {1, "sub?", 0, 2, {"sub1", "sub2"}},
      {1, "*.htm", 0, 0, {}},
      {0, "*.none", 0, 0, {}},
  };
  for (const auto& c : cases) {
    const std::string text = pattern(c.pattern);
    EXPECT_EQ(XuCountFiles(c.directories, text.c_str(), c.attributes), c.count)
        << c.pattern << " directories " << c.directories << " attributes " << c.attributes;
    // Left uninitialised, since the list call fills in the fields itself.
    XuFileList list;
    EXPECT_EQ(XuListFiles(c.directories, text.c_str(), &list, c.attributes),
              static_cast<int32_t>(c.listed.size()))
        << c.pattern;
    EXPECT_EQ(names(list), c.listed) << c.pattern;
    free(list.entries);
  }
}

// Only "*" and "?" are wildcards: brackets and backslashes match themselves.
TEST_F(XuFilesTest, BracketsAndBackslashesAreOrdinaryCharacters) {
  // If brackets formed a character set, the pattern page[1].htm would find page1.htm instead. The
  // pattern page?.htm misses page[1].htm because ? stands for one character, not three.
  for (const char* name : {"page[1].htm", "page1.htm", "back\\slash.htm", "backxslash.htm"})
    write(name, 1);
  const std::vector<SearchCase> cases = {
      {0, "page[1].htm", 0, 1, {"page[1].htm"}},
      {0, "page[?].htm", 0, 1, {"page[1].htm"}},
      {0, "page?.htm", 0, 1, {"page1.htm"}},
      {0, "back\\slash.htm", 0, 1, {"back\\slash.htm"}},
  };
  for (const auto& c : cases) {
    const std::string text = pattern(c.pattern);
    EXPECT_EQ(XuCountFiles(c.directories, text.c_str(), c.attributes), c.count) << c.pattern;
    XuFileList list;
    XuListFiles(c.directories, text.c_str(), &list, c.attributes);
    EXPECT_EQ(names(list), c.listed) << c.pattern;
    free(list.entries);
  }
}

TEST_F(XuFilesTest, SizesAttributesAndTimes) {
  struct tm when {};
  when.tm_year = 2001 - 1900;
  // Months count from 0 here, so 1 is February and the entry reports 2.
  when.tm_mon = 1;
  when.tm_mday = 3;
  when.tm_hour = 4;
  when.tm_min = 5;
  when.tm_sec = 7;
  when.tm_isdst = -1;
  // Sets both the access and the modification time, from local time.
  const struct timespec times[2] = {{mktime(&when), 0}, {mktime(&when), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (folder_ / "a.htm").c_str(), times, 0), 0);

  XuFileList list;
  ASSERT_EQ(XuListFiles(0, pattern("*").c_str(), &list, XU_FILE_DIRECTORY), 8);
  uint32_t totalSize = 0, totalAllocated = 0;
  // The totals cover all 8 entries, including the directories and the two dot names.
  for (int32_t i = 0; i < list.count; ++i) {
    struct stat info;
    ASSERT_EQ(stat((folder_ / list.entries[i].name).c_str(), &info), 0);
    totalSize += info.st_size;
    // st_blocks counts units of 512 bytes, so this is the space taken on disk, which can differ
    // from the file size.
    totalAllocated += info.st_blocks * 512;
  }
  EXPECT_EQ(list.totalSize, totalSize);
  EXPECT_EQ(list.totalAllocated, totalAllocated);

  // Index 2, because "." and ".." sort first. B.HTM is then 3, readonly.txt 5 and sub1 6.
  const XuFileEntry& a = list.entries[2];
  ASSERT_STREQ(a.name, "a.htm");
  EXPECT_EQ(a.size, 10u);
  EXPECT_EQ(a.attributes, 0u);
  EXPECT_EQ(a.year, 2001);
  EXPECT_EQ(a.month, 2);
  EXPECT_EQ(a.day, 3);
  EXPECT_EQ(a.hour, 4);
  EXPECT_EQ(a.minute, 5);
  EXPECT_EQ(a.second, 7);
  EXPECT_EQ(list.entries[3].size, 3u);
  EXPECT_EQ(list.entries[5].attributes, XU_FILE_READONLY);
  EXPECT_EQ(list.entries[6].attributes, XU_FILE_DIRECTORY);
  free(list.entries);
}

TEST_F(XuFilesTest, UnreadableDirectoryIsAnError) {
  // One folder doesn't exist and the other is a plain file. Both give -1, unlike a readable folder
  // without matches, which gives 0.
  for (const std::string& text : {pattern("missing/*"), pattern("a.htm/*")}) {
    EXPECT_EQ(XuCountFiles(0, text.c_str(), 0), -1) << text;
    EXPECT_EQ(XuCountFiles(1, text.c_str(), 0), -1) << text;
    XuFileList list;
    // Filled with garbage to prove that a failing call still resets the list.
    std::memset(&list, 0x5A, sizeof list);
    EXPECT_EQ(XuListFiles(1, text.c_str(), &list, 0), -1) << text;
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.entries, nullptr);
    EXPECT_EQ(list.totalSize, 0u);
  }
}

}  // namespace
