// Starting programs: arguments arrive as given, the working directory, the notification
// with the exit code, and nothing left behind by a start that fails.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/window.h"
#include "support/pump.h"

namespace {

// Starts real child processes through pm::startProcess and checks what they receive, what is
// reported when they end and what a failed start leaves behind; pm::splitCommandLine is checked
// from a table. The fixture's window hands its messages to notifyProc, which appends each
// termination notice to the file-wide vector ended. Tests pump messages until that vector fills or
// a time limit passes, so it has to be empty before a start whose notice is awaited.
struct Ended {
  pm::MPARAM pid, status;
};
std::vector<Ended> ended;

pm::MRESULT notifyProc(pm::HWND hwnd, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  if (msg == pm::WM_APPTERMINATENOTIFY) {
    ended.push_back({mp1, mp2});
    return 0;
  }
  return pm::defWindowProc(hwnd, msg, mp1, mp2);
}

// Children of this process that have ended but were not reaped.
int zombieChildren() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    // Skips entries such as "self"; the cast matters because isdigit is undefined for negative
    // char values.
    if (!isdigit(static_cast<unsigned char>(entry.path().filename().string()[0]))) continue;
    std::ifstream in(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The stat text reads "pid (name) state ppid ...", and the name may itself hold spaces or
    // parentheses, so parsing starts after the last one. "12 (a) b) Z 7" yields state Z and parent
    // 7.
    size_t close = text.rfind(')');
    // A process can vanish between the listing and the read, which leaves the text empty.
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 1));
    char state;
    int ppid;
    if (rest >> state >> ppid && ppid == getpid() && state == 'Z') ++count;
  }
  return count;
}

class Process : public ::testing::Test {
 protected:
  void SetUp() override {
    pm::registerClass("ProcessTestNotify", notifyProc, 0, 0);
    notify = pm::createWindow(pm::HWND_OBJECT, "ProcessTestNotify", "", 0, 0, 0, 0, 0, 0,
                              pm::HWND_TOP, 0);
    // mkdtemp replaces the X's in place, so this must be a writable array.
    char pattern[] = "/tmp/korvid-process-XXXXXX";
    dir = mkdtemp(pattern);
    ended.clear();
  }
  void TearDown() override {
    pm::destroyWindow(notify);
    std::filesystem::remove_all(dir);
  }
  // Runs a fixed shell script with args as its positional parameters and waits for its end.
  int32_t runScript(const std::string& script, const std::vector<std::string>& args,
                    const char* workDir = nullptr) {
    // With sh -c the word after the script becomes $0; the second "sh" fills that place so that
    // args begin at $1.
    std::vector<std::string> argv{"sh", "-c", script, "sh"};
    argv.insert(argv.end(), args.begin(), args.end());
    int32_t pid = pm::startProcess("sh", argv, workDir, notify);
    // A timeout is not returned; the caller sees it only as an empty ended.
    if (pid > 0) testsupport::pumpUntil([] { return !ended.empty(); }, 5000);
    return pid;
  }
  std::string read(const std::string& name) {
    std::ifstream in(dir + "/" + name);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  pm::HWND notify = 0;
  std::string dir;
};

TEST_F(Process, ArgumentsArriveOneByOne) {
  const std::vector<std::string> args{"two words", "it's \"quoted\"", "a;b", "$(touch x)",
                                      "line\nbreak", "", "`id`"};
  // printf reuses its format for each argument and ends each with a zero byte, the one byte an
  // argument cannot contain, so line breaks and empty arguments stay distinguishable.
  std::vector<std::string> argv{"sh", "-c", "printf '%s\\0' \"$@\" > args.out", "sh"};
  argv.insert(argv.end(), args.begin(), args.end());
  ASSERT_GT(pm::startProcess("sh", argv, dir.c_str(), notify), 0);
  ASSERT_TRUE(testsupport::pumpUntil([] { return !ended.empty(); }, 5000));
  std::string out = read("args.out");
  std::vector<std::string> got;
  // Two adjacent zeros give end == start and thus an empty word.
  for (size_t start = 0, end; (end = out.find('\0', start)) != std::string::npos;
       start = end + 1)
    got.push_back(out.substr(start, end - start));
  EXPECT_EQ(got, args);
  EXPECT_FALSE(std::filesystem::exists(dir + "/x"));
}

TEST_F(Process, RunsInTheWorkingDirectory) {
  ASSERT_GT(runScript("pwd > where.out", {}, dir.c_str()), 0);
  // The temporary path may lead through a symbolic link, so the resolved path is compared;
  // realpath allocates it, hence the free.
  char* real = realpath(dir.c_str(), nullptr);
  EXPECT_EQ(read("where.out"), std::string(real) + "\n");
  free(real);
}

TEST_F(Process, NotifyWindowGetsProcessIdAndExitCode) {
  struct Case {
    const char* script;
    pm::MPARAM status;
  } cases[] = {{"exit 0", 0}, {"exit 7", 7}, {"kill -TERM $$", 128 + SIGTERM}};
  for (const Case& c : cases) {
    // A notice left from the previous case would end the wait at once.
    ended.clear();
    int32_t pid = runScript(c.script, {});
    ASSERT_GT(pid, 0) << c.script;
    ASSERT_EQ(ended.size(), 1u) << c.script;
    EXPECT_EQ(ended[0].pid, pid) << c.script;
    EXPECT_EQ(ended[0].status, c.status) << c.script;
  }
}

TEST_F(Process, ChildGetsNoneOfOurFiles) {
  int fd = open("/dev/null", O_RDONLY);  // without close-on-exec
  ASSERT_GE(fd, 0);
  // dup2 never copies the close-on-exec flag, so a plain fork and exec would pass 57 on.
  ASSERT_EQ(dup2(fd, 57), 57);
  close(fd);
  // Status 1 means descriptor 57 leaked into the shell, 2 that standard error is missing.
  ASSERT_GT(runScript("test -e /proc/$$/fd/57 && exit 1; test -e /proc/$$/fd/2 || exit 2", {}), 0);
  close(57);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].status, 0);
}

