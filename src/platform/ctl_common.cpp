// Helpers of the standard controls: owner notification, presentation parameters as CSS,
// focus notification and the text conversions between the layer and GTK.
#include "platform/ctl_common.h"
#include <cstring>
#include "platform/window.h"
#include "platform/queue.h"

namespace pm::detail {

Window* liveWindow(HWND hwnd) {
  Window* w = find(hwnd);
  return w && !w->destroying ? w : nullptr;
}

HWND ownerOf(HWND hwnd) {
  HWND owner = queryWindow(hwnd, QW_OWNER);
  return owner ? owner : queryWindow(hwnd, QW_PARENT);
}

MRESULT notifyOwner(HWND hwnd, uint16_t code, MPARAM mp2) {
  HWND owner = ownerOf(hwnd);
  if (!owner) return 0;
  return sendMsg(owner, WM_CONTROL, mpFrom2Short(queryWindowId(hwnd), code), mp2);
}

namespace {

// The window's font as CSS properties.
std::string cssFont(HWND hwnd) {
  PangoFontDescription* d = fontDescription(windowFont(hwnd));
  std::string family;
  for (const char* c = pango_font_description_get_family(d); c && *c; ++c)
    if (*c != '"' && *c != '\\') family += *c;
  std::string css = "font-family: \"" + family + "\", sans-serif;";
  int size = pango_font_description_get_size(d);
  if (size > 0) css += " font-size: " + std::to_string(size / PANGO_SCALE) + "pt;";
  if (pango_font_description_get_weight(d) >= PANGO_WEIGHT_BOLD) css += " font-weight: bold;";
  if (pango_font_description_get_style(d) == PANGO_STYLE_ITALIC) css += " font-style: italic;";
  pango_font_description_free(d);
  return css;
}

// A colour presentation parameter as CSS; empty when none is set.
std::string cssColor(HWND hwnd, uint32_t indexId, uint32_t rgbId) {
  uint32_t rgb;
  if (!presColor(hwnd, indexId, rgbId, &rgb)) return {};
  char css[16];
  snprintf(css, sizeof css, "#%06x", rgb & 0xFFFFFF);
  return css;
}

// Paddings and minimum sizes of the theme are made for larger controls than the layer's,
// whose sizes come from the font (dialog units); a control that asks GTK for more than its
// template gives is drawn outside it or cut.
constexpr const char* kCompactCss =
    "entry, spinbutton, combobox entry { min-height: 0; padding-top: 0; padding-bottom: 0; }\n"
    "button { min-height: 0; min-width: 0; padding: 0 4px; }\n"
    "spinbutton button { padding: 0; min-width: 0; }\n"
    "spinbutton entry { min-width: 0; padding-left: 2px; padding-right: 2px; }\n"
    "checkbutton, radiobutton { min-height: 0; padding: 0; }\n"
    "scrollbar.vertical slider { min-height: 8px; }\n"
    "scrollbar.horizontal slider { min-width: 8px; }\n";

// An entry asks for room for one character, not for the theme's width of some twenty.
void compactWidget(GtkWidget* widget, gpointer) {
  if (GTK_IS_ENTRY(widget)) gtk_entry_set_width_chars(GTK_ENTRY(widget), 1);
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), compactWidget, nullptr);
}

void addProvider(GtkWidget* widget, gpointer provider) {
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget),
                                 GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), addProvider, provider);
}

constexpr const char* kProviderKey = "pm-presparams";

// Focus handlers carry the window and the code in their data pointer.
static_assert(sizeof(gpointer) >= 8, "handle and code share a pointer");
gpointer packFocus(HWND hwnd, uint16_t code) {
  return reinterpret_cast<gpointer>(static_cast<uintptr_t>(hwnd) |
                                    (static_cast<uintptr_t>(code) << 32));
}
gboolean focusChangeCb(GtkWidget*, GdkEventFocus*, gpointer data) {
  auto packed = reinterpret_cast<uintptr_t>(data);
  auto hwnd = static_cast<HWND>(packed & 0xFFFFFFFFu);
  if (liveWindow(hwnd)) notifyOwner(hwnd, static_cast<uint16_t>(packed >> 32), hwnd);
  return FALSE;
}

}  // namespace

bool presColor(HWND hwnd, uint32_t indexId, uint32_t rgbId, uint32_t* rgb) {
  int32_t value = 0;
  if (queryPresParam(hwnd, indexId, &value)) {
    *rgb = colorRgb(value);
    return true;
  }
  if (queryPresParam(hwnd, rgbId, &value)) {
    *rgb = static_cast<uint32_t>(value) & 0xFFFFFF;
    return true;
  }
  return false;
}

void applyPresParams(HWND hwnd, GtkWidget* widget, const char* backgroundNodes) {
  std::string css = kCompactCss;
  // The theme's transitions would show new colours and fonts only after a while.
  css += "* { " + cssFont(hwnd) + " transition: none; }\n";
  std::string fg = cssColor(hwnd, PP_FOREGROUNDCOLORINDEX, PP_FOREGROUNDCOLOR);
  if (!fg.empty()) css += "*:not(selection) { color: " + fg + "; }\n";
  std::string bg = cssColor(hwnd, PP_BACKGROUNDCOLORINDEX, PP_BACKGROUNDCOLOR);
  if (!bg.empty() && backgroundNodes)
    css += std::string(backgroundNodes) + " { background-color: " + bg +
           "; background-image: none; }\n";

  auto* provider = static_cast<GtkCssProvider*>(g_object_get_data(G_OBJECT(widget), kProviderKey));
  if (!provider) {
    provider = gtk_css_provider_new();
    g_object_set_data_full(G_OBJECT(widget), kProviderKey, provider, g_object_unref);
    addProvider(widget, provider);
    compactWidget(widget, nullptr);
  }
  GError* error = nullptr;
  if (!gtk_css_provider_load_from_data(provider, css.c_str(), -1, &error)) {
    fprintf(stderr, "controls: presentation parameters not applied: %s\n", error->message);
    g_error_free(error);
  }
}

