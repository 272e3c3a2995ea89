// What the standard controls share: finding their window again from a GTK callback,
// reporting to the owner, presentation parameters as CSS on their widgets, and texts
// between the layer (PM "~" mnemonics, byte offsets) and GTK (UTF-8, character offsets).
#pragma once
#include <string>
#include "platform/internal.h"

namespace pm::detail {

// The control's record for a callback or message: nullptr when the window is gone or
// being destroyed, or when its extension is not a T.
Window* liveWindow(HWND hwnd);
template <class T>
T* controlExt(HWND hwnd) {
  Window* w = liveWindow(hwnd);
  return w ? dynamic_cast<T*>(w->ext) : nullptr;
}

// WM_CONTROL (id, code) with mp2 to the control's owner, or its parent when it has none.
HWND ownerOf(HWND hwnd);
MRESULT notifyOwner(HWND hwnd, uint16_t code, MPARAM mp2);

// The virtual key a WM_CHAR presses; 0 for a release and for a key without one.
uint16_t pressedVirtualKey(MPARAM mp1, MPARAM mp2);
// A WM_CHAR of Enter or Newline being pressed, which controls that give Enter a meaning
// of their own keep from the dialog's default button.
bool isEnterKey(MPARAM mp1, MPARAM mp2);
// A WM_CHAR that a text control uses itself: typing, and GTK's editing keys (Ctrl+A
// selects all, Ctrl+C, Ctrl+X, Ctrl+V and Ctrl/Shift with Insert or Delete go through the
// clipboard, the arrows, Home and End move, with Shift selecting and Ctrl by words). A
// read-only text uses only those that move, select and copy; a multi-line one also the
// arrows up and down and the page keys.
bool isEditingKey(MPARAM mp1, MPARAM mp2, bool editable, bool multiLine);

// Sets on widget and all its descendants the colours (PP_FOREGROUNDCOLOR[INDEX],
// PP_BACKGROUNDCOLOR[INDEX]) and the font that the window's presentation parameters give,
// inherited from its parents, with compact paddings that suit PM sizes. The background
// goes to the CSS nodes that backgroundNodes selects ("entry", "textview text"; nullptr
// for none). Call it after creation and on WM_PRESPARAMCHANGED.
void applyPresParams(HWND hwnd, GtkWidget* widget, const char* backgroundNodes);

// The colour that the presentation parameter indexId (a colour index) or else rgbId
// (0xRRGGBB) gives the window, inherited; false when neither is set.
bool presColor(HWND hwnd, uint32_t indexId, uint32_t rgbId, uint32_t* rgb);

// Reports (setCode, killCode) to the owner when widget gains or loses the keyboard focus.
void connectFocusNotify(GtkWidget* widget, HWND hwnd, uint16_t setCode, uint16_t killCode);

// A PM text with "~" before the mnemonic as a GTK text with "_" (use_underline).
std::string mnemonicText(const std::string& text);
// The text as valid UTF-8 for GTK.
std::string validUtf8(const std::string& text);
// Byte offset of a character offset in UTF-8 text and back; both clamp to the text.
int byteOffsetOf(const char* text, int charOffset);
int charOffsetOf(const char* text, int byteOffset);
// Length of the longest start of text that fits in maxBytes without cutting a character.
size_t utf8Fit(const char* text, size_t length, size_t maxBytes);

// Marks the program's own changes of a control so that its GTK signals then produce no
// notifications (PM reports the user's edits, not the program's).
class QuietScope {
 public:
  explicit QuietScope(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
  ~QuietScope() { flag_ = old_; }
  QuietScope(const QuietScope&) = delete;
  QuietScope& operator=(const QuietScope&) = delete;

 private:
  bool& flag_;
  bool old_;
};

}  // namespace pm::detail
