// Program and folder objects as desktop entries and folders, written with GLib's key files
// so that the entries carry the escapes the desktop-entry format asks for.
#include "platform/objects.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace pm {
namespace {

// Turns a request for a program or folder object into something on disk and a handle that names
// it. createObject parses the setup string, resolves the location to a folder, then hands both to
// the program or the folder branch; each ends in remember, which records the path and yields the
// handle. That record is the state shared between calls: later calls look up parent folders in it
// by identity, and queryObjectPath reads paths from it. A parent folder therefore has to be made
// before the objects that name it as their location.
constexpr const char* kGroup = "Desktop Entry";
// Marks the entries made here, so that a file of another program is never replaced.
constexpr const char* kIdentityKey = "X-Ostrelinstaller-Object";

struct MadeObject {
  std::string path;
  std::string identity;
  bool folder;
};
// Guards madeObjects. It is not recursive, so folderAt has to release it before the same
// createObject call reaches remember.
std::mutex madeMutex;
// Entries are only appended, never removed or reordered, which keeps handed-out handles valid.
std::vector<MadeObject> madeObjects;   // a handle is the index + 1

struct Setup {
  std::string exeName, parameters, startupDir, iconFile, objectId;
};

bool same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Splits at ";" and then at the first "=", so "PARAMETERS=-x=1" gives the value "-x=1". Unknown
// keys and pieces without "=" are skipped, nothing is trimmed, and the last of a repeated key
// wins. Null gives an empty Setup.
Setup parseSetup(const char* setup) {
  Setup s;
  struct Key {
    const char* name;
    std::string Setup::*field;
  };
  const Key keys[] = {{"EXENAME", &Setup::exeName},       {"PARAMETERS", &Setup::parameters},
                      {"STARTUPDIR", &Setup::startupDir}, {"ICONFILE", &Setup::iconFile},
                      {"OBJECTID", &Setup::objectId}};
  std::string text = setup ? setup : "";
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string pair = text.substr(start, end - start);
    size_t eq = pair.find('=');
    if (eq != std::string::npos)
      for (const Key& k : keys)
        if (same(pair.substr(0, eq), k.name)) s.*k.field = pair.substr(eq + 1);
    // For the last piece end is text.size(), so start moves one past it and the loop stops.
    start = end + 1;
  }
  return s;
}

std::string withSlashes(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

std::string homeDirectory() {
  const char* home = getenv("HOME");
  return home && *home ? home : g_get_home_dir();
}

std::string applicationsFolder() {
  const char* xdg = getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules ask.
  std::string base = xdg && *xdg == '/' ? xdg : homeDirectory() + "/.local/share";
  return base + "/applications";
}

std::string desktopFolder() {
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP);
  return dir && *dir ? dir : homeDirectory() + "/Desktop";
}

std::string folderAt(const char* location) {
  std::string where = location ? location : "";
  if (same(where, "<WP_DESKTOP>")) return desktopFolder();
  // Taken only after the desktop case, which needs no shared state. When several folders share an
  // identity, the first one made wins.
  std::lock_guard lock(madeMutex);
  for (const MadeObject& m : madeObjects)
    if (m.folder && !where.empty() && same(m.identity, where.c_str())) return m.path;
  return applicationsFolder();
}

// The size after the push is the new index + 1, so the first object gets 1 and 0 stays free to
// mean none. Replacing an entry adds a second record with the same path.
HOBJECT remember(const std::string& path, const std::string& identity, bool folder) {
  std::lock_guard lock(madeMutex);
  madeObjects.push_back(MadeObject{path, identity, folder});
  return static_cast<HOBJECT>(madeObjects.size());
}

// A desktop file name from the identity: "<KORVID_PROGRAM>" gives "KORVID_PROGRAM"; every
// byte a desktop file id may not hold becomes "_", so the name never leaves its folder.
std::string entryFileName(const std::string& identity) {
  // Different identities can share a name: "A B" and "A_B" both give "A_B.desktop". mayReplace
  // compares the stored identity, so one does not overwrite the other.
  std::string id = identity;
  if (id.size() >= 2 && id.front() == '<' && id.back() == '>') id = id.substr(1, id.size() - 2);
  for (char& c : id)
    if (!g_ascii_isalnum(c) && c != '_' && c != '-' && c != '.') c = '_';
  if (!id.empty() && id[0] == '.') id[0] = '_';
  return id.empty() ? id : id + ".desktop";
}

bool isFieldCode(const std::string& word) {
  return word == "%f" || word == "%F" || word == "%u" || word == "%U";
}

