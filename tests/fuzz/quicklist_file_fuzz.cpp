// Fuzz target for QUIKLIST.DAT: any bytes as the file, loaded into the real tree; what loads
// is saved, and the saved file loads and saves again to the same bytes.
#include "quicklist_fuzz.h"
#include "quicklist/quicklistfile.h"

namespace {

std::string saved() {
  if (!QuickListSave()) abort();
  FILE* f = fopen(QuickListFilePath().c_str(), "rb");
  if (!f) abort();
  std::string bytes;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  fclose(f);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qlfuzz::setUp();
  qlfuzz::clearHome();
  QuickListRemoveAll();
  qlfuzz::writeInput("QUIKLIST.DAT", data, size);
  QuickListLoad();
  qlfuzz::checkTree(QuickListFirstTopLevel());
  // A file refused for its version went aside; nothing of it is saved.
  if (access(QuickListFilePath().c_str(), F_OK) != 0) return 0;
  const std::string first = saved();
  QuickListRemoveAll();
  QuickListLoad();
  qlfuzz::checkTree(QuickListFirstTopLevel());
  if (saved() != first) abort();
  return 0;
}
