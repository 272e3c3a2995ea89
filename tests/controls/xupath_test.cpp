// Path parts, directory changes, the program's directory and loaded libraries' files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "controls/xupath.h"

namespace fs = std::filesystem;

namespace {

// One path and the four parts expected of it. The directory keeps its closing slash and the
// extension its dot, so directory, name and extension joined give the path back whenever nothing
// was cut.
struct PartsCase {
  std::string path, directory, name, extension, fileName;
};

TEST(XuPathTest, PartsOfPaths) {
  // The directory is 302 characters long, so its expected first 255 are the slash and 254 letters,
  // and the closing slash is lost. The extension behind a 300-character name is still found, so
  // the path is split before the parts are cut. The file name is cut as a whole and loses its
  // extension.
  const std::string longDir = "/" + std::string(300, 'd') + "/";
  const std::string longName = std::string(300, 'n');
  const std::vector<PartsCase> cases = {
      {"/home/me/page.htm", "/home/me/", "page", ".htm", "page.htm"},
      {"page.tar.gz", "", "page.tar", ".gz", "page.tar.gz"},
      {"/a.b/file", "/a.b/", "file", "", "file"},
      {"/file.txt", "/", "file", ".txt", "file.txt"},
      {"/home/me/", "/home/me/", "", "", ""},
      {".profile", "", "", ".profile", ".profile"},
      {"", "", "", "", ""},
      // Each part is cut to 255 characters.
      {longDir + longName + ".x", longDir.substr(0, 255), longName.substr(0, 255), ".x",
       longName.substr(0, 255)},
  };
  for (const auto& c : cases) {
    const char* path = c.path.c_str();
    EXPECT_EQ(XuPathDirectory(path), c.directory) << c.path.substr(0, 40);
    EXPECT_EQ(XuPathName(path), c.name) << c.path.substr(0, 40);
    EXPECT_EQ(XuPathExtension(path), c.extension) << c.path.substr(0, 40);
    EXPECT_EQ(XuPathFileName(path), c.fileName) << c.path.substr(0, 40);
  }
}

class XuPathDirectoryTest : public testing::Test {
 protected:
  void SetUp() override {
    // The working directory belongs to the whole process, so it is kept here for TearDown to
    // restore.
    start_ = fs::current_path();
    char name[] = "/tmp/xupath-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    // current_path() reports resolved paths. Without canonical() the comparisons would fail where
    // /tmp is a symbolic link.
    folder_ = fs::canonical(name);
    fs::create_directory(folder_ / "sub");
  }
  void TearDown() override {
    // Leave the folder before removing it, or the next test would start in a directory that no
    // longer exists.
    fs::current_path(start_);
    fs::remove_all(folder_);
  }
  fs::path start_, folder_;
};

TEST_F(XuPathDirectoryTest, ChangeToPathDirectory) {
  // Each step starts where the one before ended: "../file.txt" leads from sub up to the folder,
  // and a missing directory gives 0 and leaves the process where it was.
  EXPECT_EQ(XuChangeToPathDirectory((folder_ / "sub" / "file.txt").c_str()), 1);
  EXPECT_EQ(fs::current_path(), folder_ / "sub");
  EXPECT_EQ(XuChangeToPathDirectory("file.txt"), 1);  // no directory: stays
  EXPECT_EQ(fs::current_path(), folder_ / "sub");
  EXPECT_EQ(XuChangeToPathDirectory("../file.txt"), 1);
  EXPECT_EQ(fs::current_path(), folder_);
  EXPECT_EQ(XuChangeToPathDirectory((folder_ / "missing" / "file.txt").c_str()), 0);
  EXPECT_EQ(fs::current_path(), folder_);
  EXPECT_EQ(XuChangeToPathDirectory("/x"), 1);
  EXPECT_EQ(fs::current_path(), fs::path("/"));
}

TEST_F(XuPathDirectoryTest, ProgramDirectoryHoldsTheProgram) {
  const char* directory = XuProgramDirectory();
  ASSERT_NE(directory, nullptr);
  const std::string text = directory;
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '/');
  const fs::path program = fs::read_symlink("/proc/self/exe");
  struct stat expected, found;
  ASSERT_EQ(stat("/proc/self/exe", &expected), 0);
  // Comparing the inode proves that the directory holds this very program, even if the two paths
  // are spelled differently.
  ASSERT_EQ(stat((text + program.filename().string()).c_str(), &found), 0);
  EXPECT_EQ(found.st_ino, expected.st_ino);

  EXPECT_EQ(XuChangeToProgramDirectory(), 1);
  // current_path() has no closing slash, so the last character is taken off before comparing.
  EXPECT_EQ(fs::current_path(), fs::path(text.substr(0, text.size() - 1)));
}

struct ModuleCase {
  const char* module;
  const char* fileName;  // nullptr: not found
};

TEST(XuPathTest, QueryModuleFileOfLoadedLibraries) {
  // Names match whatever their case, and a DLL name is turned into a library's: C.DLL has the base
  // C and finds libc.so.6.
  const ModuleCase cases[] = {
      {"libc.so.6", "libc.so.6"},
      {"LIBC.SO.6", "libc.so.6"},
      {"C.DLL", "libc.so.6"},
      {"STDC++.DLL", "libstdc++.so.6"},
      {"NOSUCHLIB.DLL", nullptr},
      {"libc", nullptr},  // the base of "libc" is "libc", which no loaded library has
  };
  for (const auto& c : cases) {
    // The marker text shows that a failed query leaves the caller's buffer alone.
    char path[260] = "unchanged";
    const int32_t size = XuQueryModuleFile(c.module, path, sizeof path);
    if (!c.fileName) {
      EXPECT_EQ(size, -1) << c.module;
      EXPECT_STREQ(path, "unchanged") << c.module;
      continue;
    }
    EXPECT_EQ(path[0], '/') << c.module;
    EXPECT_EQ(fs::path(path).filename(), c.fileName) << c.module;
    struct stat info;
    ASSERT_EQ(stat(path, &info), 0) << path;
    // The result is the size of the library's file in bytes, not the length of its path.
    EXPECT_EQ(size, info.st_size) << c.module;
    EXPECT_GT(size, 0) << c.module;
  }
  // Eight bytes cannot hold even the bare file name with its zero, so the query fails as a whole
  // instead of giving a cut path.
  char small[8] = "same";
  EXPECT_EQ(XuQueryModuleFile("libc.so.6", small, sizeof small), -1);
  EXPECT_STREQ(small, "same");
}

}  // namespace