// One argument of an Exec line: a literal "%" doubled, and the whole argument in double
// quotes with its own quote, backtick, dollar and backslash escaped when it holds any of
// the characters the format reserves.
std::string execArgument(const std::string& arg) {
  std::string plain;
  for (char c : arg) plain += c == '%' ? std::string("%%") : std::string(1, c);
  // An empty argument must fall through to the quotes, or it would vanish from the line. Example:
  // "cost $5" holds a space and comes out as "cost \$5" inside double quotes, while "50%" becomes
  // 50%% without quotes.
  if (!plain.empty() && plain.find_first_of(" \t\n\"'\\><~|&;$*?#()`") == std::string::npos)
    return plain;
  std::string quoted = "\"";
  for (char c : plain) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// Whether an existing file may be replaced by the entry of identity.
bool mayReplace(const std::string& file, const std::string& identity, uint32_t flags) {
  if (!g_file_test(file.c_str(), G_FILE_TEST_EXISTS)) return true;
  // Refuses even an entry made here; the other flags go on to compare identities.
  if (flags == CO_FAILIFEXISTS) return false;
  GKeyFile* old = g_key_file_new();
  bool ours = false;
  // A file that does not parse as a key file, or lacks the identity key, counts as foreign and is
  // kept.
  if (g_key_file_load_from_file(old, file.c_str(), G_KEY_FILE_NONE, nullptr)) {
    gchar* value = g_key_file_get_string(old, kGroup, kIdentityKey, nullptr);
    ours = value && identity == value;
    g_free(value);
  }
  g_key_file_free(old);
  return ours;
}

HOBJECT createProgram(const char* title, const Setup& setup, const std::string& folder,
                      uint32_t flags) {
  std::string exec;
  // The Exec line is built before the disk is touched, so parameters that cannot be split leave no
  // folder or file behind.
  if (setup.exeName.empty() || !desktopExecLine(withSlashes(setup.exeName), setup.parameters, &exec))
    return 0;
  std::string identity = setup.objectId.empty() ? title : setup.objectId;
  std::string name = entryFileName(identity);
  if (name.empty()) return 0;
  std::string file = folder + "/" + name;
  if (!mayReplace(file, identity, flags)) return 0;
  if (g_mkdir_with_parents(folder.c_str(), 0755) != 0) return 0;

  GKeyFile* entry = g_key_file_new();
  // Key file strings must be UTF-8, so invalid bytes are substituted before the title is stored.
  gchar* shownTitle = g_utf8_make_valid(title, -1);
  g_key_file_set_string(entry, kGroup, "Type", "Application");
  g_key_file_set_string(entry, kGroup, "Name", shownTitle);
  g_key_file_set_string(entry, kGroup, "Exec", exec.c_str());
  if (!setup.startupDir.empty())
    g_key_file_set_string(entry, kGroup, "Path", withSlashes(setup.startupDir).c_str());
  if (!setup.iconFile.empty()) {
    gchar* icon = g_filename_display_name(withSlashes(setup.iconFile).c_str());
    g_key_file_set_string(entry, kGroup, "Icon", icon);
    g_free(icon);
  }
  g_key_file_set_boolean(entry, kGroup, "Terminal", FALSE);
  gchar* shownIdentity = g_utf8_make_valid(identity.c_str(), -1);
  g_key_file_set_string(entry, kGroup, kIdentityKey, shownIdentity);
  gsize length = 0;
  gchar* data = g_key_file_to_data(entry, &length, nullptr);
  // Written to a temporary file and renamed, so that an entry is never seen half written.
  bool written = data && g_file_set_contents(file.c_str(), data, gssize(length), nullptr);
  g_free(data);
  g_free(shownIdentity);
  g_free(shownTitle);
  g_key_file_free(entry);
  return written ? remember(file, identity, false) : 0;
}

HOBJECT createFolder(const char* title, const Setup& setup, const std::string& folder) {
  std::string name = title;
  // Keeps the title a single path component; "." and ".." are refused below because they would
  // name an existing folder.
  for (char& c : name)
    if (c == '/') c = '_';
  if (name.empty() || name == "." || name == "..") return 0;
  std::string path = folder + "/" + name;
  struct stat st;
  // lstat does not follow links, so a symbolic link of that name is refused even when it leads to
  // a folder. Only when nothing is there is the folder made, with any missing parents.
  if (lstat(path.c_str(), &st) == 0 ? !S_ISDIR(st.st_mode)
                                    : g_mkdir_with_parents(path.c_str(), 0755) != 0)
    return 0;
  return remember(path, setup.objectId.empty() ? title : setup.objectId, true);
}

}  // namespace

bool desktopExecLine(const std::string& program, const std::string& parameters,
                     std::string* exec) {
  std::string line = execArgument(program);
  // g_shell_parse_argv reports blank text as an error, so blank parameters skip it and leave just
  // the program.
  if (parameters.find_first_not_of(" \t") != std::string::npos) {
    gint argc = 0;
    gchar** argv = nullptr;
    if (!g_shell_parse_argv(parameters.c_str(), &argc, &argv, nullptr)) return false;
    // Only a word that is exactly a field code passes unchanged: "-o %f" gives -o %f, but "%f.txt"
    // becomes %%f.txt.
    for (gint i = 0; i < argc; ++i) line += " " + (isFieldCode(argv[i]) ? std::string(argv[i]) : execArgument(argv[i]));
    g_strfreev(argv);
  }
  *exec = line;
  return true;
}

HOBJECT createObject(const char* className, const char* title, const char* setup,
                     const char* location, uint32_t flags) {
  if (!className || !title || !*title) return 0;
  Setup s = parseSetup(setup);
  std::string folder = folderAt(location);
  if (strcasecmp(className, "WPProgram") == 0) return createProgram(title, s, folder, flags);
  if (strcasecmp(className, "WPFolder") == 0) return createFolder(title, s, folder);
  return 0;
}

std::string queryObjectPath(HOBJECT object) {
  std::lock_guard lock(madeMutex);
  // Testing for 0 first keeps object - 1 from wrapping around. The path is copied while the lock
  // is held, since a push may move the records.
  return object > 0 && object <= madeObjects.size() ? madeObjects[object - 1].path : "";
}

}  // namespace pm
