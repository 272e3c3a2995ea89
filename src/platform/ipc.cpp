// Shared blocks on POSIX shared memory, locked with flock while they are read or changed,
// and message ports on Unix-domain sequenced-packet sockets watched in the main context.
#include "platform/ipc.h"

#include <errno.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/queue.h"
#include "platform/window.h"

namespace pm {

namespace {

struct BlockHeader {
  uint32_t value;
  int32_t ownerPid;
  uint64_t ownerStart;   // the owner's start time in clock ticks after boot
  uint32_t length;
  uint8_t reserved[12];
};
static_assert(sizeof(BlockHeader) == 32);
static_assert(offsetof(BlockHeader, length) == 16);

// One open block; the lock and the mapping go with it.
class Block {
 public:
  Block() = default;
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  ~Block() {
    if (map_ != nullptr) munmap(map_, shareBlockBytes);
    if (fd_ >= 0) close(fd_);  // releases the lock as well
  }
  enum Mode { read, write, create };
  // fresh: the object was empty, so this call made it.
  bool open(const char* name, Mode mode, bool* fresh = nullptr);
  BlockHeader* header() { return static_cast<BlockHeader*>(map_); }
  uint8_t* data() { return static_cast<uint8_t*>(map_) + sizeof(BlockHeader); }

