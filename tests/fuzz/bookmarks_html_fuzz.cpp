// Fuzz target for bookmark files of other browsers: any bytes as the file, imported; what
// it gave is exported, and the export imports back into an equal tree.
#include "quicklist_fuzz.h"
#include "quicklist/bookmarks.h"

namespace {

std::string fields(QuickListItem* folder) {
  std::string out;
  for (QuickListItem* i = QuickListFirstChild(folder); i; i = QuickListNextSibling(i)) {
    out += std::to_string(i->kind) + "|" + i->title + "|" + i->link + "|" + i->firstVisit + "|" +
           i->latestVisit + "|" + std::to_string(i->visits) + "\n";
    if (i->kind == QUICKLIST_FOLDER) out += "[\n" + fields(i) + "]\n";
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qlfuzz::setUp();
  const std::string path = qlfuzz::writeInput("bookmarks.html", data, size);
  qlfuzz::freshTree();
  if (!ImportBookmarks(0, path.c_str())) return 0;
  // A tree filled up cannot take the same items again beside a new folder.
  if (qlfuzz::checkTree(QuickListFirstTopLevel()) >= QUICKLIST_PLACES - 1) return 0;
  const std::string before = fields(QuickListFirstTopLevel());
  const std::string exported = qlfuzz::home + "exported.html";
  if (!ExportBookmarks(0, exported.c_str())) abort();
  // The root's contents come back inside "Imported bookmarks" of a fresh tree.
  qlfuzz::freshTree();
  if (!ImportBookmarks(0, exported.c_str()) && !before.empty()) abort();
  QuickListItem* imported = QuickListFirstChild(QuickListFirstTopLevel());
  if (imported && fields(imported) != before) abort();
  return 0;
}
