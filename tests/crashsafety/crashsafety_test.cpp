// Each data file's saves killed with SIGKILL at random moments: after every kill the file
// reads as the last save that ended or the one that was under way, nothing is set aside as
// damaged, and the next open leaves no temporary file of the killed writer behind.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "crashsafety/datafiles.h"

extern char** environ;

namespace {

using crashsafety::DataFile;

// The writer, killed: which saves it reported whole.
struct WriterRun {
  uint32_t first = 0, last = 0;   // 0: none reported
  bool started = false;
};

bool readSaved(int fd, uint32_t* n) {
  pollfd p{fd, POLLIN, 0};
  // Within 30 s even for a slow (instrumented) start.
  return poll(&p, 1, 30000) == 1 && read(fd, n, sizeof *n) == sizeof *n;
}

// Starts the writer and kills it at a random moment of a save: after its first two saves,
// a random part of the time the second took, since saves follow each other without a
// pause. So kills land before, inside and after every step of a save at any speed.
WriterRun killWriterOnce(const DataFile& file, const std::string& path, std::mt19937& rng) {
  WriterRun run;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  std::string name = file.name;
  char* argv[] = {const_cast<char*>(KORVID_CRASH_WRITER), name.data(),
                  const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = 0;
  bool spawned = posix_spawn(&pid, KORVID_CRASH_WRITER, &actions, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (!spawned) {
    close(fds[0]);
    return run;
  }
  using Clock = std::chrono::steady_clock;
  uint32_t n = 0;
  if (readSaved(fds[0], &n)) {
    run.first = run.last = n;
    Clock::time_point firstEnd = Clock::now();
    if (readSaved(fds[0], &n)) {
      run.started = true;
      run.last = n;
      auto period = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - firstEnd);
      std::this_thread::sleep_for(std::chrono::microseconds(
          std::uniform_int_distribution<int64_t>(0, period.count())(rng)));
    }
  }
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  while (read(fds[0], &n, sizeof n) == sizeof n) run.last = n;
  close(fds[0]);
  return run;
}

// The folder's files other than the data file and the file its store keeps beside it.
std::vector<std::string> othersIn(const std::string& folder, const DataFile* file) {
  std::vector<std::string> out;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      if (file && (n == file->fileName || (file->companion && n == file->companion))) continue;
      out.push_back(n);
    }
    closedir(d);
  }
  return out;
}

class CrashSafety : public testing::TestWithParam<const char*> {
 protected:
  // The data home of a process is chosen once: every data file is saved in this one folder,
  // emptied after each.
  static void SetUpTestSuite() {
    const char* base = getenv("KORVID_HOME");
    folder = std::string(base && *base ? base : "/tmp") + "/crash-XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
  }
  static void TearDownTestSuite() { rmdir(folder.c_str()); }
  void TearDown() override {
    for (const std::string& o : othersIn(folder, nullptr)) unlink((folder + "/" + o).c_str());
  }
  static std::string folder;
};

std::string CrashSafety::folder;

TEST_P(CrashSafety, KilledSavesLeaveTheLastSaveOrTheNextWhole) {
  const DataFile* file = crashsafety::findDataFile(GetParam());
  ASSERT_NE(file, nullptr);
  const std::string path = folder + "/" + file->fileName;

  unsigned seed = std::random_device{}();
  std::mt19937 rng(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  uint32_t held = 0;   // what the file holds: no file yet
  int duringWrite = 0, leftAfter = 0;
  std::vector<std::string> leftNames;
  for (int kill = 0; kill < file->kills; ++kill) {
    WriterRun run = killWriterOnce(*file, path, rng);
    ASSERT_TRUE(run.started) << "the writer made no two saves (kill " << kill << ")";
    // The writer goes on from what the file holds.
    ASSERT_EQ(run.first, held + 1) << "kill " << kill;
    // A file beside the data file now is the killed save's own.
    if (!othersIn(folder, file).empty()) ++duringWrite;

    uint32_t now = 0;
    std::string why;
    ASSERT_TRUE(file->readBack(path, &now, &why)) << why << " (kill " << kill << ")";
    ASSERT_TRUE(now == run.last || now == run.last + 1)
        << "the file holds generation " << now << " after saves up to " << run.last
        << " ended (kill " << kill << ")";
    held = now;

    std::vector<std::string> others = othersIn(folder, file);
    for (const std::string& o : others)
      ASSERT_EQ(o.find(".bad"), std::string::npos) << "set aside as damaged: " << o;
    // Stale temporary files: the open above, the first since the kill, must have removed
    // the killed writer's. Fails until the store removes a gone writer's temporary files
    // when it opens the file; kept failing on purpose until then, not disabled.
    if (!others.empty()) {
      ++leftAfter;
      if (leftNames.size() < 5) leftNames.push_back(others.front());
      for (const std::string& o : others) unlink((folder + "/" + o).c_str());
    }
  }
  // Without kills in the middle of writing the file the test proves nothing.
  EXPECT_GE(duringWrite, file->kills / 30) << "kills that caught the file being written";
  EXPECT_EQ(leftAfter, 0) << "NO TEMPORARY FILE SURVIVES THE NEXT OPEN: after " << leftAfter
                          << " of " << file->kills << " kills a file beside " << file->fileName
                          << " survived the next open, for example " << leftNames.front();
}

std::vector<const char*> names() {
  std::vector<const char*> out;
  for (const DataFile& f : crashsafety::dataFiles()) out.push_back(f.name);
  return out;
}

INSTANTIATE_TEST_SUITE_P(DataFiles, CrashSafety, testing::ValuesIn(names()),
                         [](const testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

}  // namespace
