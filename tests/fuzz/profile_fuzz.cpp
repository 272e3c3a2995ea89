// Fuzz target for the profile reader: any bytes as a profile file, opened and every list
// and value queried; a profile that read as one is written back and must read the same.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/profile.h"

namespace {

using Entry = std::pair<std::string, std::vector<uint8_t>>;   // "app\0key", value

// The file every input is written to, in a folder of its own (an open clears what crashed
// saves left beside the profile, so a shared folder would be scanned on every run), both
// removed when the run ends. A memory file system when there is one: a write back syncs.
const std::string& inputPath() {
  static const std::string path = [] {
    const char* tmp = getenv("TMPDIR");
    std::string folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : tmp && *tmp ? tmp : "/tmp";
    std::string templ = folder + "/korvid-profile-fuzz.XXXXXX";
    if (!mkdtemp(templ.data())) abort();
    static std::string made;
    made = templ;
    atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(made, ignored);
    });
    std::string file = templ + "/profile.ini";
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) abort();
    close(fd);
    return file;
  }();
  return path;
}

// The zero-terminated names of a list answer.
std::vector<std::string> names(pm::HINI h, const char* app) {
  std::vector<std::string> out;
  uint32_t size = 0;
  if (!pm::profileQuerySize(h, app, nullptr, &size)) return out;
  std::vector<char> list(size);
  if (!pm::profileQueryData(h, app, nullptr, list.data(), &size) || size == 0) return out;
  if (list[size - 1] != 0) abort();   // every list ends in a zero
  for (size_t at = 0; at < size && list[at]; at += strlen(&list[at]) + 1)
    out.emplace_back(&list[at]);
  return out;
}

// Every value of the profile through the query calls, in list order.
std::vector<Entry> readAll(pm::HINI h) {
  std::vector<Entry> out;
  for (const std::string& app : names(h, nullptr)) {
    for (const std::string& key : names(h, app.c_str())) {
      uint32_t length = 0;
      if (!pm::profileQuerySize(h, app.c_str(), key.c_str(), &length)) abort();
      std::vector<uint8_t> value(length);
      uint32_t got = length;
      if (!pm::profileQueryData(h, app.c_str(), key.c_str(), value.data(), &got) || got != length)
        abort();
      char text[64];
      pm::profileQueryString(h, app.c_str(), key.c_str(), "", text, sizeof text);
      if (strnlen(text, sizeof text) == sizeof text) abort();
      out.emplace_back(app + '\0' + key, std::move(value));
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = inputPath().c_str();
  int fd = open(path, O_WRONLY | O_TRUNC);
  if (fd < 0 || write(fd, data, size) != ssize_t(size)) abort();
  close(fd);
  pm::HINI h = pm::profileOpen(path);
  if (!h) abort();   // a readable file always opens, as an empty profile at worst
  std::vector<Entry> read = readAll(h);
  // An application of the check's own, when the input does not hold one of that name.
  static const char kApp[] = "fuzz check";
  uint32_t unused = 0;
  if (read.empty() || pm::profileQuerySize(h, kApp, nullptr, &unused)) {
    pm::profileClose(h);
    return 0;
  }
  // Written back, nothing of what was read is lost and nothing is added but the new key.
  if (!pm::profileWriteString(h, kApp, "key", "value")) abort();
  pm::profileClose(h);
  h = pm::profileOpen(path);
  if (!h) abort();
  read.emplace_back(std::string(kApp) + '\0' + "key", std::vector<uint8_t>{'v', 'a', 'l', 'u', 'e', 0});
  if (readAll(h) != read) abort();
  pm::profileClose(h);
  return 0;
}
