// The test program's own home, made before main so that GTK and GLib see only it.
#include "install/fixture.h"

#include <cstdlib>

namespace installtest {
namespace {

fs::path makeHome() {
  char pattern[] = "/tmp/korvid-install-test.XXXXXX";
  const char* made = mkdtemp(pattern);
  fs::path dir = made ? made : "/tmp/korvid-install-test";
  setenv("HOME", dir.c_str(), 1);
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  writeFile(dir / "config" / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
  std::atexit([] { std::error_code ec; fs::remove_all(home(), ec); });
  return dir;
}

const fs::path& theHome = home();

}  // namespace

const fs::path& home() {
  static const fs::path dir = makeHome();
  return dir;
}

}  // namespace installtest
