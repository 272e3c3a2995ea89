// Fuzz target for EXPLORE.INI: any bytes as the file, its quick list imported adding and
// replacing, and its news section read (the question answered as if closed).
#include "quicklist_fuzz.h"
#include "quicklist/quicklistimport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qlfuzz::setUp();
  const std::string path = qlfuzz::writeInput("EXPLORE.INI", data, size);
  qlfuzz::freshTree();
  ImportExploreQuickList(0, path.c_str(), 0);
  qlfuzz::checkTree(QuickListFirstTopLevel());
  ImportExploreQuickList(0, path.c_str(), 1);
  qlfuzz::checkTree(QuickListFirstTopLevel());
  ImportExploreNews(0, path.c_str());
  return 0;
}
