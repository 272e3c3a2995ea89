// Multi-line entry transfers through the field's import and export buffer.
#include "controls/xumle.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/ctl_mle.h"
#include "platform/queue.h"

using namespace pm;

namespace {
// Moves text between a caller's memory and an entry field through a temporary buffer that the
// field is told about by message. Both transfers run alike: attach the buffer, move one chunk per
// round until length is reached or the field reports nothing moved, then detach it.
constexpr int32_t kExportChunk = 32768;
constexpr int32_t kImportChunk = 65535;
}  // namespace

int32_t XuMleQueryLength(HWND field) {
  return static_cast<int32_t>(sendMsg(field, MLM_QUERYFORMATTEXTLENGTH, 0, -1));
}

int32_t XuMleExport(HWND field, char* destination, int32_t length) {
  std::vector<char> buffer(kExportChunk);
  sendMsg(field, MLM_SETIMPORTEXPORT, reinterpret_cast<MPARAM>(buffer.data()), kExportChunk);
  int32_t start = 0, done = 0;
  while (destination && done < length) {
    // A length of 70000 takes rounds of 32768, 32768 and 4464 bytes. start goes by address and is
    // not advanced here: the loop relies on the field moving it.
    int32_t wanted = std::min(kExportChunk, length - done);
    auto got = static_cast<int32_t>(sendMsg(field, MLM_EXPORT, reinterpret_cast<MPARAM>(&start),
                                            reinterpret_cast<MPARAM>(&wanted)));
    // A field holding less than length would otherwise be asked again for ever.
    if (got <= 0) break;
    std::memcpy(destination + done, buffer.data(), static_cast<size_t>(got));
    done += got;
  }
  // Detach before the vector is freed, or the field would keep a dangling pointer.
  sendMsg(field, MLM_SETIMPORTEXPORT, 0, 0);
  return 1;
}

int32_t XuMleImport(HWND field, const char* source, int32_t length) {
  std::vector<char> buffer(kImportChunk);
  sendMsg(field, MLM_SETIMPORTEXPORT, reinterpret_cast<MPARAM>(buffer.data()), kImportChunk);
  int32_t point = -1, done = 0;
  while (source && done < length) {
    // A length of 100000 goes in as 65535 and then 34465 bytes.
    int32_t chunk = std::min(kImportChunk, length - done);
    std::memcpy(buffer.data(), source + done, static_cast<size_t>(chunk));
    if (sendMsg(field, MLM_IMPORT, reinterpret_cast<MPARAM>(&point), chunk) <= 0) break;
    done += chunk;
  }
  sendMsg(field, MLM_SETIMPORTEXPORT, 0, 0);
  return 1;
}