 private:
  int fd_ = -1;
  void* map_ = nullptr;
};

bool Block::open(const char* name, Mode mode, bool* fresh) {
  std::string object = shareObjectName(name);
  if (object.empty()) return false;
  int flags = mode == read ? O_RDONLY : O_RDWR;
  if (mode == create) flags |= O_CREAT;
  fd_ = shm_open(object.c_str(), flags, 0600);
  if (fd_ < 0) return false;
  struct stat st;
  // Checked before anything is read or locked: another user's block, even one this
  // process could open, may say anything, and its lock could hold this start for ever.
  if (fstat(fd_, &st) != 0 || st.st_uid != geteuid() || !S_ISREG(st.st_mode)) return false;
  if (flock(fd_, mode == read ? LOCK_SH : LOCK_EX) != 0 || fstat(fd_, &st) != 0) return false;
  bool empty = st.st_size == 0;
  if (empty && mode != create) return false;
  if (!empty && st.st_size != shareBlockBytes) return false;
  // The memory behind a block that will be written is reserved now: a write into a page
  // that a full /dev/shm cannot give would end the process with SIGBUS.
  if (mode != read && posix_fallocate(fd_, 0, shareBlockBytes) != 0) return false;
  map_ = mmap(nullptr, shareBlockBytes, mode == read ? PROT_READ : PROT_READ | PROT_WRITE,
              MAP_SHARED, fd_, 0);
  if (map_ == MAP_FAILED) {
    map_ = nullptr;
    return false;
  }
  if (fresh != nullptr) *fresh = empty;
  return true;
}

// Field 22 of /proc/<pid>/stat, 0 for a process that does not run (or is a zombie). With
// the id it names one process, even after the id has been given to another.
uint64_t processStart(int32_t pid) {
  if (pid <= 0) return 0;
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/stat", pid);
  gchar* text = nullptr;
  if (!g_file_get_contents(path, &text, nullptr, nullptr)) return 0;
  uint64_t start = 0;
  const char* p = strrchr(text, ')');  // the command name may hold blanks and parentheses
  char state = 0;
  if (p != nullptr && sscanf(p + 1, " %c", &state) == 1 && state != 'Z') {
    int field = 2;
    for (p = p + 1; *p != '\0' && field < 22; ++p)
      if (*p == ' ') ++field;
    start = strtoull(p, nullptr, 10);
  }
  g_free(text);
  return start;
}

bool ownerAlive(const BlockHeader* h) {
  return h->ownerStart != 0 && processStart(h->ownerPid) == h->ownerStart;
}

// ---- Message port ----

constexpr uint32_t kRequestMagic = 0x4B524D31;  // "KRM1"
constexpr uint32_t kReplyMagic = 0x4B524D32;

struct Request {
  uint32_t magic;
  uint32_t hwnd;
  uint32_t msg;
  uint32_t unused;
  int64_t mp1, mp2;
};
struct Reply {
  uint32_t magic;
  uint32_t handled;
  int64_t result;
};

int portFd = -1;
pid_t portPid = 0;
std::string portPath;

std::string portDirectory() {
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  std::string dir = runtime != nullptr && runtime[0] == '/'
                        ? std::string(runtime) + "/korvid"
                        : "/tmp/korvid-" + std::to_string(geteuid());
  mkdir(dir.c_str(), 0700);
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
      (st.st_mode & 077) != 0)
    return "";
  return dir;
}

bool fillAddress(const char* path, sockaddr_un* addr) {
  memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  size_t n = strlen(path);
  if (n == 0 || n >= sizeof addr->sun_path) return false;
  memcpy(addr->sun_path, path, n);
  return true;
}

void removePort() {
  if (portPid == getpid() && !portPath.empty()) unlink(portPath.c_str());
}

// A connection accepted by the port, until it has delivered its one request or run out of
// time; freed with its watch, which also ends its limit.
struct Connection {
  int fd;
  guint watch = 0;
  guint limit = 0;
};
int waitingConnections = 0;

void freeConnection(gpointer data) {
  auto* c = static_cast<Connection*>(data);
  if (c->limit != 0) g_source_remove(c->limit);
  if (c->fd >= 0) close(c->fd);
  --waitingConnections;
  delete c;
}

enum class Take { waiting, done };
// Reads the connection's request and answers it. A packet of any other size than a request
// is refused: nothing larger ever travels through the port.
Take takeRequest(Connection* c) {
  Request req;
  ssize_t n = recv(c->fd, &req, sizeof req, MSG_DONTWAIT | MSG_TRUNC);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return Take::waiting;
  // The connection leaves the loop before the handler runs, which may run a loop of its own.
  int fd = c->fd;
  c->fd = -1;
  g_source_remove(c->watch);
  if (n > 0 && n != ssize_t(sizeof req))
    fprintf(stderr, "message port: refused a message of %zd bytes\n", n);
  if (n == ssize_t(sizeof req) && req.magic == kRequestMagic) {
    Reply reply{kReplyMagic, isWindow(req.hwnd) ? 1u : 0u, 0};
    if (reply.handled) reply.result = sendMsg(req.hwnd, req.msg, req.mp1, req.mp2);
    send(fd, &reply, sizeof reply, MSG_NOSIGNAL | MSG_DONTWAIT);
  }
  close(fd);
  return Take::done;
}

gboolean requestCb(gint, GIOCondition, gpointer data) {
  takeRequest(static_cast<Connection*>(data));
  return G_SOURCE_CONTINUE;   // a connection that is done has removed its watch
}

// A connection that has not delivered its request in time is dropped; one whose request
// has just arrived is still answered.
gboolean limitCb(gpointer data) {
  auto* c = static_cast<Connection*>(data);
  c->limit = 0;
  if (takeRequest(c) == Take::waiting) {
    fprintf(stderr, "message port: dropped a connection that sent nothing in %u ms\n",
            unsigned(portRequestLimitMs));
    g_source_remove(c->watch);
  }
  return G_SOURCE_REMOVE;
}

gboolean acceptCb(gint fd, GIOCondition, gpointer) {
  for (;;) {
    int conn = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (conn < 0) return G_SOURCE_CONTINUE;
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(conn, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != geteuid()) {
      fprintf(stderr, "message port: refused a peer of user %u\n", unsigned(cred.uid));
      close(conn);
      continue;
    }
    if (waitingConnections >= portWaitingLimit) {
      close(conn);
      continue;
    }
    auto* c = new Connection{conn};
    ++waitingConnections;
    c->watch = g_unix_fd_add_full(G_PRIORITY_DEFAULT, conn,
                                  GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), requestCb, c,
                                  freeConnection);
    c->limit = g_timeout_add(portRequestLimitMs, limitCb, c);
  }
}

int remaining(gint64 end) {
  gint64 left = (end - g_get_monotonic_time()) / 1000;
  return left > 0 ? int(left) : 0;
}

}  // namespace

std::string shareObjectName(const char* name) {
  if (name == nullptr || *name == '\0' || strchr(name, '/') != nullptr || strlen(name) > 200)
    return "";
  return "/" + std::string(name) + "." + std::to_string(geteuid());
}

ShareOpen shareCreate(const char* name, uint32_t value, uint32_t* found) {
  Block block;
  bool fresh = false;
  if (!block.open(name, Block::create, &fresh)) return ShareOpen::failed;
  BlockHeader* h = block.header();
  if (!fresh && ownerAlive(h)) {
    if (found != nullptr) *found = h->value;
    return ShareOpen::found;
  }
  openMessagePort();
  memset(block.header(), 0, shareBlockBytes);
  h->value = value;
  h->ownerPid = getpid();
  h->ownerStart = processStart(getpid());
  return ShareOpen::created;
}

