// Shared blocks and messages between processes: the block's layout, owners that have ended,
// blocks of other users, a message handled by a window of a second real process, and the
// message port against clients that send nothing, too much, or as another user.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/fsuid.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/ipc.h"
#include "platform/process.h"
#include "platform/window.h"
#include "support/pump.h"

namespace {

constexpr uint32_t kAsk = pm::WM_USER + 1;   // result mp1 * 2 + mp2
constexpr uint32_t kQuit = pm::WM_USER + 2;
constexpr const char* kPeerVariable = "KORVID_IPC_PEER";

struct Got {
  uint32_t msg;
  pm::MPARAM mp1, mp2;
};
std::vector<Got> got;
bool peerQuit = false;
const char* blockName = nullptr;   // the block a peer process answers through

pm::MRESULT recorderProc(pm::HWND hwnd, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  if (msg == kAsk) {
    got.push_back({msg, mp1, mp2});
    if (blockName != nullptr) {
      std::string note = "handled " + std::to_string(mp1);
      pm::shareWrite(blockName, note.c_str(), uint32_t(note.size() + 1), nullptr);
    }
    return mp1 * 2 + mp2;
  }
  if (msg == kQuit) {
    peerQuit = true;
    return 1;
  }
  if (msg == pm::WM_APPTERMINATENOTIFY) {
    got.push_back({msg, mp1, mp2});
    return 0;
  }
  return pm::defWindowProc(hwnd, msg, mp1, mp2);
}

pm::HWND makeRecorder() {
  pm::registerClass("IpcTestRecorder", recorderProc, 0, 0);
  return pm::createWindow(pm::HWND_OBJECT, "IpcTestRecorder", "", 0, 0, 0, 0, 0, 0,
                          pm::HWND_TOP, 0);
}

// The block as the offsets give it, written by hand the way another process would.
struct RawHeader {
  uint32_t value;
  int32_t ownerPid;
  uint64_t ownerStart;
  uint32_t length;
  uint8_t reserved[12];
};

class Share : public ::testing::Test {
 protected:
  void SetUp() override {
    name = "KorvidTest" + std::to_string(getpid()) + "." +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    object = pm::shareObjectName(name.c_str());
    got.clear();
  }
  void TearDown() override { shm_unlink(object.c_str()); }
  // Makes the object by hand with the given size and header.
  void writeRaw(const RawHeader& h, off_t size = pm::shareBlockBytes) {
    int fd = shm_open(object.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, size), 0);
    if (size >= off_t(sizeof h)) {
      ASSERT_EQ(pwrite(fd, &h, sizeof h, 0), ssize_t(sizeof h));
    }
    close(fd);
  }
  RawHeader readRaw() {
    RawHeader h{};
    int fd = shm_open(object.c_str(), O_RDONLY, 0);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(pread(fd, &h, sizeof h, 0), ssize_t(sizeof h));
    close(fd);
    return h;
  }
  std::string name, object;
};

TEST_F(Share, NameIsPerUser) {
  EXPECT_EQ(pm::shareObjectName("KORVID.200"), "/KORVID.200." + std::to_string(geteuid()));
  for (const char* bad : {"", "a/b", "/KORVID"}) {
    EXPECT_EQ(pm::shareObjectName(bad), "") << bad;
    EXPECT_EQ(pm::shareCreate(bad, 1, nullptr), pm::ShareOpen::failed) << bad;
  }
}

TEST_F(Share, AnotherUsersNameSpaceIsSeparate) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  ASSERT_EQ(pm::shareCreate(name.c_str(), 9, nullptr), pm::ShareOpen::created);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (seteuid(65534) != 0) _exit(3);
    uint32_t found = 0;
    pm::ShareOpen r = pm::shareCreate(name.c_str(), 5, &found);
    _exit(r == pm::ShareOpen::created ? 0 : r == pm::ShareOpen::found ? 1 : 2);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  shm_unlink(("/" + name + ".65534").c_str());
  // The other user's message port, which the child opened as the block's owner.
  std::error_code ignored;
  std::filesystem::remove("/tmp/korvid-65534/" + std::to_string(child) + ".sock", ignored);
  std::filesystem::remove("/tmp/korvid-65534", ignored);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(readRaw().value, 9u);
}

