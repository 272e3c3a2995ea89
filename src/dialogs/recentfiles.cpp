// The recent-files items of the File menu, rebuilt from the LatestFile settings.
#include "dialogs/recentfiles.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "controls/xumenu.h"
#include "platform/menu.h"
#include "settings/settings.h"
#include "webview/textfield.h"

namespace {

// Keeps up to five paths in the settings, filled from the first slot on, and rebuilds their menu
// items from those slots after each addition, so the settings alone decide what the menu shows.
constexpr uint16_t FILE_MENU = 1011, RECENT_SEPARATOR = 1070;
constexpr int RECENT_FILES = 5;

std::string latestFile(int n) {
  const char* path = settings.LatestFile[n - 1];
  // strnlen bounds the read for a field filled to its last byte.
  return std::string(path, strnlen(path, sizeof settings.LatestFile[0]));
}

}  // namespace

void BuildRecentFilesMenu(pm::HWND mainWindow) {
  pm::HWND menu = mainWindow ? XuFrameMenu(mainWindow) : 0;
  if (!menu) return;
  // Items of an earlier build go first; otherwise each rebuild would add them again.
  for (uint16_t id = RECENT_SEPARATOR; id <= RECENT_SEPARATOR + RECENT_FILES; ++id) XuDeleteMenuItem(menu, id);
  pm::HWND file = pm::menuItemSubmenu(menu, FILE_MENU);
  if (latestFile(1).empty() || !file) return;
  pm::menuInsertItem(file, pm::MIT_END, RECENT_SEPARATOR, nullptr, pm::MIS_SEPARATOR);
  for (int n = 1; n <= RECENT_FILES; ++n) {
    std::string path = latestFile(n);
    if (!path.empty()) pm::menuInsertItem(file, pm::MIT_END, uint16_t(RECENT_SEPARATOR + n), path.c_str());
  }
}

void AddRecentFile(pm::HWND mainWindow, const char* path) {
  int last = 0;
  for (int n = 1; n <= RECENT_FILES; ++n)
    if (!latestFile(n).empty()) last = n;
  if (last == RECENT_FILES) {
    // With A B C D E stored, adding F shifts to B C D E and puts F at index 4.
    for (int n = 1; n < RECENT_FILES; ++n)
      memcpy(settings.LatestFile[n - 1], settings.LatestFile[n], sizeof settings.LatestFile[0]);
    last = RECENT_FILES - 1;
  }
  CopyToField(settings.LatestFile[last], path);
  BuildRecentFilesMenu(mainWindow);
}