uint16_t pressedVirtualKey(MPARAM mp1, MPARAM mp2) {
  uint16_t fs = short1FromMp(mp1);
  return (fs & KC_KEYUP) || !(fs & KC_VIRTUALKEY) ? 0 : short2FromMp(mp2);
}

bool isEnterKey(MPARAM mp1, MPARAM mp2) {
  uint16_t vk = pressedVirtualKey(mp1, mp2);
  return vk == VK_ENTER || vk == VK_NEWLINE;
}

namespace {

// The editing keys, each with the modifiers it needs and those it may have besides; a key
// press with Alt is never one of them.
struct EditingKey {
  uint16_t vk, ch;   // one of them
  uint16_t needs, mayAdd;
  bool changesText, multiLineOnly;
};
constexpr uint16_t kMoves = KC_SHIFT | KC_CTRL;
constexpr EditingKey kEditingKeys[] = {
    {0, 'a', KC_CTRL, KC_SHIFT, false, false},   // with Shift: nothing selected
    {0, 'c', KC_CTRL, 0, false, false},
    {0, 'x', KC_CTRL, 0, true, false},
    {0, 'v', KC_CTRL, 0, true, false},
    {VK_INSERT, 0, 0, kMoves, false, false},      // Ctrl copies, Shift pastes, alone overtypes
    {VK_DELETE, 0, 0, kMoves, true, false},
    {VK_BACKSPACE, 0, 0, kMoves, true, false},
    {VK_LEFT, 0, 0, kMoves, false, false},
    {VK_RIGHT, 0, 0, kMoves, false, false},
    {VK_HOME, 0, 0, kMoves, false, false},
    {VK_END, 0, 0, kMoves, false, false},
    {VK_UP, 0, 0, kMoves, false, true},
    {VK_DOWN, 0, 0, kMoves, false, true},
    {VK_PAGEUP, 0, 0, kMoves, false, true},
    {VK_PAGEDOWN, 0, 0, kMoves, false, true},
};

}  // namespace

bool isEditingKey(MPARAM mp1, MPARAM mp2, bool editable, bool multiLine) {
  uint16_t fs = short1FromMp(mp1), ch = short1FromMp(mp2), vk = pressedVirtualKey(mp1, mp2);
  if ((fs & (KC_KEYUP | KC_ALT)) || (!vk && !(fs & KC_CHAR))) return false;
  uint16_t mods = fs & (KC_SHIFT | KC_CTRL);
  if (ch && !(mods & KC_CTRL)) return editable;   // typing
  for (const EditingKey& k : kEditingKeys) {
    bool same = k.vk ? k.vk == vk : ch < 0x80 && g_ascii_tolower(static_cast<gchar>(ch)) == k.ch;
    if (same && (mods & k.needs) == k.needs && !(mods & ~(k.needs | k.mayAdd)))
      return (editable || !k.changesText) && (multiLine || !k.multiLineOnly);
  }
  return false;
}

void connectFocusNotify(GtkWidget* widget, HWND hwnd, uint16_t setCode, uint16_t killCode) {
  g_signal_connect(widget, "focus-in-event", G_CALLBACK(focusChangeCb), packFocus(hwnd, setCode));
  g_signal_connect(widget, "focus-out-event", G_CALLBACK(focusChangeCb),
                   packFocus(hwnd, killCode));
}

std::string mnemonicText(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (char c : text) {
    if (c == '_') out += "__";
    else if (c == '~') out += '_';
    else out += c;
  }
  return out;
}

std::string validUtf8(const std::string& text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr) &&
      text.find('\0') == std::string::npos)
    return text;
  gchar* valid = g_utf8_make_valid(text.c_str(), -1);
  std::string out = valid;
  g_free(valid);
  return out;
}

int byteOffsetOf(const char* text, int charOffset) {
  glong length = g_utf8_strlen(text, -1);
  if (charOffset < 0) charOffset = 0;
  if (charOffset > length) charOffset = static_cast<int>(length);
  return static_cast<int>(g_utf8_offset_to_pointer(text, charOffset) - text);
}

int charOffsetOf(const char* text, int byteOffset) {
  int length = static_cast<int>(strlen(text));
  if (byteOffset < 0) byteOffset = 0;
  if (byteOffset > length) byteOffset = length;
  // A position inside a character counts as the character's start.
  const char* p = g_utf8_find_prev_char(text, text + byteOffset + 1);
  if (!p) p = text;
  return static_cast<int>(g_utf8_pointer_to_offset(text, p));
}

size_t utf8Fit(const char* text, size_t length, size_t maxBytes) {
  if (length <= maxBytes) return length;
  size_t n = maxBytes;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

}  // namespace pm::detail
