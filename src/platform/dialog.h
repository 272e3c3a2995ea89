// Dialogs: windows built from templates measured in dialog units, run modal or modeless
// under a dialog procedure, and the calls on their items.
#pragma once
#include <string>
#include <vector>
#include "platform/pmtypes.h"

namespace pm {

constexpr uint32_t DID_OK = 1, DID_CANCEL = 2, DID_ERROR = 0xFFFF;

// Class of the dialog windows. On the desktop a dialog is a decorated, movable top-level
// window of fixed size, transient for its owner's top-level window; inside another window
// (a notebook page) it is a plain child holding its items.
inline constexpr const char* WC_DIALOG = "#D";
// The font of every dialog and the one its units are measured in.
inline constexpr const char* DIALOG_FONT = "9.Helv";

// Places and sizes in dialog units: 4 horizontal units are the average character width,
// 8 vertical units the character height of DIALOG_FONT; origin at the bottom left.
struct DlgItem {
  const char* className;   // a WC_ name or a registered class
  const char* text;
  uint16_t id;
  uint32_t style;          // items without WS_VISIBLE stay hidden
  int16_t x, y, cx, cy;
  void* ctlData = nullptr; // handed to the item's WM_CREATE
};
struct DlgTemplate {
  uint16_t id;
  const char* title;
  int16_t x, y, cx, cy;    // in the parent; the size is the area that holds the items
  uint32_t style;          // WS_VISIBLE: shown as soon as it is loaded
  std::vector<DlgItem> items;
};

// Templates by (module, id), registered at start-up; the template must outlive its use.
bool registerDialog(uint32_t module, uint32_t id, const DlgTemplate* tmpl);
const DlgTemplate* findDialog(uint32_t module, uint32_t id);

// Creates the dialog and its items, subclasses it with dlgProc and sends WM_INITDLG with
// mp1 = the item meant to get the focus and mp2 = createParams; unless the procedure
// returns TRUE (it set the focus itself) that item gets the focus. Returns 0 when the
// template is unknown or an item cannot be created.
HWND createDlg(HWND parent, HWND owner, WndProc dlgProc, const DlgTemplate* tmpl,
               void* createParams);
HWND loadDlg(HWND parent, HWND owner, WndProc dlgProc, uint32_t module, uint32_t id,
             void* createParams);
// Runs the dialog modally: the owner's top-level window is disabled, the dialog shown and
// messages dispatched until dismissDlg; then the owner is enabled again and the dialog
// hidden. Returns the result given to dismissDlg; 0 when a WM_QUIT (posted again for the
// outer loop) or the dialog's destruction ended the run first, DID_ERROR for no dialog.
uint32_t processDlg(HWND dlg);
// loadDlg, processDlg and destroyWindow in one; DID_ERROR when the dialog cannot be loaded.
uint32_t dlgBox(HWND parent, HWND owner, WndProc dlgProc, uint32_t module, uint32_t id,
                void* createParams);
// Hides the dialog and ends its processDlg with result.
bool dismissDlg(HWND dlg, uint32_t result);

// What a dialog procedure hands on: Enter presses the focused push button or else the
// default one (BS_DEFAULT), Esc and WM_CLOSE post WM_COMMAND DID_CANCEL, and a WM_COMMAND
// dismisses the dialog with its id. A dialog inside another dialog (a notebook page) hands
// Esc, and Enter when it has no button for it, to that dialog; its procedure keeps its own
// WM_COMMANDs, which would dismiss (hide) the page.
MRESULT defDlgProc(HWND dlg, uint32_t msg, MPARAM mp1, MPARAM mp2);

// Dialog units to pixels (toPixels) or back.
bool mapDlgPoints(POINTL* points, int count, bool toPixels);

// Items by id.
std::string queryDlgItemText(HWND dlg, uint16_t id);
bool setDlgItemText(HWND dlg, uint16_t id, const char* text);
// The item's text as a 16-bit number (-32768..32767 when isSigned, else 0..65535), blanks
// around it allowed; false when the text is no such number.
bool queryDlgItemShort(HWND dlg, uint16_t id, int32_t* value, bool isSigned);
// Shows value cut to 16 bits, read as signed or unsigned.
bool setDlgItemShort(HWND dlg, uint16_t id, int32_t value, bool isSigned);
MRESULT sendDlgItemMsg(HWND dlg, uint16_t id, uint32_t msg, MPARAM mp1 = 0, MPARAM mp2 = 0);

}  // namespace pm
