// Windows of the layer: classes, creation and destruction, geometry in the parent's
// bottom-left coordinates, visibility, z-order, focus, texts, words and presentation
// parameters. Every call here belongs to the thread that created the window unless said.
#pragma once
#include <string>
#include "platform/pmtypes.h"

namespace pm {

// Creation record handed to WM_CREATE in mp2.
struct CREATESTRUCT {
  void* pPresParams;
  void* pCtlData;
  uint16_t id;
  HWND hwndInsertBehind;
  HWND hwndOwner;
  int32_t cy, cx, y, x;
  uint32_t flStyle;
  const char* pszText;
  const char* pszClass;
  HWND hwndParent;
};

// Starts the layer on this thread (the main thread first): GTK is initialised the first
// time. Returns false when no display can be opened.
bool initialize();

// Classes. Registering a name again replaces its procedure, style and word count.
bool registerClass(const char* name, WndProc proc, uint32_t classStyle, uint32_t wordBytes);
// The procedure and word count of a registered class; false when unknown.
bool queryClassInfo(const char* name, WndProc* proc, uint32_t* wordBytes);
std::string queryClassName(HWND hwnd);

// Creates a window of a registered class. parent may be HWND_DESKTOP (a top-level
// window) or HWND_OBJECT (never shown). WM_CREATE is sent before the call returns; a
// non-zero result from it destroys the window again and 0 is returned.
HWND createWindow(HWND parent, const char* className, const char* text, uint32_t style,
                  int32_t x, int32_t y, int32_t cx, int32_t cy, HWND owner,
                  HWND insertBehind, uint16_t id, void* ctlData = nullptr,
                  void* presParams = nullptr);
// Sends WM_DESTROY to the window and then destroys its children (depth first), so that
// a child's procedure still finds its parent. False for an unknown handle.
bool destroyWindow(HWND hwnd);
bool isWindow(HWND hwnd);

WndProc subclassWindow(HWND hwnd, WndProc proc);   // returns the previous procedure
MRESULT defWindowProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2);

// Window words: byte offsets in steps of 4, each slot pointer-wide.
MPARAM queryWindowPtr(HWND hwnd, int32_t index);
bool setWindowPtr(HWND hwnd, int32_t index, MPARAM value);
constexpr int32_t QWL_USER = 0;

// Relations.
enum { QW_NEXT = 0, QW_PREV = 1, QW_TOP = 2, QW_BOTTOM = 3, QW_OWNER = 4, QW_PARENT = 5 };
// QW_NEXT/QW_PREV: siblings below/above; QW_TOP/QW_BOTTOM: the window's own top/bottom child.
HWND queryWindow(HWND hwnd, int cmd);
HWND windowFromId(HWND parent, uint16_t id);
uint16_t queryWindowId(HWND hwnd);
bool setOwner(HWND hwnd, HWND owner);
bool setParent(HWND hwnd, HWND parent);
bool isChild(HWND hwnd, HWND ancestor);            // hwnd is ancestor or one of its descendants
// Enumeration of the direct children, top first.
HWND beginEnumWindows(HWND parent);                // returns an enumeration handle
HWND getNextWindow(HWND henum);
void endEnumWindows(HWND henum);

// Geometry. Rectangles are in the parent's coordinates, origin bottom left; for a
// top-level window the desktop's. A child keeps its distance from the parent's bottom left.
bool setWindowPos(HWND hwnd, HWND insertBehind, int32_t x, int32_t y, int32_t cx, int32_t cy,
                  uint32_t fl);
bool queryWindowPos(HWND hwnd, SWP* swp);
bool queryWindowRect(HWND hwnd, RECTL* rect);      // (0, 0, cx, cy)
bool mapWindowPoints(HWND from, HWND to, POINTL* points, int count);
HWND windowFromPoint(HWND parent, const POINTL& pt, bool children);  // pt in parent coords

bool showWindow(HWND hwnd, bool show);
bool isWindowVisible(HWND hwnd);                   // visible itself and all its ancestors
bool enableWindow(HWND hwnd, bool enable);
bool isWindowEnabled(HWND hwnd);
uint32_t queryWindowStyle(HWND hwnd);
bool setWindowStyle(HWND hwnd, uint32_t style, uint32_t mask); // bits of mask set from style

// Focus and activation.
bool setFocus(HWND hwnd);
HWND queryFocus();
HWND queryActiveWindow();
bool setActiveWindow(HWND frame);

// Mouse capture: while set, every mouse message of this process goes to the window.
bool setCapture(HWND hwnd);                        // 0 releases
HWND queryCapture();

// Texts. setWindowText stores the text and sends WM_SETWINDOWPARAMS; it may be called
// from another thread, which then waits for the owning thread to apply it.
bool setWindowText(HWND hwnd, const char* text);
std::string queryWindowText(HWND hwnd);

// Presentation parameters, inherited from the parent chain unless QPF_NOINHERIT.
// Values: colours as 32-bit integers, the font as a "size.Face" string.
bool setPresParam(HWND hwnd, uint32_t id, int32_t value);
bool setPresParamFont(HWND hwnd, const char* font);
constexpr uint32_t QPF_NOINHERIT = 1;
bool queryPresParam(HWND hwnd, uint32_t id, int32_t* value, uint32_t flags = 0);
std::string queryPresParamFont(HWND hwnd, uint32_t flags = 0);
bool removePresParam(HWND hwnd, uint32_t id);

// Invalidation. A window of our own class is repainted through WM_PAINT.
bool invalidateRect(HWND hwnd, const RECTL* rect, bool includeChildren);
bool updateWindow(HWND hwnd);                      // paints what is invalid now

// Frames (class WC_FRAME): a top-level window whose client has id FID_CLIENT.
// The client class gets its WM_CREATE while the frame exists but is not yet shown.
// Menu, accelerator table and icon come from the resources with id resId.
HWND createStdWindow(HWND parent, uint32_t frameStyle, uint32_t* createFlags,
                     const char* clientClass, const char* title, uint32_t clientStyle,
                     uint32_t resModule, uint16_t resId, HWND* client);
// The frame's client or other frame control.
inline HWND frameClient(HWND frame) { return windowFromId(frame, FID_CLIENT); }
// Presentation of the frame: without title bar, menu bar and border (false) or with them.
bool setFrameControls(HWND frame, bool present);
bool setFullScreen(HWND frame, bool on);
bool setFrameIcon(HWND frame, uint32_t resModule, uint16_t iconId);
// Taskbar presence of a frame.
bool setTaskListEntry(HWND frame, bool present);

// The desktop's size in pixels.
int32_t desktopWidth();
int32_t desktopHeight();
// The display's pixels to one of the layer's pixels (2 on a HiDPI screen scaled by 2):
// every position and size here is in the layer's pixels, drawing is sharp at the display's.
int32_t desktopScale();

}  // namespace pm
