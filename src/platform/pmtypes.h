// Basic types and constants of the window layer: handles, message parameters,
// rectangles, position records and the message numbers every window procedure sees.
#pragma once
#include <cstdint>

namespace pm {

using HWND = uint32_t;          // opaque, never reused within a run; 0 = none
using MPARAM = intptr_t;        // wide enough to carry a pointer
using MRESULT = intptr_t;
using WndProc = MRESULT (*)(HWND, uint32_t msg, MPARAM mp1, MPARAM mp2);

constexpr HWND HWND_DESKTOP = 1;
constexpr HWND HWND_OBJECT = 2;
constexpr HWND HWND_TOP = 3;
constexpr HWND HWND_BOTTOM = 4;

// Packing helpers for the two 16-bit halves of a parameter.
constexpr MPARAM mpFrom2Short(int lo, int hi) {
  return static_cast<MPARAM>(static_cast<uint32_t>(static_cast<uint16_t>(lo)) |
                             (static_cast<uint32_t>(static_cast<uint16_t>(hi)) << 16));
}
constexpr uint16_t short1FromMp(MPARAM mp) { return static_cast<uint16_t>(mp & 0xFFFF); }
constexpr uint16_t short2FromMp(MPARAM mp) { return static_cast<uint16_t>((mp >> 16) & 0xFFFF); }
constexpr int16_t sshort1FromMp(MPARAM mp) { return static_cast<int16_t>(mp & 0xFFFF); }
constexpr int16_t sshort2FromMp(MPARAM mp) { return static_cast<int16_t>((mp >> 16) & 0xFFFF); }

struct POINTL { int32_t x, y; };
// Inclusive-exclusive rectangle with the origin at the bottom left, y growing upwards.
struct RECTL { int32_t xLeft, yBottom, xRight, yTop; };

// Position record: 36 bytes, the layout stored in profiles.
struct SWP {
  uint32_t fl;
  int32_t cy, cx, y, x;
  HWND hwndInsertBehind;
  HWND hwnd;
  uint32_t ulReserved1, ulReserved2;
};
static_assert(sizeof(SWP) == 36);

struct QMSG {
  HWND hwnd;
  uint32_t msg;
  MPARAM mp1, mp2;
  uint32_t time;
  POINTL ptl;
};

// Window styles.
constexpr uint32_t WS_VISIBLE = 0x80000000u;
constexpr uint32_t WS_DISABLED = 0x40000000u;
constexpr uint32_t WS_CLIPCHILDREN = 0x20000000u;
constexpr uint32_t WS_CLIPSIBLINGS = 0x10000000u;
constexpr uint32_t WS_PARENTCLIP = 0x08000000u;
constexpr uint32_t WS_SAVEBITS = 0x04000000u;
constexpr uint32_t WS_SYNCPAINT = 0x02000000u;
constexpr uint32_t WS_MINIMIZED = 0x01000000u;
constexpr uint32_t WS_MAXIMIZED = 0x00800000u;
// Dialog items: WS_GROUP starts a group of radio buttons; the first WS_TABSTOP item of a
// dialog takes the focus.
constexpr uint32_t WS_GROUP = 0x00010000u;
constexpr uint32_t WS_TABSTOP = 0x00020000u;

// Class styles.
constexpr uint32_t CS_MOVENOTIFY = 0x0001;
constexpr uint32_t CS_SIZEREDRAW = 0x0004;
constexpr uint32_t CS_HITTEST = 0x0008;
constexpr uint32_t CS_PUBLIC = 0x0010;
constexpr uint32_t CS_FRAME = 0x0020;
constexpr uint32_t CS_CLIPCHILDREN = 0x20000000u;
constexpr uint32_t CS_CLIPSIBLINGS = 0x10000000u;
constexpr uint32_t CS_PARENTCLIP = 0x08000000u;
constexpr uint32_t CS_SAVEBITS = 0x04000000u;
constexpr uint32_t CS_SYNCPAINT = 0x02000000u;

// setWindowPos flags.
constexpr uint32_t SWP_SIZE = 0x0001;
constexpr uint32_t SWP_MOVE = 0x0002;
constexpr uint32_t SWP_ZORDER = 0x0004;
constexpr uint32_t SWP_SHOW = 0x0008;
constexpr uint32_t SWP_HIDE = 0x0010;
constexpr uint32_t SWP_NOREDRAW = 0x0020;
constexpr uint32_t SWP_NOADJUST = 0x0040;
constexpr uint32_t SWP_ACTIVATE = 0x0080;
constexpr uint32_t SWP_DEACTIVATE = 0x0100;
constexpr uint32_t SWP_MINIMIZE = 0x0400;
constexpr uint32_t SWP_MAXIMIZE = 0x0800;
constexpr uint32_t SWP_RESTORE = 0x1000;

// Messages.
constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_CREATE = 0x0001;          // mp1 = creation data, mp2 = CREATESTRUCT*
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_ENABLE = 0x0004;          // mp1 = new state
constexpr uint32_t WM_SHOW = 0x0005;            // mp1 = new state
constexpr uint32_t WM_MOVE = 0x0006;
constexpr uint32_t WM_SIZE = 0x0007;            // mp1 = old (cx, cy), mp2 = new (cx, cy)
constexpr uint32_t WM_SETWINDOWPARAMS = 0x000A; // the window's text changed (see setWindowText)
constexpr uint32_t WM_ACTIVATE = 0x000D;        // mp1 = active flag, mp2 = the window
constexpr uint32_t WM_SETFOCUS = 0x000F;        // mp1 = the other window, mp2 = 1 gaining / 0 losing
constexpr uint32_t WM_COMMAND = 0x0020;         // mp1 = command id, mp2 = (source, pointer flag)
constexpr uint32_t WM_SYSCOMMAND = 0x0021;
constexpr uint32_t WM_HELP = 0x0022;            // mp1 = id, mp2 = (source, pointer flag)
constexpr uint32_t WM_PAINT = 0x0023;
constexpr uint32_t WM_TIMER = 0x0024;           // mp1 = timer id
constexpr uint32_t WM_CLOSE = 0x0029;
constexpr uint32_t WM_QUIT = 0x002A;
constexpr uint32_t WM_CONTROL = 0x0030;         // mp1 = (id, notification code), mp2 = control data
constexpr uint32_t WM_VSCROLL = 0x0031;
constexpr uint32_t WM_HSCROLL = 0x0032;
constexpr uint32_t WM_INITMENU = 0x0033;        // mp1 = submenu item id, mp2 = submenu window
constexpr uint32_t WM_MENUSELECT = 0x0034;
constexpr uint32_t WM_MENUEND = 0x0035;          // mp1 = menu id, mp2 = menu window
constexpr uint32_t WM_DRAWITEM = 0x0036;
constexpr uint32_t WM_INITDLG = 0x003B;         // mp1 = focus window, mp2 = creation data
constexpr uint32_t WM_MINMAXFRAME = 0x0046;     // to the client: mp1 = frame, mp2 = SWP* of the new state
constexpr uint32_t WM_PRESPARAMCHANGED = 0x005E;// mp1 = presentation parameter id
constexpr uint32_t WM_MOUSEMOVE = 0x0070;       // mouse: mp1 = (x, y), mp2 = (hit, KC_ flags)
constexpr uint32_t WM_BUTTON1DOWN = 0x0071;
constexpr uint32_t WM_BUTTON1UP = 0x0072;
constexpr uint32_t WM_BUTTON1DBLCLK = 0x0073;
constexpr uint32_t WM_BUTTON2DOWN = 0x0074;
constexpr uint32_t WM_BUTTON2UP = 0x0075;
constexpr uint32_t WM_BUTTON2DBLCLK = 0x0076;
constexpr uint32_t WM_BUTTON3DOWN = 0x0077;
constexpr uint32_t WM_BUTTON3UP = 0x0078;
constexpr uint32_t WM_BUTTON3DBLCLK = 0x0079;
constexpr uint32_t WM_CHAR = 0x007A;            // mp1 = (KC_ flags, repeat|scan<<8), mp2 = (char, VK_)
constexpr uint32_t WM_BUTTON1MOTIONSTART = 0x0411;
constexpr uint32_t WM_BUTTON1MOTIONEND = 0x0412;
constexpr uint32_t WM_BUTTON1CLICK = 0x0413;
constexpr uint32_t WM_BUTTON2MOTIONSTART = 0x0414;
constexpr uint32_t WM_BUTTON2MOTIONEND = 0x0415;
constexpr uint32_t WM_BUTTON2CLICK = 0x0416;
constexpr uint32_t WM_BUTTON3MOTIONSTART = 0x0417;
constexpr uint32_t WM_BUTTON3MOTIONEND = 0x0418;
constexpr uint32_t WM_BUTTON3CLICK = 0x0419;
constexpr uint32_t WM_BEGINDRAG = 0x0420;       // mp1 = (x, y), mp2 = pointer flag
constexpr uint32_t WM_ENDDRAG = 0x0421;
constexpr uint32_t WM_CONTEXTMENU = 0x0424;     // mp1 = (x, y), mp2 = (0, pointer flag)
constexpr uint32_t WM_APPTERMINATENOTIFY = 0x0551; // mp1 = process id, mp2 = exit status
constexpr uint32_t WM_USER = 0x1000;

// Sources of WM_COMMAND and WM_HELP (low word of mp2).
constexpr int CMDSRC_OTHER = 0;
constexpr int CMDSRC_PUSHBUTTON = 1;
constexpr int CMDSRC_MENU = 2;
constexpr int CMDSRC_ACCELERATOR = 3;

// WM_CHAR flags.
constexpr uint16_t KC_CHAR = 0x0001;
constexpr uint16_t KC_VIRTUALKEY = 0x0002;
constexpr uint16_t KC_SCANCODE = 0x0004;
constexpr uint16_t KC_SHIFT = 0x0008;
constexpr uint16_t KC_CTRL = 0x0010;
constexpr uint16_t KC_ALT = 0x0020;
constexpr uint16_t KC_KEYUP = 0x0040;

// Virtual keys.
constexpr uint16_t VK_BACKSPACE = 0x05, VK_TAB = 0x06, VK_BACKTAB = 0x07, VK_NEWLINE = 0x08,
                   VK_SHIFT = 0x09, VK_CTRL = 0x0A, VK_ALT = 0x0B, VK_ESC = 0x0F, VK_SPACE = 0x10,
                   VK_PAGEUP = 0x11, VK_PAGEDOWN = 0x12, VK_END = 0x13, VK_HOME = 0x14,
                   VK_LEFT = 0x15, VK_UP = 0x16, VK_RIGHT = 0x17, VK_DOWN = 0x18,
                   VK_INSERT = 0x1A, VK_DELETE = 0x1B, VK_ENTER = 0x1E, VK_F1 = 0x20;
constexpr uint16_t vkF(int n) { return static_cast<uint16_t>(VK_F1 + n - 1); }  // F1..F24

// Presentation parameters.
constexpr uint32_t PP_FOREGROUNDCOLOR = 1;       // RGB value
constexpr uint32_t PP_FOREGROUNDCOLORINDEX = 2;  // colour index
constexpr uint32_t PP_BACKGROUNDCOLOR = 3;
constexpr uint32_t PP_BACKGROUNDCOLORINDEX = 4;
constexpr uint32_t PP_FONTNAMESIZE = 15;         // "8.Helv"

// Frame ids and creation flags.
constexpr uint16_t FID_SYSMENU = 0x8002;
constexpr uint16_t FID_TITLEBAR = 0x8003;
constexpr uint16_t FID_MINMAX = 0x8004;
constexpr uint16_t FID_MENU = 0x8005;
constexpr uint16_t FID_CLIENT = 0x8008;

constexpr uint32_t FCF_TITLEBAR = 0x0001;
constexpr uint32_t FCF_SYSMENU = 0x0002;
constexpr uint32_t FCF_MENU = 0x0004;
constexpr uint32_t FCF_SIZEBORDER = 0x0008;
constexpr uint32_t FCF_MINBUTTON = 0x0010;
constexpr uint32_t FCF_MAXBUTTON = 0x0020;
constexpr uint32_t FCF_MINMAX = 0x0030;
constexpr uint32_t FCF_DLGBORDER = 0x0100;
constexpr uint32_t FCF_BORDER = 0x0200;
constexpr uint32_t FCF_SHELLPOSITION = 0x0400;
constexpr uint32_t FCF_TASKLIST = 0x0800;
constexpr uint32_t FCF_NOBYTEALIGN = 0x1000;
constexpr uint32_t FCF_ICON = 0x4000;
constexpr uint32_t FCF_ACCELTABLE = 0x8000;
constexpr uint32_t FCF_STANDARD = 0xCC3F;

// Standard class names.
inline constexpr const char* WC_FRAME = "#1";
inline constexpr const char* WC_COMBOBOX = "#2";
inline constexpr const char* WC_BUTTON = "#3";
inline constexpr const char* WC_MENU = "#4";
inline constexpr const char* WC_STATIC = "#5";
inline constexpr const char* WC_ENTRYFIELD = "#6";
inline constexpr const char* WC_LISTBOX = "#7";
inline constexpr const char* WC_MLE = "#10";
inline constexpr const char* WC_SPINBUTTON = "#32";
inline constexpr const char* WC_CONTAINER = "#37";
inline constexpr const char* WC_VALUESET = "#39";
inline constexpr const char* WC_NOTEBOOK = "#40";

}  // namespace pm
