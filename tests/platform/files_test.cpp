// Replacements of whole files: nothing under the name until commit, the new file's and
// the replaced file's permissions, and nothing left behind by a replacement given up; a
// name given to a file in place of another, with nothing left beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files.h"

namespace {

namespace fs = std::filesystem;

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

class Files : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korvid-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }
  size_t entries() { return size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator())); }
  std::string dir;
};

TEST_F(Files, ReplacementAppearsWholeAtCommit) {
  const std::string name = dir + "/new.txt";
  mode_t mask = umask(022);
  {
    pm::FileReplacement r(name, 0664);
    ASSERT_NE(r.stream(), nullptr);
    fputs("first", r.stream());
    EXPECT_FALSE(fs::exists(name));
    EXPECT_TRUE(r.commit());
    EXPECT_FALSE(r.commit());   // once
  }
  umask(mask);
  EXPECT_EQ(contents(name), "first");
  EXPECT_EQ(fs::status(name).permissions(), fs::perms(0644));
  EXPECT_EQ(entries(), 1u);

  chmod(name.c_str(), 0600);
  {
    pm::FileReplacement r(name);
    fputs("second", r.stream());
    EXPECT_TRUE(r.commit());
  }
  EXPECT_EQ(contents(name), "second");
  EXPECT_EQ(fs::status(name).permissions(), fs::perms(0600));
}

TEST_F(Files, ReplacementGivenUpLeavesTheOldFile) {
  const std::string name = dir + "/kept.txt";
  std::ofstream(name) << "old";
  {
    pm::FileReplacement r(name);
    ASSERT_NE(r.stream(), nullptr);
    fputs("half", r.stream());
  }
  EXPECT_EQ(contents(name), "old");
  EXPECT_EQ(entries(), 1u);
  // A folder, or a folder that is not there, takes no replacement.
  fs::create_directory(dir + "/sub");
  for (const std::string& target : {dir + "/sub", dir + "/none/x"}) {
    pm::FileReplacement r(target);
    EXPECT_EQ(r.stream(), nullptr) << target;
    EXPECT_FALSE(r.commit()) << target;
  }
  EXPECT_TRUE(fs::is_empty(dir + "/sub"));
}

// The name leads to the other file at once; given again while it already does (the two
// names are then links of one file, where a rename does nothing), nothing is left either.
TEST_F(Files, ALinkTakesThePlaceOfTheNameAndLeavesNothingBeside) {
  const std::string file = dir + "/file", name = dir + "/name";
  std::ofstream(file) << "new";
  std::ofstream(name) << "old";
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(pm::linkReplacing(file, name)) << round;
    EXPECT_EQ(contents(name), "new");
    EXPECT_TRUE(fs::equivalent(file, name));
    EXPECT_EQ(entries(), 2u) << round;
  }
  // Without the file the name stays as it was.
  fs::remove(file);
  EXPECT_FALSE(pm::linkReplacing(file, name));
  EXPECT_EQ(contents(name), "new");
  EXPECT_EQ(entries(), 1u);
}

}  // namespace