TEST_F(Share, CreateThenFindAndRoundTrip) {
  uint32_t found = 0;
  EXPECT_FALSE(pm::shareRead(name.c_str(), nullptr, nullptr, 0, nullptr));
  EXPECT_FALSE(pm::shareWrite(name.c_str(), "x", 2, nullptr));
  ASSERT_EQ(pm::shareCreate(name.c_str(), 0x1234, &found), pm::ShareOpen::created);
  EXPECT_EQ(pm::shareCreate(name.c_str(), 0x9999, &found), pm::ShareOpen::found);
  EXPECT_EQ(found, 0x1234u);

  std::string text(5000, 'u');
  uint32_t value = 0;
  ASSERT_TRUE(pm::shareWrite(name.c_str(), text.c_str(), uint32_t(text.size() + 1), &value));
  EXPECT_EQ(value, 0x1234u);
  std::vector<char> back(5000, 'x');
  uint32_t length = 0;
  ASSERT_TRUE(pm::shareRead(name.c_str(), &value, back.data(), uint32_t(back.size()), &length));
  EXPECT_EQ(length, pm::shareDataBytes);
  EXPECT_EQ(std::string(back.data()), text.substr(0, pm::shareDataBytes - 1));

  RawHeader h = readRaw();
  EXPECT_EQ(h.value, 0x1234u);
  EXPECT_EQ(h.ownerPid, getpid());
  EXPECT_EQ(h.length, pm::shareDataBytes);

  ASSERT_TRUE(pm::shareWrite(name.c_str(), "short", 6, nullptr));
  ASSERT_TRUE(pm::shareRead(name.c_str(), nullptr, back.data(), 3, &length));
  EXPECT_EQ(length, 6u);
  EXPECT_EQ(std::string(back.data(), 3), "sho");
}

