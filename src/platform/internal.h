// What the parts of the window layer share among themselves: the window record behind a
// handle and the GTK widgets that stand for it. Included only by src/platform sources.
#pragma once
#include <gtk/gtk.h>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "platform/gpi.h"
#include "platform/pmtypes.h"
#include "platform/window.h"

namespace pm::detail {

struct ThreadQueue;

struct ClassRec {
  std::string name;
  WndProc proc = nullptr;
  uint32_t style = 0;
  uint32_t wordBytes = 0;
};

// Per-window data that a module of the layer attaches (a control's GTK state, a frame's
// menu and accelerators); freed with the window.
struct Extension {
  virtual ~Extension() = default;
  // Whether the control uses a key (mp1 and mp2 of its WM_CHAR) itself, as a text control
  // does its editing keys: the frame's accelerators then leave the key to it.
  virtual bool keepsKey(MPARAM, MPARAM) const { return false; }
};

struct Window {
  HWND hwnd = 0;
  std::string className;
  uint32_t classStyle = 0;
  WndProc proc = nullptr;
  std::vector<MPARAM> words;
  HWND parent = 0, owner = 0;
  uint16_t id = 0;
  uint32_t style = 0;
  int32_t x = 0, y = 0, cx = 0, cy = 0;     // in the parent's bottom-left coordinates
  std::string text;
  std::vector<HWND> children;               // z-order, index 0 is the top
  // The owning thread's queue, which the window keeps alive for the threads that find it.
  std::shared_ptr<ThreadQueue> queue;

  GtkWidget* widget = nullptr;   // the layer's widget (PmWidget) holding this window's children
  GtkWidget* toplevel = nullptr; // for windows on the desktop: their GtkWindow
  GtkWidget* inner = nullptr;    // a standard control's GTK widget, filling the window
  cairo_surface_t* surface = nullptr;  // what WM_PAINT drew, for windows without inner widget
  int surfaceCx = 0, surfaceCy = 0;    // its size
  cairo_region_t* invalid = nullptr;   // area still to be painted, in GDK coordinates

  std::map<uint32_t, int32_t> presParams;
  std::string presFont;                // empty = not set on this window