TEST_F(Process, ChildWithoutNotifyWindowIsReaped) {
  int32_t pid = pm::startProcess("true", {}, nullptr, 0);
  ASSERT_GT(pid, 0);
  // Signal 0 only probes, and it still succeeds on a zombie, so failure means the child was
  // reaped.
  EXPECT_TRUE(testsupport::pumpUntil([pid] { return kill(pid, 0) != 0; }, 5000));
}

TEST_F(Process, FailedStartReturnsZeroAndLeavesNoZombie) {
  int before = zombieChildren();
  pid_t unreaped = fork();   // shows that an unreaped child is seen
  if (unreaped == 0) _exit(0);
  ASSERT_GT(unreaped, 0);
  EXPECT_TRUE(testsupport::pumpUntil([&] { return zombieChildren() == before + 1; }));
  waitpid(unreaped, nullptr, 0);
  EXPECT_EQ(zombieChildren(), before);
  struct Case {
    const char* program;
    const char* workDir;
  } cases[] = {{"/nonexistent/program", nullptr},
               {"korvid-no-such-program-on-path", nullptr},
               {"true", "/nonexistent/directory"},
               {"", nullptr}};
  for (const Case& c : cases) EXPECT_EQ(pm::startProcess(c.program, {}, c.workDir, notify), 0)
      << c.program;
  // Gives a mistaken notice time to arrive before ended is checked.
  testsupport::pumpFor(50);
  EXPECT_EQ(zombieChildren(), before);
  EXPECT_TRUE(ended.empty());
}

// Words as a shell quotes them, and nothing a shell would expand.
TEST(SplitCommandLine, QuotesMakeWordsAndNothingExpands) {
  using Words = std::vector<std::string>;
  struct Case {
    const char* text;
    bool ok;
    Words words;
  } cases[] = {
      {"-o %f %u", true, {"-o", "%f", "%u"}},
      {"  'a b'  \"c  d\" e\\ f ", true, {"a b", "c  d", "e f"}},
      {"$(id) `id` ~ * a;b |x", true, {"$(id)", "`id`", "~", "*", "a;b", "|x"}},
      {"\"$HOME\" '$HOME'", true, {"$HOME", "$HOME"}},
      {"''", true, {""}},
      {"", true, {}},
      {" \t ", true, {}},
      {"'open", false, {}},
      {"a \"b", false, {}},
  };
  for (const Case& c : cases) {
    // The stale word shows that the output is replaced, even on failure or empty text.
    Words words{"left over"};
    EXPECT_EQ(pm::splitCommandLine(c.text, &words), c.ok) << c.text;
    EXPECT_EQ(words, c.words) << c.text;
  }
}

}  // namespace