bool shareRead(const char* name, uint32_t* value, void* data, uint32_t size, uint32_t* length) {
  Block block;
  if (!block.open(name, Block::read)) return false;
  const BlockHeader* h = block.header();
  uint32_t n = h->length < shareDataBytes ? h->length : shareDataBytes;
  if (length != nullptr) *length = n;
  if (n > size) n = size;
  if (data != nullptr) memcpy(data, block.data(), n);
  if (value != nullptr) *value = h->value;
  return true;
}

bool shareWrite(const char* name, const void* data, uint32_t length, uint32_t* value) {
  Block block;
  if (!block.open(name, Block::write)) return false;
  BlockHeader* h = block.header();
  bool cut = length > shareDataBytes;
  uint32_t n = cut ? shareDataBytes : length;
  if (data != nullptr) memcpy(block.data(), data, n);
  if (cut) block.data()[n - 1] = 0;
  h->length = data != nullptr ? n : 0;
  if (value != nullptr) *value = h->value;
  return true;
}

bool openMessagePort() {
  if (portFd >= 0 && portPid == getpid()) return true;
  std::string dir = portDirectory();
  sockaddr_un addr;
  std::string path = dir.empty() ? "" : dir + "/" + std::to_string(getpid()) + ".sock";
  if (path.empty() || !fillAddress(path.c_str(), &addr)) return false;
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  // What lies at our name is left by an ended process that had our id.
  unlink(path.c_str());
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0) {
    close(fd);
    return false;
  }
  static bool cleanupRegistered = false;
  if (!cleanupRegistered) cleanupRegistered = atexit(removePort) == 0;
  portFd = fd;
  portPid = getpid();
  portPath = path;
  GSource* watch = g_unix_fd_source_new(fd, G_IO_IN);
  g_source_set_callback(watch, G_SOURCE_FUNC(acceptCb), nullptr, nullptr);
  g_source_attach(watch, g_main_context_default());
  g_source_unref(watch);
  return true;
}

std::string messagePortPath(int32_t pid) {
  std::string dir = portDirectory();
  return dir.empty() ? "" : dir + "/" + std::to_string(pid) + ".sock";
}

bool sendMsgToPort(const char* path, HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2,
                   MRESULT* result, uint32_t limitMs) {
  sockaddr_un addr;
  if (!fillAddress(path, &addr)) return false;
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  timeval limit{time_t(limitMs / 1000), suseconds_t(limitMs % 1000 * 1000)};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  gint64 end = g_get_monotonic_time() + gint64(limitMs) * 1000;
  Request req{kRequestMagic, hwnd, msg, 0, int64_t(mp1), int64_t(mp2)};
  Reply reply{};
  ssize_t got = -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      send(fd, &req, sizeof req, MSG_NOSIGNAL) == ssize_t(sizeof req)) {
    pollfd p{fd, POLLIN, 0};
    int rc;
    while ((rc = poll(&p, 1, remaining(end))) < 0 && errno == EINTR) {
    }
    if (rc > 0) got = recv(fd, &reply, sizeof reply, MSG_DONTWAIT);
  }
  close(fd);
  if (got != ssize_t(sizeof reply) || reply.magic != kReplyMagic || reply.handled == 0)
    return false;
  if (result != nullptr) *result = MRESULT(reply.result);
  return true;
}

bool sendRemoteMsg(int32_t pid, HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2,
                   MRESULT* result, uint32_t limitMs) {
  if (pid == getpid()) {
    if (!isWindow(hwnd)) return false;
    MRESULT r = sendMsg(hwnd, msg, mp1, mp2);
    if (result != nullptr) *result = r;
    return true;
  }
  std::string path = messagePortPath(pid);
  return !path.empty() && sendMsgToPort(path.c_str(), hwnd, msg, mp1, mp2, result, limitMs);
}

bool shareSend(const char* name, uint32_t msg, MPARAM mp1, MPARAM mp2, MRESULT* result,
               uint32_t limitMs) {
  BlockHeader h;
  {
    Block block;
    if (!block.open(name, Block::read)) return false;
    h = *block.header();
    if (!ownerAlive(&h)) return false;
  }
  return sendRemoteMsg(h.ownerPid, h.value, msg, mp1, mp2, result, limitMs);
}

}  // namespace pm
