// The standard file dialog for opening a file or saving one under a new name.
#pragma once
#include <cstdint>
#include "platform/pmtypes.h"

namespace pm {

constexpr uint32_t FDS_CENTER = 0x0001;          // centred on the owner's window
constexpr uint32_t FDS_OPEN_DIALOG = 0x0100;
constexpr uint32_t FDS_SAVEAS_DIALOG = 0x0200;

struct FILEDLG {
  uint32_t cbSize;          // sizeof(FILEDLG)
  uint32_t fl;              // FDS_ flags
  int32_t lReturn;          // DID_OK or DID_CANCEL
  const char* pszTitle;
  // In: the folder, then a file name or a pattern ("/home/x/*.htm", "*.EXE",
  // "/home/x/page.htm"); patterns match letters in either case. Out: the chosen file.
  char szFullFile[260];
};

// Runs the dialog modally for owner (0 or HWND_DESKTOP: none); messages keep being
// dispatched. Returns non-zero (TRUE) when it ran, 0 for a bad record. A chosen path that
// does not fit szFullFile counts as cancelled.
HWND fileDlg(HWND parent, HWND owner, FILEDLG* fd);

}  // namespace pm
