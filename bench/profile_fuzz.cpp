// libFuzzer target for the profile reader: any bytes as a profile file, opened and every
// list and value queried. Built and run by bench/fuzz.sh (make fuzz).
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/profile.h"

namespace {

const std::string& inputPath() {
  static const std::string path = [] {
    char templ[] = "/tmp/korvid-profile-fuzz.XXXXXX";
    int fd = mkstemp(templ);
    if (fd < 0) abort();
    close(fd);
    return std::string(templ);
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = open(inputPath().c_str(), O_WRONLY | O_TRUNC);
  if (fd < 0 || write(fd, data, size) != ssize_t(size)) abort();
  close(fd);
  pm::HINI h = pm::profileOpen(inputPath().c_str());
  if (!h) abort();   // a readable file always opens, as an empty profile at worst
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
    }
  }
  pm::profileClose(h);
  return 0;
}
