// Fuzz target for the hand-off block: any bytes as the shared memory of a block (its
// stored value, owner, length field and text, of any size), read with XuShareGet into
// buffers of several sizes, written with XuSharePut and looked up with XuShareCreate. A
// read gives a zero-terminated text inside the buffer, never more than the block holds; a
// block that is not of a block's size is neither read nor written nor taken over; a text
// put is the text read back.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "controls/xusystem.h"
#include "platform/ipc.h"

namespace {

void check(bool ok) {
  if (!ok) abort();
}

// A block name of the run's own, so that no Korvid of this user is disturbed.
const std::string& blockName() {
  static const std::string name = [] {
    std::string n = "KORVID.FUZZ." + std::to_string(getpid());
    static std::string object;
    object = pm::shareObjectName(n.c_str());
    if (object.empty()) abort();
    atexit([] { shm_unlink(object.c_str()); });
    return n;
  }();
  return name;
}

// The block's shared memory made to hold exactly the input.
void fill(const uint8_t* data, size_t size) {
  const std::string object = pm::shareObjectName(blockName().c_str());
  int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) abort();
  if (size > 0 && write(fd, data, size) != ssize_t(size)) abort();
  close(fd);
}

uint32_t storedValue(const uint8_t* data) {
  uint32_t value;
  memcpy(&value, data, sizeof value);
  return value;
}

// XuShareGet into a buffer of exactly size bytes, filled with a byte that is no zero
// before, so that a text left without its zero shows.
void checkGet(const uint8_t* data, size_t size, int32_t bufferSize) {
  std::vector<char> buffer(bufferSize, 'x');
  const uint32_t value = XuShareGet(blockName().c_str(), buffer.data(), bufferSize);
  if (size != pm::shareBlockBytes) {
    // Not a block: nothing is read and the buffer is as it was.
    check(value == 0 && std::string(buffer.data(), bufferSize) == std::string(bufferSize, 'x'));
    return;
  }
  check(value == storedValue(data));
  const size_t text = strnlen(buffer.data(), bufferSize);
  check(text < size_t(bufferSize));
  // What the buffer holds comes from the block's text.
  check(memcmp(buffer.data(), data + 32, text) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Blocks of other sizes are refused, so little past a block's size is worth trying.
  if (size > 2 * pm::shareBlockBytes) return 0;
  fill(data, size);
  for (int32_t bufferSize : {1, 2, 33, 260, 4064, 4096, 8192}) checkGet(data, size, bufferSize);
  check(XuShareGet(blockName().c_str(), nullptr, 100) == 0);

  // A text put into the block is what a later read gives, whatever was there before.
  const size_t half = size / 2;
  const char* start = reinterpret_cast<const char*>(data);
  const std::string text = half > 0 ? std::string(start, strnlen(start, half)) : std::string();
  const uint32_t put = XuSharePut(blockName().c_str(), int32_t(text.size() + 1), text.c_str());
  const bool block = size == pm::shareBlockBytes;
  check(put == (block ? storedValue(data) : 0));
  std::vector<char> back(4096, 'x');
  if (block) {
    check(XuShareGet(blockName().c_str(), back.data(), int32_t(back.size())) == storedValue(data));
    check(std::string(back.data()) == text);
  }
  check(XuSharePut(blockName().c_str(), -1, text.c_str()) == 0);

  // A start that looks the block up finds the value of a living owner, or takes the block
  // over as a new one; it never takes over what is not a block.
  const uint32_t found = XuShareCreate(blockName().c_str(), 77);
  if (block || size == 0) {
    check(found == 0 || (block && found == storedValue(data)));
    if (found == 0) {
      back.assign(back.size(), 'x');
      check(XuShareGet(blockName().c_str(), back.data(), int32_t(back.size())) == 77 && back[0] == 0);
    }
  } else {
    check(found == 0 && XuShareGet(blockName().c_str(), back.data(), int32_t(back.size())) == 0);
  }
  return 0;
}
