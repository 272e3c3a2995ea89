// What the installer's tests share: a home folder of their own (set before the window
// layer starts, since GLib keeps the user's folders once asked), files in temporary
// folders, scripts, the message loop until the installer ends, and keys for its windows.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "controls/xuharness.h"
#include "platform/queue.h"

namespace installtest {

namespace fs = std::filesystem;

// The test program's home: HOME, XDG_DATA_HOME and XDG_CONFIG_HOME lie in it, and the
// user's desktop folder is "Schreibtisch", as user-dirs.dirs names it.
const fs::path& home();
inline fs::path applicationsFolder() { return home() / "data" / "applications"; }
inline fs::path desktopFolder() { return home() / "Schreibtisch"; }

// A fresh folder under the test home.
inline fs::path freshFolder(const std::string& name) {
  static int counter = 0;
  fs::path dir = home() / "work" / (name + "-" + std::to_string(++counter));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

inline void writeFile(const fs::path& file, const std::string& data) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << data;
}

inline std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The lines joined with line feeds (or carriage returns and line feeds).
inline std::string lines(const std::vector<std::string>& l, const char* end = "\n") {
  std::string out;
  for (const std::string& line : l) out += line + end;
  return out;
}

// A script of product "Test" with the target folder, files (name, weight) and objects.
struct Object {
  std::string objectClass, title, setup, location;
};
inline std::string script(const std::string& target,
                          const std::vector<std::pair<std::string, int>>& files,
                          const std::vector<Object>& objects = {},
                          const std::string& readme = "README") {
  std::vector<std::string> l = {"Test", target, "PICTURE.BMP", "INFO.TXT",
                                std::to_string(files.size())};
  for (const auto& [name, weight] : files) {
    l.push_back(name);
    l.push_back(std::to_string(weight));
  }
  l.push_back(std::to_string(objects.size()));
  for (const Object& o : objects) l.insert(l.end(), {o.objectClass, o.title, o.setup, o.location});
  l.push_back(readme);
  return lines(l);
}

// Dispatches messages until the installer's loop would end (WM_QUIT) or done(); true
// when that came before the limit.
inline bool pumpUntilQuit(uint32_t limitMs = 20000) {
  xutest::setUpLayer();
  uint32_t end = pm::queryMsgTime() + limitMs;
  pm::QMSG q;
  while (pm::queryMsgTime() < end) {
    if (!pm::getMsg(&q)) return true;
    pm::dispatchMsg(&q);
  }
  return false;
}

// Types key once into the top-level window of that title when it shows (within the
// limit); true when the window was found. Runs beside the loop.
inline bool pressKey(const std::string& title, const std::string& key, int limitSeconds = 20) {
  const std::string cmd = "exec >/dev/null 2>&1; id=$(timeout " + std::to_string(limitSeconds) +
                    " xdotool search --sync --onlyvisible --name '^" + title +
                    "$' | head -n 1); [ -n \"$id\" ] || exit 1; "
                    // Focusing a window still being mapped can wait for ever: each try is bounded.
                    "for try in 1 2 3 4; do timeout 5 xdotool windowfocus --sync $id key --clearmodifiers " + key +
                    " && exit 0; done; exit 1";
  return std::system(cmd.c_str()) == 0;
}

// A program that writes its arguments, one a line, to file: the editor of the tests.
inline fs::path recordingProgram(const fs::path& folder, const fs::path& file) {
  fs::path program = folder / "record.sh";
  writeFile(program, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + file.string() + "'\n");
  chmod(program.c_str(), 0755);
  return program;
}

}  // namespace installtest
