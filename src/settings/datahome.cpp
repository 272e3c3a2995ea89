// The data home directory, chosen once per process.
#include "settings/datahome.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "controls/xupath.h"

namespace {

// An empty string gets the slash as well, so "" becomes "/"; "/data" becomes "/data/" and "/data/"
// stays as it is.
std::string withSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

std::string findDataHome() {
  const char* home = getenv("KORVID_HOME");
  if (home && *home) return withSlash(home);
  const char* program = XuProgramDirectory();
  // Returned without withSlash, so the final slash that callers append names to must already be in
  // the program directory.
  if (program && access(program, W_OK) == 0) return program;
  std::string base;
  const char* xdg = getenv("XDG_DATA_HOME");
  if (xdg && *xdg == '/') {
    base = xdg;
  } else {
    const char* user = getenv("HOME");
    if (!user || !*user) return "";
    base = std::string(user) + "/.local/share";
  }
  std::string dir = withSlash(base) + "korvid";
  std::error_code ec;
  // A failure is not looked at here, because mkdir below then fails too and the result is empty.
  std::filesystem::create_directories(base, ec);
  // Only this user reads the options and lists kept here.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return "";
  struct stat st;
  // EEXIST is also the answer for a plain file, which only this test turns down.
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";
  return dir + "/";
}

}  // namespace

const char* DataHomeDirectory() {
  static const std::string dir = findDataHome();
  return dir.empty() ? nullptr : dir.c_str();
}
