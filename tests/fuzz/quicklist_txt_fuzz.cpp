// Fuzz target for the QUIKLIST.TXT of release 1.1x: any bytes as the file, imported into a
// tree with a root and into an empty one.
#include "quicklist_fuzz.h"
#include "quicklist/quicklistimport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qlfuzz::setUp();
  const std::string path = qlfuzz::writeInput("QUIKLIST.TXT", data, size);
  qlfuzz::freshTree();
  ImportOldQuickList(0, path.c_str());
  qlfuzz::checkTree(QuickListFirstTopLevel());
  QuickListRemoveAll();
  ImportOldQuickList(0, path.c_str());
  qlfuzz::checkTree(QuickListFirstTopLevel());
  return 0;
}