// With /dev/shm full a block cannot be made: the call fails instead of the process dying
// by SIGBUS. The test runs itself again in a mount namespace of its own, where /dev/shm is
// a tiny tmpfs that is filled up first.
TEST(ShareFull, FullSharedMemoryGivesAFailureNotACrash) {
  if (getenv("KORVID_FULL_SHM")) {
    EXPECT_EQ(pm::shareCreate("KORVID.FULL", 1, nullptr), pm::ShareOpen::failed);
    EXPECT_FALSE(pm::shareWrite("KORVID.FULL", "x", 2, nullptr));
    return;
  }
  if (geteuid() != 0 ||
      system("unshare -m sh -c 'mount -t tmpfs -o size=8k tmpfs /dev/shm' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "needs a mount namespace of its own with a tmpfs in it";
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = '\0';
  std::string cmd = std::string("KORVID_FULL_SHM=1 unshare -m sh -c 'mount -t tmpfs -o size=8k tmpfs /dev/shm && "
                                "cat /dev/zero > /dev/shm/fill 2>/dev/null; exec \"$0\" "
                                "--gtest_filter=ShareFull.*' '") + self + "' >/dev/null 2>&1";
  EXPECT_EQ(system(cmd.c_str()), 0);
}

TEST_F(Share, BlockOfAnEndedOwnerIsTakenOver) {
  int32_t endedPid = pm::startProcess("true", {}, nullptr, 0);
  ASSERT_GT(endedPid, 0);
  ASSERT_TRUE(testsupport::pumpUntil([endedPid] { return kill(endedPid, 0) != 0; }, 5000));
  ASSERT_EQ(pm::shareCreate(name.c_str(), 1, nullptr), pm::ShareOpen::created);
  RawHeader mine = readRaw();
  struct Case {
    const char* what;
    int32_t pid;
    uint64_t start;
    bool takenOver;
  } cases[] = {{"ended process", endedPid, 12345, true},
               {"id given to another process", getpid(), mine.ownerStart + 1, true},
               {"no owner", 0, 0, true},
               {"running owner", getpid(), mine.ownerStart, false}};
  for (const Case& c : cases) {
    shm_unlink(object.c_str());
    writeRaw(RawHeader{77, c.pid, c.start, 4, {}});
    uint32_t found = 0;
    pm::ShareOpen r = pm::shareCreate(name.c_str(), 88, &found);
    EXPECT_EQ(r, c.takenOver ? pm::ShareOpen::created : pm::ShareOpen::found) << c.what;
    RawHeader h = readRaw();
    EXPECT_EQ(h.value, c.takenOver ? 88u : 77u) << c.what;
    EXPECT_EQ(h.length, c.takenOver ? 0u : 4u) << c.what;
    EXPECT_EQ(found, c.takenOver ? 0u : 77u) << c.what;
  }
}

TEST_F(Share, BlockOfAnotherSizeIsNotRead) {
  writeRaw(RawHeader{77, getpid(), 0, 4, {}}, 100);
  EXPECT_EQ(pm::shareCreate(name.c_str(), 88, nullptr), pm::ShareOpen::failed);
  EXPECT_FALSE(pm::shareRead(name.c_str(), nullptr, nullptr, 0, nullptr));
}

TEST_F(Share, BlockOfAnotherUserIsNeverOpened) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to give a block to another user (chown of its /dev/shm file)";
  writeRaw(RawHeader{77, getpid(), 0, 4, {}});
  ASSERT_EQ(chown(("/dev/shm" + object).c_str(), 65534, 65534), 0);
  uint32_t found = 0, value = 0;
  EXPECT_EQ(pm::shareCreate(name.c_str(), 88, &found), pm::ShareOpen::failed);
  EXPECT_EQ(found, 0u);
  EXPECT_FALSE(pm::shareRead(name.c_str(), &value, nullptr, 0, nullptr));
  EXPECT_FALSE(pm::shareWrite(name.c_str(), "evil", 5, &value));
  EXPECT_FALSE(pm::shareSend(name.c_str(), kAsk, 1, 2, nullptr, 1000));
  EXPECT_EQ(value, 0u);
  RawHeader h = readRaw();
  EXPECT_EQ(h.value, 77u);
  EXPECT_EQ(h.length, 4u);
}

// The second process: started by MessageReachesAWindowOfAnotherProcess with the block's
// name in its environment; it registers its window in the block and answers until told
// to end.
TEST(IpcPeerProcess, AnswersThroughTheBlock) {
  const char* peerName = getenv(kPeerVariable);
  if (peerName == nullptr) GTEST_SKIP() << "runs only as the second process of IpcSend";
  blockName = peerName;
  pm::HWND hwnd = makeRecorder();
  ASSERT_EQ(pm::shareCreate(peerName, hwnd, nullptr), pm::ShareOpen::created);
  EXPECT_TRUE(testsupport::pumpUntil([] { return peerQuit; }, 30000));
  blockName = nullptr;
}

class IpcSend : public Share {};

TEST_F(IpcSend, MessageReachesAWindowOfAnotherProcess) {
  pm::HWND notify = makeRecorder();
  char exe[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  setenv(kPeerVariable, name.c_str(), 1);
  int32_t peer = pm::startProcess(exe, {exe, "--gtest_filter=IpcPeerProcess.*", "--gtest_brief=1"},
                                  nullptr, notify);
  unsetenv(kPeerVariable);
  ASSERT_GT(peer, 0);
  uint32_t peerWindow = 0;
  ASSERT_TRUE(testsupport::pumpUntil([&] {
    return pm::shareRead(name.c_str(), &peerWindow, nullptr, 0, nullptr) && peerWindow != 0;
  }, 10000));

  uint32_t found = 0;
  EXPECT_EQ(pm::shareCreate(name.c_str(), notify, &found), pm::ShareOpen::found);
  EXPECT_EQ(found, peerWindow);
  EXPECT_EQ(readRaw().ownerPid, peer);

  pm::MRESULT result = 0;
  ASSERT_TRUE(pm::shareSend(name.c_str(), kAsk, 20, 2, &result));
  EXPECT_EQ(result, 42);
  char note[32] = {};
  ASSERT_TRUE(pm::shareRead(name.c_str(), nullptr, note, sizeof note - 1, nullptr));
  EXPECT_STREQ(note, "handled 20");  // written by the handler before the send returned
  EXPECT_TRUE(got.empty());          // it was handled there, not here
  EXPECT_FALSE(pm::sendRemoteMsg(peer, peerWindow + 1000, kAsk, 1, 1, &result, 3000));

  ASSERT_TRUE(pm::shareSend(name.c_str(), kQuit, 0, 0, &result));
  ASSERT_TRUE(testsupport::pumpUntil([] { return !got.empty(); }, 10000));
  EXPECT_EQ(got[0].msg, pm::WM_APPTERMINATENOTIFY);
  EXPECT_EQ(got[0].mp1, peer);
  EXPECT_EQ(got[0].mp2, 0);   // the peer's own test passed

  EXPECT_FALSE(pm::shareSend(name.c_str(), kAsk, 1, 1, &result, 1000));
  EXPECT_EQ(pm::shareCreate(name.c_str(), notify, &found), pm::ShareOpen::created);
  EXPECT_EQ(readRaw().ownerPid, getpid());
  pm::destroyWindow(notify);
}

// What a client of the port sends and gets back, as another process lays it out.
struct RawRequest {
  uint32_t magic = 0x4B524D31;
  uint32_t hwnd, msg, unused = 0;
  int64_t mp1, mp2;
};
struct RawReply {
  uint32_t magic, handled;
  int64_t result;
};

// A connection to this process's port that sends nothing; -1 when it cannot be made.
int connectSilently(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    fd = -1;
  }
  return fd;
}

// Whether the port has closed the connection (end of file, nothing was answered).
bool closedByPort(int fd) {
  pollfd p{fd, POLLIN, 0};
  char byte;
  return poll(&p, 1, 0) == 1 && recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

// The port's own send, in a thread of its own while this thread runs the loop that answers.
class PortClient {
 public:
  PortClient(const std::string& path, pm::HWND hwnd)
      : thread_([this, path, hwnd] {
          ok_ = pm::sendMsgToPort(path.c_str(), hwnd, kAsk, 5, 1, &result_, 5000);
          done_ = true;
        }) {}
  ~PortClient() { thread_.join(); }
  // Runs the loop until the answer; true when it came and was 5 * 2 + 1.
  bool answered() {
    testsupport::pumpUntil([this] { return done_.load(); }, 10000);
    return done_ && ok_ && result_ == 11;
  }

 private:
  std::atomic<bool> done_{false};
  bool ok_ = false;
  pm::MRESULT result_ = 0;
  std::thread thread_;
};

// Clients that connect and send nothing are dropped after the port's limit, while a client
// that sends its message meanwhile is answered at once.
TEST_F(IpcSend, SilentConnectionsAreDroppedWhileOthersAreAnswered) {
  pm::HWND hwnd = makeRecorder();
  ASSERT_TRUE(pm::openMessagePort());
  std::string path = pm::messagePortPath(getpid());
  gint64 start = g_get_monotonic_time();
  std::vector<int> silent;
  for (int i = 0; i < 3; ++i) silent.push_back(connectSilently(path));
  for (int fd : silent) ASSERT_GE(fd, 0);
  {
    PortClient good(path, hwnd);
    EXPECT_TRUE(good.answered());
  }
  EXPECT_EQ(got.size(), 1u);
  ASSERT_TRUE(testsupport::pumpUntil([&] {
    for (int fd : silent)
      if (!closedByPort(fd)) return false;
    return true;
  }, pm::portRequestLimitMs + 5000));
  // The limit counts from the port's accept, which came after the connect.
  EXPECT_GE(g_get_monotonic_time() - start, gint64(pm::portRequestLimitMs) * 1000);
  for (int fd : silent) close(fd);
  pm::destroyWindow(hwnd);
}

// Beyond the connections the port keeps waiting, new ones are closed at once; once the
// silent ones have been dropped, the port answers again.
TEST_F(IpcSend, AFloodOfSilentConnectionsIsBounded) {
  pm::HWND hwnd = makeRecorder();
  ASSERT_TRUE(pm::openMessagePort());
  std::string path = pm::messagePortPath(getpid());
  gint64 start = g_get_monotonic_time();
  std::vector<int> silent;
  for (int i = 0; i < pm::portWaitingLimit + 3; ++i) {
    silent.push_back(connectSilently(path));
    ASSERT_GE(silent.back(), 0);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
  ASSERT_TRUE(testsupport::pumpUntil([&] {
    for (size_t i = pm::portWaitingLimit; i < silent.size(); ++i)
      if (!closedByPort(silent[i])) return false;
    return true;
  }));
  if (g_get_monotonic_time() - start < gint64(pm::portRequestLimitMs) * 500) {
    for (int i = 0; i < pm::portWaitingLimit; ++i) EXPECT_FALSE(closedByPort(silent[i])) << i;
  }
  ASSERT_TRUE(testsupport::pumpUntil([&] { return closedByPort(silent[0]); },
                                     pm::portRequestLimitMs + 5000));
  testsupport::pumpFor(100);
  {
    PortClient good(path, hwnd);
    EXPECT_TRUE(good.answered());
  }
  for (int fd : silent) close(fd);
  pm::destroyWindow(hwnd);
}

// A message of any other size than a request is refused and its connection closed without
// an answer, even with a request's header at its start.
TEST_F(IpcSend, MessageOfAnotherSizeIsRefusedAndDropped) {
  pm::HWND hwnd = makeRecorder();
  ASSERT_TRUE(pm::openMessagePort());
  std::string path = pm::messagePortPath(getpid());
  struct Case {
    size_t bytes;
    bool answered;
  } cases[] = {{sizeof(RawRequest), true},
               {sizeof(RawRequest) - 1, false},
               {sizeof(RawRequest) + 1, false},
               {pm::shareBlockBytes, false},
               {100000, false}};
  for (const Case& c : cases) {
    got.clear();
    std::vector<char> packet(c.bytes, 'x');
    RawRequest req;
    req.hwnd = hwnd;
    req.msg = kAsk;
    req.mp1 = 5;
    req.mp2 = 1;
    memcpy(packet.data(), &req, std::min(sizeof req, packet.size()));
    int fd = connectSilently(path);
    ASSERT_GE(fd, 0);
    int buffer = 2 * int(c.bytes) + 4096;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    ASSERT_EQ(send(fd, packet.data(), packet.size(), MSG_NOSIGNAL), ssize_t(c.bytes)) << c.bytes;
    RawReply reply{};
    ssize_t n = -1;
    ASSERT_TRUE(testsupport::pumpUntil([&] {
      n = recv(fd, &reply, sizeof reply, MSG_DONTWAIT);
      return n >= 0;
    }, 5000)) << c.bytes;
    close(fd);
    EXPECT_EQ(n, c.answered ? ssize_t(sizeof reply) : 0) << c.bytes;
    EXPECT_EQ(reply.result, c.answered ? 11 : 0) << c.bytes;
    EXPECT_EQ(got.size(), c.answered ? 1u : 0u) << c.bytes;
  }
  pm::destroyWindow(hwnd);
}

// A forked child connects to this process's port, as the same user or as another one.
TEST_F(IpcSend, PeerOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  pm::HWND hwnd = makeRecorder();
  ASSERT_TRUE(pm::openMessagePort());
  std::string path = pm::messagePortPath(getpid());
  struct Case {
    uid_t uid;
    bool answered;
  } cases[] = {{0, true}, {65534, false}};
  for (const Case& c : cases) {
    got.clear();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The other user keeps root's file access, so only the port's own check can refuse it.
      if (c.uid != 0) {
        if (seteuid(c.uid) != 0) _exit(3);
        setfsuid(0);
        if (setfsuid(uid_t(-1)) != 0) _exit(3);
      }
      // Reaching the port at all shows that a refusal can only come from the port's check.
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
      int probe = socket(AF_UNIX, SOCK_SEQPACKET, 0);
      if (connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(2);
      close(probe);
      pm::MRESULT r = 0;
      bool ok = pm::sendMsgToPort(path.c_str(), hwnd, kAsk, 5, 1, &r, 3000);
      _exit(ok && r == 11 ? 1 : 0);
    }
    int status = -1;
    ASSERT_TRUE(testsupport::pumpUntil(
        [&] { return waitpid(child, &status, WNOHANG) == child; }, 10000));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.answered ? 1 : 0) << c.uid;
    EXPECT_EQ(got.size(), c.answered ? 1u : 0u) << c.uid;
  }
  pm::destroyWindow(hwnd);
}

}  // namespace
