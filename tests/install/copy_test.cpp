// The installer's copies: files and folders into the target, nothing written through a
// link, and no half file under its name after a stop or a full disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "install/copy.h"
#include "install/fixture.h"

namespace {

using namespace installtest;

bool always() { return true; }

// Names in the folder and below it that a copy left on its way.
std::vector<std::string> leftovers(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.path().filename().string().rfind(".KD-", 0) == 0) found.push_back(e.path());
  return found;
}

TEST(InstallCopy, FilesAndFoldersWithTheirContents) {
  fs::path src = freshFolder("source"), dst = freshFolder("target");
  writeFile(src / "prog", "#!/bin/sh\n");
  chmod((src / "prog").c_str(), 0755);
  writeFile(src / "help" / "a.html", "a");
  writeFile(src / "help" / "deep" / "b.html", "b");
  fs::create_symlink("a.html", src / "help" / "alias.html");
  writeFile(dst / "prog", "old program");
  writeFile(dst / "help" / "mine.txt", "kept");
  writeFile(src / "lib" / "x.so", "library");

  EXPECT_EQ(InstallCopy((src / "prog").c_str(), dst.c_str(), "prog", always), 0);
  EXPECT_EQ(InstallCopy((src / "help").c_str(), dst.c_str(), "help", always), 0);
  EXPECT_EQ(InstallCopy((src / "lib" / "x.so").c_str(), dst.c_str(), "lib\\sub\\x.so", always), 0);

  EXPECT_EQ(readFile(dst / "prog"), "#!/bin/sh\n");
  EXPECT_EQ(fs::status(dst / "prog").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  EXPECT_EQ(readFile(dst / "help" / "deep" / "b.html"), "b");
  EXPECT_EQ(readFile(dst / "help" / "mine.txt"), "kept");
  EXPECT_TRUE(fs::is_symlink(dst / "help" / "alias.html"));
  EXPECT_EQ(fs::read_symlink(dst / "help" / "alias.html"), "a.html");
  EXPECT_EQ(readFile(dst / "lib" / "sub" / "x.so"), "library");
  EXPECT_TRUE(leftovers(dst).empty());
}

TEST(InstallCopy, NothingIsWrittenThroughALink) {
  fs::path src = freshFolder("source"), dst = freshFolder("target"), outside = freshFolder("outside");
  writeFile(src / "x", "new");
  writeFile(outside / "x", "outside");
  fs::create_directory_symlink(outside, dst / "sub");
  EXPECT_EQ(InstallCopy((src / "x").c_str(), dst.c_str(), "sub\\x", always), ENOTDIR);
  fs::create_symlink(outside, dst / "folder");
  EXPECT_EQ(InstallCopy(src.c_str(), dst.c_str(), "folder", always), ENOTDIR);
  // A link where the file goes is replaced by the file; what it pointed to stays.
  fs::create_symlink(outside / "x", dst / "x");
  EXPECT_EQ(InstallCopy((src / "x").c_str(), dst.c_str(), "x", always), 0);
  EXPECT_FALSE(fs::is_symlink(dst / "x"));
  EXPECT_EQ(readFile(dst / "x"), "new");
  EXPECT_EQ(readFile(outside / "x"), "outside");
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
}

TEST(InstallCopy, MissingSourceAndStops) {
  fs::path src = freshFolder("source"), dst = freshFolder("target");
  EXPECT_EQ(InstallCopy((src / "gone").c_str(), dst.c_str(), "gone", always), ENOENT);
  writeFile(src / "big", std::string(1 << 20, 'b'));
  writeFile(dst / "big", "the old one");
  int asked = 0;
  auto stopAfterOneBlock = [&asked] { return ++asked < 2; };
  EXPECT_EQ(InstallCopy((src / "big").c_str(), dst.c_str(), "big", stopAfterOneBlock), COPY_STOPPED);
  EXPECT_EQ(readFile(dst / "big"), "the old one");
  writeFile(src / "tree" / "a", "a");
  writeFile(src / "tree" / "b", "b");
  EXPECT_EQ(InstallCopy((src / "tree").c_str(), dst.c_str(), "tree", [] { return false; }), COPY_STOPPED);
  EXPECT_TRUE(leftovers(dst).empty());
}

// A full disk fails the copy with its error and leaves nothing under the name. The test
// runs itself again in a mount namespace of its own with a small tmpfs as the target.
TEST(InstallCopyFull, AFullDiskLeavesNoHalfFile) {
  if (const char* full = getenv("KORVID_FULL_TARGET")) {
    fs::path src = freshFolder("source");
    writeFile(src / "big", std::string(256 * 1024, 'b'));
    EXPECT_EQ(InstallCopy((src / "big").c_str(), full, "big", always), ENOSPC);
    EXPECT_FALSE(fs::exists(fs::path(full) / "big"));
    EXPECT_TRUE(leftovers(full).empty());
    return;
  }
  fs::path mountPoint = freshFolder("small");
  std::string probe = "unshare -m sh -c 'mount -t tmpfs -o size=64k tmpfs " + mountPoint.string() +
                      "' >/dev/null 2>&1";
  if (geteuid() != 0 || std::system(probe.c_str()) != 0)
    GTEST_SKIP() << "needs a mount namespace of its own with a tmpfs in it";
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = '\0';
  std::string cmd = "KORVID_FULL_TARGET=" + mountPoint.string() +
                    " unshare -m sh -c 'mount -t tmpfs -o size=64k tmpfs \"$1\" && exec \"$0\" "
                    "--gtest_filter=InstallCopyFull.*' '" + self + "' '" + mountPoint.string() +
                    "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

}  // namespace
