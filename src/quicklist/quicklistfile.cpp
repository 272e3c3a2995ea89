// QUIKLIST.DAT: a version line, the root record and one record of eight lines per item in
// depth-first order; read with lines of any length, written whole through a replacement.
#include "quicklist/quicklistfile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "controls/xudate.h"
#include "controls/xumsgbox.h"
#include "platform/files.h"
#include "quicklist/quicklist.h"
#include "quicklist/textlines.h"
#include "settings/datahome.h"
#include "state/browserstate.h"
#include "webview/textfield.h"

namespace {

constexpr const char* kFileName = "QUIKLIST.DAT";
constexpr const char* kBackupName = "QUIKLIST.BAK";
constexpr int32_t kVersion = 104;
constexpr size_t kField = 127;          // characters of a line before its line end
constexpr int kRecordLines = 8;

// A record of the file that found no place in the tree, written back after the tree.
struct KeptRecord {
  int32_t depth, kind;
  std::string title, link, firstVisit, latestVisit;
  int32_t visits;
};
std::vector<KeptRecord> kept;

// A file that this run may not replace: one that could not be read, or one refused for
// its version that could not be set aside.
bool fileProtected = false;

std::string inHome(const char* name) {
  const char* home = DataHomeDirectory();
  return home ? std::string(home) + name : std::string();
}

bool readRecord(FILE* file, std::string (&lines)[kRecordLines]) {
  for (std::string& line : lines)
    if (ReadTextLine(file, &line, kField) != TEXT_LINE_WHOLE) return false;
  return true;
}

void setDate(char (&field)[16], const std::string& line) {
  CopyToField(field, line.empty() ? XuDateString(2) : line.c_str());
}

QuickListItem* loadRoot(const std::string (&lines)[kRecordLines]) {
  QuickListItem* root = QuickListInsertRoot();
  if (!root) return nullptr;
  root->kind = QUICKLIST_FOLDER;
  QuickListSetText(root->title, lines[2].c_str());
  QuickListSetText(root->link, lines[3].c_str());
  setDate(root->firstVisit, lines[4]);
  setDate(root->latestVisit, lines[5]);
  QuickListShowItem(root);
  QuickListExpand(root);
  return root;
}

void fillItem(QuickListItem* item, int32_t kind, const std::string (&lines)[kRecordLines]) {
  item->kind = kind;
  QuickListSetText(item->title, lines[2].c_str());
  QuickListSetText(item->link, lines[3].c_str());
  setDate(item->firstVisit, lines[4]);
  setDate(item->latestVisit, lines[5]);
  item->visits = TextLineNumber(lines[6]);
  item->selectionMark = TextLineNumber(lines[7]);
}

// A depth below 1 would put the item beside the root, where no save finds it again.
int32_t depthOf(const std::string& line) {
  int32_t d = TextLineNumber(line);
  return d < 1 ? 1 : d;
}

// The records after the root. The table of open folders grows with the folders, so any
// nesting the tree can hold loads as it was saved.
void loadItems(FILE* file, QuickListItem* root) {
  std::vector<QuickListItem*> level = {nullptr, root};
  int32_t current = 1;
  QuickListItem* folder = root;
  QuickListItem* toSelect = nullptr;
  std::string lines[kRecordLines];
  while (readRecord(file, lines)) {
    int32_t depth = depthOf(lines[0]);
    int32_t kind = TextLineNumber(lines[1]) == 0 ? QUICKLIST_FOLDER : QUICKLIST_LINK;
    QuickListItem* item = nullptr;
    // Once the tree is full, every further record is kept as it is.
    if (kept.empty()) {
      if (depth < current) {
        current = depth;
        folder = level[size_t(depth)];
      }
      item = kind == QUICKLIST_FOLDER ? QuickListInsertFolder(QUICKLIST_LAST_IN_FOLDER, folder)
                                      : QuickListInsertLink(QUICKLIST_LAST_IN_FOLDER, folder);
    }
    if (!item) {
      kept.push_back({depth, kind, lines[2], lines[3], lines[4], lines[5], TextLineNumber(lines[6])});
      continue;
    }
    fillItem(item, kind, lines);
    if (item->selectionMark == 1) toSelect = item;
    item->selectionMark = 0;
    QuickListShowItem(item);
    if (kind == QUICKLIST_FOLDER) {
      ++current;
      level.resize(size_t(current) + 1);
      level[size_t(current)] = item;
      folder = item;
    }
  }
  if (!toSelect) return;
  QuickListExpand(toSelect->kind == QUICKLIST_FOLDER ? toSelect : QuickListParent(toSelect));
  QuickListSelect(toSelect);
}

// A file refused for its version goes out of the way of the next save, under a name that
// tells its version and replaces nothing.
bool setAside(const std::string& path, int32_t version) {
  const std::string base = inHome("QUIKLIST.V") + std::to_string(version);
  for (int n = 0; n < 1000; ++n) {
    const std::string name = n == 0 ? base : base + "." + std::to_string(n);
    if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
      pm::syncFolderOf(name);
      return true;
    }
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the exclusive rename: a link can still refuse to replace.
    if (link(path.c_str(), name.c_str()) == 0) {
      unlink(path.c_str());
      pm::syncFolderOf(name);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// ---- Writing ----

// A field holds no line end, so that every record keeps its eight lines.
void writeField(FILE* out, const char* text) {
  for (const char* p = text; *p;) {
    size_t plain = strcspn(p, "\r\n");
    fwrite(p, 1, plain, out);
    p += plain;
    if (*p) {
      putc_unlocked(' ', out);
      ++p;
    }
  }
  fputs("\r\n", out);
}

void writeRecord(FILE* out, int32_t depth, int32_t kind, const char* title, const char* link,
                 const char* firstVisit, const char* latestVisit, int32_t visits, int32_t mark) {
  fprintf(out, "%d\r\n%d\r\n", depth, kind);
  writeField(out, title);
  writeField(out, link);
  writeField(out, firstVisit);
  writeField(out, latestVisit);
  fprintf(out, "%d\r\n%d\r\n", visits, mark);
}

// Vertical tabs and backspaces in a folder's title become "_", in the item itself.
void cleanFolderTitle(QuickListItem* folder) {
  for (char* p = folder->title; *p; ++p)
    if (*p == '\v' || *p == '\b') *p = '_';
}

// Marks the selected item as it goes: only the item selected now carries the mark.
void writeContents(FILE* out, QuickListItem* folder, int32_t depth, QuickListItem* selected) {
  for (QuickListItem* i = QuickListFirstChild(folder); i; i = QuickListNextSibling(i)) {
    i->selectionMark = i == selected ? 1 : 0;
    if (i->kind == QUICKLIST_FOLDER) cleanFolderTitle(i);
    writeRecord(out, depth, i->kind == QUICKLIST_FOLDER ? 0 : 1, i->title, i->link, i->firstVisit,
                i->latestVisit, i->visits, i->selectionMark);
    if (i->kind == QUICKLIST_FOLDER) writeContents(out, i, depth + 1, selected);
  }
}

bool writeTree(FILE* out) {
  QuickListItem* root = QuickListFirstTopLevel();
  if (!root && kept.empty()) return !ferror(out);
  fprintf(out, "%d\r\n", kVersion);
  if (root) {
    QuickListItem* selected = QuickListSelectedItem();
    root->selectionMark = root == selected ? 1 : 0;
    cleanFolderTitle(root);
    writeRecord(out, 0, 0, root->title, root->link, root->firstVisit, root->latestVisit,
                root->visits, 0);
    writeContents(out, root, 1, selected);
  } else {
    // The kept items need a root to be read again.
    const char* today = XuDateString(2);
    writeRecord(out, 0, 0, "Korvid QuickList", "-----------", today, today, 0, 0);
  }
  for (const KeptRecord& k : kept)
    writeRecord(out, k.depth, k.kind, k.title.c_str(), k.link.c_str(), k.firstVisit.c_str(),
                k.latestVisit.c_str(), k.visits, 0);
  // A full disk shows here, before the backup is touched.
  return fflush(out) == 0 && !ferror(out);
}

// The file about to be replaced stays as QUIKLIST.BAK: a second name for it where the file
// system has them, else a copy. Either takes the place of the older backup in one step, so
// that a crash never leaves the QuickList without one.
void keepPrevious(const std::string& path) {
  const std::string previous = pm::fileBehind(path);
  struct stat st;
  if (stat(previous.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  const std::string backup = inHome(kBackupName);
  if (pm::linkReplacing(previous, backup)) return;
  FILE* in = fopen(previous.c_str(), "rb");
  if (!in) return;
  pm::FileReplacement copy(backup);
  char buffer[65536];
  size_t n;
  while (copy.stream() && (n = fread(buffer, 1, sizeof buffer, in)) > 0)
    if (fwrite(buffer, 1, n, copy.stream()) != n) break;
  if (!ferror(in)) copy.commit();
  fclose(in);
}

void saveFailed(const std::string& path) {
  std::string text = "Could not save QuickList.\n<" + path + ">";
  XuMessageBox(browserState.clientWindow, 0, "Korvid - Information", text.c_str());
}

}  // namespace

std::string QuickListFilePath() { return inHome(kFileName); }

void QuickListLoad() {
  kept.clear();
  fileProtected = false;
  const std::string path = QuickListFilePath();
  if (!path.empty()) {
    // What a save killed half-way left beside the file and its backup.
    pm::removeStaleTemporaries(path);
    pm::removeStaleTemporaries(inHome(kBackupName));
  }
  FILE* file = path.empty() ? nullptr : fopen(path.c_str(), "rb");
  if (!file) {
    // A file that is there but cannot be read is not replaced by the next save.
    fileProtected = !path.empty() && errno != ENOENT;
    QuickListInsertDefaultRoot();
    return;
  }
  std::string version;
  if (ReadTextLine(file, &version, kField) != TEXT_LINE_WHOLE) {
    fclose(file);
    return;
  }
  if (TextLineNumber(version) != kVersion) {
    fclose(file);
    fileProtected = !setAside(path, TextLineNumber(version));
    XuMessageBox(browserState.clientWindow, 0, "Korvid - Information",
                 "Could not load QuickList.\nQuickList is wrong version!");
    return;
  }
  std::string lines[kRecordLines];
  QuickListItem* root = readRecord(file, lines) ? loadRoot(lines) : nullptr;
  if (root) loadItems(file, root);
  fclose(file);
}

int32_t QuickListSave() {
  const std::string path = QuickListFilePath();
  if (path.empty() || fileProtected) {
    saveFailed(path.empty() ? kFileName : path);
    return 0;
  }
  pm::FileReplacement out(path);
  if (!out.stream() || !writeTree(out.stream())) {
    saveFailed(path);
    return 0;
  }
  keepPrevious(path);
  if (!out.commit()) {
    saveFailed(path);
    return 0;
  }
  return 1;
}