  Extension* ext = nullptr;            // owned
  bool destroying = false;
};

Window* find(HWND hwnd);              // nullptr for unknown and destroyed handles
Window* findOrFail(HWND hwnd);        // the same, recording PMERR_INVALID_HWND when gone
// The queue of the thread that owns hwnd, alive for as long as the caller holds it even if
// its thread ends it meanwhile; safe from any thread, empty when the window is gone.
std::shared_ptr<ThreadQueue> queueOf(HWND hwnd);
// The same without a reference, only to compare with the calling thread's own queue (the
// paths that post and send on the owner's thread); nullptr when the window is gone.
ThreadQueue* queueIdentityOf(HWND hwnd);
// The calling thread's queue; empty before createMsgQueue on this thread.
const std::shared_ptr<ThreadQueue>& currentQueue();
// Runs fn on the thread that owns hwnd and returns its result; the caller waits. 0 when
// the window is gone.
MRESULT callOnOwner(HWND hwnd, const std::function<MRESULT()>& fn);
void stopWindowTimers(HWND hwnd);
// Creates the layer's widget for a new window (window.cpp calls it; widget.cpp has it).
void createWidget(Window* w);
void destroyWidget(Window* w);
// Puts the widget of a child window, with the widgets of its own children, into the
// widget of its new parent.
void moveWidget(Window* w, Window* parent);
void placeWidget(Window* w);          // applies x, y, cx, cy to GTK
void restackChildren(Window* parent);
void applyVisibility(Window* w);
// The WM_CHAR form of a key press: KC_ flags, character and virtual key (widget.cpp).
void translateKey(const GdkEventKey* ev, uint16_t* fs, uint16_t* ch, uint16_t* vk);
// The GtkWindow a window lives in, or nullptr.
GtkWindow* toplevelOf(const Window* w);
// Window whose GTK widget (or inner widget) currently has the keyboard focus in its toplevel.
HWND focusWindowOf(GtkWindow* top);
// The frame record of a frame window (frame.cpp).
bool isFrame(const Window* w);
// Records a frame's new minimised/maximised/restored state (SWP_MINIMIZE, SWP_MAXIMIZE or
// SWP_RESTORE) that the program asks for and sends WM_MINMAXFRAME when it differs from the
// one recorded; the display's state events that follow the request announce nothing again.
void frameStateChanging(HWND frame, uint32_t state);
Window* findByWidget(GtkWidget* w);   // the window whose widget or inner widget w is
// Whether the calling thread owns hwnd; safe from any thread, false when the window is gone.
bool isOwnerThread(HWND hwnd);

// Puts a GTK widget into the window so that it fills it; used by the standard controls.
void attachInner(HWND hwnd, GtkWidget* inner);

// Converts between the window's bottom-left coordinates and GDK's top-left ones.
inline int32_t flipY(const Window* w, int32_t y, int32_t height = 0) { return w->cy - y - height; }

// Hooks of the other modules that the window core calls.
// menu.cpp: builds the frame's menu bar from resource (module, id); returns its handle.
HWND createFrameMenu(HWND frame, uint32_t module, uint16_t id, GtkWidget** menuBar);
// menu.cpp: the accelerator table of a frame and its translation of a key press; true when
// the key was an accelerator and its WM_COMMAND has been sent.
void setFrameAccelTable(HWND frame, uint32_t module, uint16_t id);
bool translateAccel(HWND frame, uint16_t kcFlags, uint16_t ch, uint16_t vk);
// menu.cpp: the GtkMenuBar or GtkMenu of a menu window, nullptr for other windows.
GtkWidget* menuWidget(HWND menu);
void registerMenuClasses();       // WC_MENU

// gpi.cpp: a presentation space over a cairo context whose surface has the given height
// (for the y flip); owned by the caller, freed with freePS.
HPS makePS(cairo_t* cr, int32_t height, HWND hwnd);
void freePS(HPS hps);
cairo_t* psCairo(HPS hps);
// The font that presentation parameters give the window ("8.Helv" when none).
std::string windowFont(HWND hwnd);
// Colour index to GdkRGBA.
GdkRGBA rgbaOf(int32_t colorIndex);
// A PM font string ("8.Helv", "10.Helvetica Bold") as a pango description; the caller
// frees it with pango_font_description_free.
PangoFontDescription* fontDescription(const std::string& pmFont);
// The image behind a bitmap handle (owned by the bitmap), for controls that show bitmaps.
GdkPixbuf* bitmapPixbuf(HBITMAP hbm);
// An image shown at cx x cy pixels on a surface held at scale display pixels to the pixel,
// enlarged pixel by pixel so that it stays sharp; the caller destroys it.
cairo_surface_t* pictureSurface(GdkPixbuf* image, int32_t cx, int32_t cy, int scale);
// The window's backing surface, made or resized to the window's size (what was drawn
// keeps its place relative to the lower left; new area is pale grey). Once the window is
// realized it lies on the display, beside the window, else in memory.
cairo_surface_t* windowSurface(Window* w);

// dialog.cpp: the dialog window class; the modal run of a GTK dialog for its owner
// (transient for the owner's top-level window, messages dispatched meanwhile) with the
// response it ended with, GTK_RESPONSE_NONE when a WM_QUIT ended it (posted again).
void registerDialogClasses();
int runGtkDialog(GtkWidget* dialog, HWND owner);

// ---- Standard controls (ctl_*.cpp) ----
// Each registers its window classes; calling it again changes nothing.
void registerStaticClasses();    // WC_STATIC
void registerButtonClasses();    // WC_BUTTON
void registerEntryClasses();     // WC_ENTRYFIELD
void registerListBoxClasses();   // WC_LISTBOX
void registerComboClasses();     // WC_COMBOBOX
void registerSpinClasses();      // WC_SPINBUTTON
void registerMleClasses();       // WC_MLE

// ctl_button.cpp: whether a window is a radio button; the radio buttons of the group a
// radio button belongs to (neighbours among its siblings, WS_GROUP starting a group), in
// order.
bool isRadio(const Window* w);
std::vector<HWND> radioGroupOf(Window* w);

// ctl_entry.cpp: the entry behaviour of entry fields and of combo boxes' entry parts
// (byte limit of typing, change notification, Window::text, the EM_ messages).
struct EntryPart {
  GtkEntry* entry = nullptr;
  uint16_t changeCode = 0;  // notification of the user's edits
  uint32_t limit = 32;      // bytes the user may type
  bool changed = false;     // since the last EM_QUERYCHANGED
  bool quiet = false;       // the program itself is changing the control
};
// An extension whose window has an entry part (the signal handlers find it by handle).
struct EntryPartExt : Extension {
  EntryPart part;
  bool keepsKey(MPARAM mp1, MPARAM mp2) const override;   // its editing keys
};
void attachEntryPart(HWND hwnd, GtkEntry* entry, uint16_t changeCode);
void setEntryPartText(EntryPart& part, const std::string& text);  // without notification
// Answers an EM_ message, and a WM_CHAR of the entry's own keys (which GTK's entry then
// handles); false for any other message.
bool entryPartMessage(HWND hwnd, EntryPart& part, uint32_t msg, MPARAM mp1, MPARAM mp2,
                      MRESULT* result);

// ctl_listbox.cpp: the items of list boxes and combo boxes, a list store of (text, handle).
GtkListStore* newItemStore();
std::string itemText(GtkListStore* store, int index);
// Answers the LM_ messages that leave the selection alone; false for any other message.
bool itemStoreMessage(GtkListStore* store, uint32_t msg, MPARAM mp1, MPARAM mp2,
                      MRESULT* result);

// ---- Container, notebook, value set (ctl_container, ctl_notebook, ctl_valueset) ----
// Each registers its window class; calling it again changes nothing.
void registerContainerClass();   // WC_CONTAINER
void registerNotebookClass();    // WC_NOTEBOOK
void registerValueSetClass();    // WC_VALUESET

}  // namespace pm::detail
