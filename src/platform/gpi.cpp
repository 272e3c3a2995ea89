// Presentation spaces on cairo: colour indexes, pixel-exact lines and boxes, pango text
// with the PM alignment flags, and bitmaps made from the compiled-in XPM resources.
#include "platform/gpi.h"
#include <pango/pangocairo.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string_view>
#include "platform/internal.h"
#include "platform/resources.h"
#include "platform/window.h"

namespace pm {

// Carries PM drawing calls over to cairo through a PresSpace, which pairs a cairo context with the
// colours, mix, position and font in force. Callers count y up from the lower left and cairo
// counts down from the top, so coordinates are flipped against height on the way in. Window spaces
// draw on a surface kept in the window record, memory spaces on an image of their own. makePS
// saves the context's state and freePS restores it, so beginPaint pairs with endPaint, getPS with
// releasePS and createMemoryPS with destroyMemoryPS. Colour and mix setters only store values,
// which the drawing calls apply between their own save and restore.
struct PresSpace {
  enum Kind { Other, Memory, Window, Paint };
  // A counted reference taken in makePS and dropped in freePS; the context in turn keeps its
  // target surface alive.
  cairo_t* cr = nullptr;
  int32_t height = 0;      // of the surface, for the y flip
  HWND hwnd = 0;
  Kind kind = Other;
  uint32_t color = 0x000000, backColor = 0xFFFFFF;
  int mix = FM_OVERPAINT;
  // The current position in PM coordinates: the start of the next line and one corner of the next
  // box.
  POINTL pos{0, 0};
  std::string face;        // the PM face name, as the font metrics report it
  // Owned by the space: setFont frees the old description before storing a new one, and freePS
  // frees the last.
  PangoFontDescription* font = nullptr;
};

// Holds one reference to the pixbuf, which deleteBitmap drops together with this struct.
struct Bitmap {
  GdkPixbuf* pixbuf = nullptr;
};

namespace {

// colorRgb reads entry index + 2, so the order is fixed: index -2 takes the first entry, index 0
// the third and index 1 the fourth, 0x0000FF.
constexpr uint32_t kColors[] = {
    0xFFFFFF, 0x000000, 0xFFFFFF,                      // white, black, background
    0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF,  // blue, red, pink, green, cyan
    0xFFFF00, 0x000000, 0x808080, 0x000080, 0x800000,  // yellow, neutral, dark grey, ...
    0x800080, 0x008000, 0x008080, 0x808000, 0xCCCCCC,  // ... dark blue to pale grey
};

// Guards the lookup in kColors. The setters and fillRect test CLR_DEFAULT beside it because each
// gives that value its own meaning.
bool validIndex(int32_t index) { return index >= CLR_WHITE && index <= CLR_PALEGRAY; }

// The PM faces and the families that stand for them; other faces take sans.
struct FaceFamily {
  const char* face;
  const char* family;
};
constexpr FaceFamily kFaces[] = {
    {"Helv", "Sans"},         {"Helvetica", "Sans"},        {"System Proportional", "Sans"},
    {"Tms Rmn", "Serif"},     {"Times Roman", "Serif"},     {"Times New Roman", "Serif"},
    {"Courier", "Monospace"}, {"Courier New", "Monospace"}, {"System Monospaced", "Monospace"},
    {"System VIO", "Monospace"},
};

struct ParsedFont {
  double points = 8;
  std::string face = "Helv";
  bool bold = false, italic = false;
};

// "size.Face" with optional ".Bold" / ".Italic" attributes or trailing style words.
ParsedFont parseFont(const std::string& text) {
  ParsedFont f;
  size_t dot = text.find('.');
  if (dot == std::string::npos || dot == 0) return f;
  // A size that does not parse reads as 0 and is raised to 1 point.
  f.points = std::max(1.0, g_ascii_strtod(text.substr(0, dot).c_str(), nullptr));
  std::string rest = text.substr(dot + 1);
  std::vector<std::string> parts;
  // Cuts off one part per pass; what is left after the last dot is pushed below, so parts holds at
  // least one entry and parts[0] exists.
  for (size_t p; (p = rest.find('.')) != std::string::npos; rest.erase(0, p + 1))
    parts.push_back(rest.substr(0, p));
  parts.push_back(rest);
  f.face = parts[0];
  // Sets the matching flag and tells whether the word was a style word at all; the loop over
  // trailing words stops on that answer.
  auto style = [&f](std::string_view word) {
    if (g_ascii_strcasecmp(std::string(word).c_str(), "Bold") == 0) return f.bold = true;
    if (g_ascii_strcasecmp(std::string(word).c_str(), "Italic") == 0) return f.italic = true;
    return false;
  };
  // Words after a dot that are no known style are dropped without an error.
  for (size_t i = 1; i < parts.size(); ++i) style(parts[i]);
  // Strips style words from the end of the face until another word is met: "Courier New Bold
  // Italic" loses Italic, then Bold, and stops at New. A face that is just "Bold" has no space
  // before it and stays a face.
  for (size_t sp; (sp = f.face.rfind(' ')) != std::string::npos && style(f.face.substr(sp + 1));)
    f.face.erase(sp);
  return f;
}

// Compares without regard to ASCII case, so "HELV" finds the same entry as "Helv".
const char* familyOf(const std::string& face) {
  for (const auto& f : kFaces)
    if (g_ascii_strcasecmp(f.face, face.c_str()) == 0) return f.family;
  return "Sans";
}

// The screen's resolution, so that a point size here matches the GTK widgets beside it.
double resolution() {
  // Without a default screen, or when the screen reports no resolution (-1), 96 dpi is taken.
  GdkScreen* screen = gdk_screen_get_default();
  double dpi = screen ? gdk_screen_get_resolution(screen) : -1;
  return dpi > 0 ? dpi : 96.0;
}

// A surface of cx x cy pixels held at scale display pixels to the pixel, so that what is
// drawn on it in the layer's pixels is sharp on a scaled display.
cairo_surface_t* scaledSurface(int32_t cx, int32_t cy, int scale) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, cx * scale, cy * scale);
  cairo_surface_set_device_scale(s, scale, scale);
  return s;
}

// Reads the x scale alone, as scaledSurface sets the same factor on both axes.
int surfaceScale(cairo_surface_t* s) {
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(s, &sx, &sy);
  return static_cast<int>(sx);
}

void setRgb(cairo_t* cr, uint32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                       (rgb & 0xFF) / 255.0);
}

// The source for lines, boxes and text: the colour, or white under DIFFERENCE when the
// mix inverts what lies below.
void setDrawSource(PresSpace* ps, uint32_t rgb) {
  // DIFFERENCE with white leaves 255 minus each channel, so 0x0000FF below becomes 0xFFFF00 and a
  // second pass brings it back. The operator stays set on the context, so callers save the state
  // first and restore it after.
  bool invert = ps->mix == FM_INVERT;
  cairo_set_operator(ps->cr, invert ? CAIRO_OPERATOR_DIFFERENCE : CAIRO_OPERATOR_OVER);
  setRgb(ps->cr, invert ? 0xFFFFFF : rgb);
}

// Pixels x0..x1, y0..y1 (inclusive, either order) as a path in cairo's coordinates.
void addPixels(PresSpace* ps, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  // Both ends count, hence the + 1 in the sizes and the - 1 in the flip. At height 100, y 2 to 4
  // becomes cairo rows 95 to 97: a rectangle at 95, 3 high.
  cairo_rectangle(ps->cr, x0, ps->height - 1 - y1, x1 - x0 + 1, y1 - y0 + 1);
}

// Unlike addPixels, the right and top edges lie outside: at height 100, yBottom 0 and yTop 10 give
// a rectangle at cairo y 90, 10 high, which holds PM rows 0 to 9.
void addRect(PresSpace* ps, const RECTL& r) {
  cairo_rectangle(ps->cr, r.xLeft, ps->height - r.yTop, r.xRight - r.xLeft, r.yTop - r.yBottom);
}

// The halftone look: every other pixel, in a checkerboard fixed to the surface.
cairo_pattern_t* checkerboard() {
  // Built on first use and then shared for the life of the process, so callers must not destroy
  // it.
  static cairo_pattern_t* pattern = [] {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 2, 2);
    // Cairo requires a flush before its pixels are touched directly and mark_dirty afterwards, or
    // it may go on using a stale copy.
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    // The second row starts at data[stride], not data[2], because cairo pads each row.
    data[0] = 0xFF, data[1] = 0, data[stride] = 0, data[stride + 1] = 0xFF;
    cairo_surface_mark_dirty(s);
    cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
    // The pattern holds its own reference to the surface, so this drops only the creator's.
    cairo_surface_destroy(s);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
    return p;
  }();
  return pattern;
}

// Runs draw() so that only every other pixel of its result reaches the surface. The
// operator in force when called is the one the result is put down with.
template <class Draw>
void drawHalftone(cairo_t* cr, Draw draw) {
  cairo_operator_t op = cairo_get_operator(cr);
  // The push saves the state and sends drawing to a transparent group; the pop undoes both and
  // makes the group the source. The mask then has alpha 0 at every other pixel, where the surface
  // keeps what it had.
  cairo_push_group(cr);
  draw();
  cairo_pop_group_to_source(cr);
  cairo_set_operator(cr, op);
  cairo_mask(cr, checkerboard());
}

// "~" marks the mnemonic: it is taken out of the text and the character after it is
// underlined. origin maps every byte shown back to its byte in the caller's text.
struct ShownText {
  std::string text;
  std::vector<size_t> origin;
  int mnemonic = -1;
};

// "~File" gives text "File", mnemonic 0 and origin {1, 2, 3, 4, 5}. Only the first "~" sets the
// mnemonic, but later ones are taken out as well. With mnemonics false, "~" is kept as an ordinary
// character.
ShownText shownText(std::string_view s, bool mnemonics) {
  ShownText r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (mnemonics && s[i] == '~') {
      if (r.mnemonic < 0) r.mnemonic = static_cast<int>(r.text.size());
      continue;
    }
    r.origin.push_back(i);
    r.text += s[i];
  }
  // One entry more than the text has bytes, so that a position just past the end can be mapped
  // too.
  r.origin.push_back(s.size());
  // A "~" with nothing shown after it would point at the end of the text, so the mnemonic is
  // cancelled.
  if (r.mnemonic >= static_cast<int>(r.text.size())) r.mnemonic = -1;
  return r;
}

// The caller owns the layout and must unref it.
PangoLayout* newLayout(PresSpace* ps, const std::string& text) {
  PangoLayout* layout = pango_cairo_create_layout(ps->cr);
  pango_cairo_context_set_resolution(pango_layout_get_context(layout), resolution());
  // Tells the layout that its context changed, so that the new resolution counts in its
  // measurements.
  pango_layout_context_changed(layout);
  pango_layout_set_font_description(layout, ps->font);
  pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
  return layout;
}

void underline(PangoAttrList* attrs, guint start, guint end) {
  PangoAttribute* a = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
  a->start_index = start;
  a->end_index = end;
  // The list takes over the attribute, so it is not freed here.
  pango_attr_list_insert(attrs, a);
}

void setLayoutUnderlines(PangoLayout* layout, const ShownText& shown, bool all) {
  PangoAttrList* attrs = pango_attr_list_new();
  if (all) underline(attrs, 0, static_cast<guint>(shown.text.size()));
  if (shown.mnemonic >= 0) {
    const char* at = shown.text.c_str() + shown.mnemonic;
    // Pango counts in bytes, so the end comes from the next UTF-8 character: for a mnemonic of two
    // bytes at 3 the underline runs from 3 to 5, never through half a character.
    underline(attrs, shown.mnemonic, static_cast<guint>(g_utf8_next_char(at) - shown.text.c_str()));
  }
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);
}

HPS windowPS(detail::Window* w, PresSpace::Kind kind) {
  cairo_t* cr = cairo_create(detail::windowSurface(w));
  HPS ps = detail::makePS(cr, w->cy, w->hwnd);
  // makePS took its own reference, so the space is now the one owner of the context.
  cairo_destroy(cr);
  ps->kind = kind;
  return ps;
}

void queueRedraw(HWND hwnd) {
  // Looked up anew by handle, since the window may be gone by the time its space is released.
  detail::Window* w = detail::find(hwnd);
  if (w && w->widget) gtk_widget_queue_draw(w->widget);
}

// Works on a copy because the source pixbuf belongs to the bitmap and will be drawn again. Only
// the three colour channels are flipped; alpha, if there is a fourth, keeps its value.
GdkPixbuf* invertedCopy(GdkPixbuf* src) {
  GdkPixbuf* pb = gdk_pixbuf_copy(src);
  int w = gdk_pixbuf_get_width(pb), h = gdk_pixbuf_get_height(pb);
  int n = gdk_pixbuf_get_n_channels(pb), stride = gdk_pixbuf_get_rowstride(pb);
  guchar* pixels = gdk_pixbuf_get_pixels(pb);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) pixels[y * stride + x * n + c] ^= 0xFF;
  return pb;
}

// Puts the bitmap into the destination rectangle (cairo coordinates), scaled to it
// pixel by pixel; DBM_INVERT draws its colours inverted, DBM_HALFTONE every other pixel.
bool putBitmap(HPS hps, HBITMAP hbm, double x, double y, double cx, double cy, uint32_t flags) {
  if (!hps || !hbm || !hbm->pixbuf || cx <= 0 || cy <= 0) return false;
  cairo_t* cr = hps->cr;
  // Either branch yields a reference of our own, so the one unref at the end fits both.
  GdkPixbuf* pb = (flags & DBM_INVERT) ? invertedCopy(hbm->pixbuf) : g_object_ref(hbm->pixbuf);
  double w = gdk_pixbuf_get_width(pb), h = gdk_pixbuf_get_height(pb);
  cairo_save(cr);
  // The mix set by setMix has no part here: bitmaps are laid over what is there by their own
  // alpha.
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_rectangle(cr, x, y, cx, cy);
  cairo_clip(cr);
  auto paint = [&] {
    // The inner save keeps the translate and scale out of drawHalftone's mask, whose checks would
    // otherwise be stretched with the bitmap.
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, cx / w, cy / h);
    gdk_cairo_set_source_pixbuf(cr, pb, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
  };
  if (flags & DBM_HALFTONE)
    drawHalftone(cr, paint);
  else
    paint();
  cairo_restore(cr);
  g_object_unref(pb);
  return true;
}

}  // namespace

namespace detail {

HPS makePS(cairo_t* cr, int32_t height, HWND hwnd) {
  auto* ps = new PresSpace;
  ps->cr = cairo_reference(cr);
  // This save must come before any change to the context. freePS restores to it, which also undoes
  // beginPaint's clip, so saves made in between must be balanced.
  cairo_save(cr);
  // Every shape here covers whole pixels; antialiasing would only blur their edges.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  ps->height = height;
  ps->hwnd = hwnd;
  // The temporary string from windowFont lives until the call ends, and setFont keeps copies of
  // what it needs.
  setFont(ps, hwnd ? windowFont(hwnd).c_str() : "8.Helv");
  return ps;
}

void freePS(HPS hps) {
  if (!hps) return;
  // Restored before the reference is dropped, since that may be the last one and would end the
  // context.
  cairo_restore(hps->cr);
  cairo_destroy(hps->cr);
  if (hps->font) pango_font_description_free(hps->font);
  delete hps;
}

cairo_t* psCairo(HPS hps) { return hps ? hps->cr : nullptr; }

std::string windowFont(HWND hwnd) {
  std::string font = queryPresParamFont(hwnd);
  return font.empty() ? "8.Helv" : font;
}

GdkRGBA rgbaOf(int32_t colorIndex) {
  uint32_t rgb = colorRgb(colorIndex);
  return GdkRGBA{((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0,
                 1.0};
}

// The caller frees the result. Pango sizes are points times PANGO_SCALE, so a fraction of a point
// is kept as far as that unit goes.
PangoFontDescription* fontDescription(const std::string& pmFont) {
  ParsedFont f = parseFont(pmFont);
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, familyOf(f.face));
  pango_font_description_set_size(d, static_cast<gint>(f.points * PANGO_SCALE));
  if (f.bold) pango_font_description_set_weight(d, PANGO_WEIGHT_BOLD);
  if (f.italic) pango_font_description_set_style(d, PANGO_STYLE_ITALIC);
  return d;
}

// Lends the pixbuf without adding a reference, so it must not be unreffed by the caller.
GdkPixbuf* bitmapPixbuf(HBITMAP hbm) { return hbm ? hbm->pixbuf : nullptr; }

cairo_surface_t* pictureSurface(GdkPixbuf* image, int32_t cx, int32_t cy, int scale) {
  // ARGB32 starts fully transparent, so see-through parts of the image stay so. The caller owns
  // the returned surface.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cx * scale, cy * scale);
  cairo_surface_set_device_scale(s, scale, scale);
  cairo_t* cr = cairo_create(s);
  cairo_scale(cr, double(cx) / gdk_pixbuf_get_width(image),
              double(cy) / gdk_pixbuf_get_height(image));
  gdk_cairo_set_source_pixbuf(cr, image, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_destroy(cr);
  return s;
}

// Returns the window's surface, replacing it when size or scale has changed. The window owns it,
// so callers must not destroy it.
cairo_surface_t* windowSurface(Window* w) {
  int cx = std::max(1, w->cx), cy = std::max(1, w->cy);
  int scale = w->widget ? std::max(1, gtk_widget_get_scale_factor(w->widget)) : desktopScale();
  cairo_surface_t* old = w->surface;
  // Without an old surface the scales count as equal, so a first surface does not mark the window
  // invalid below.
  int oldScale = old ? surfaceScale(old) : scale;
  // Kept on the display once the window has its own there: showing it is then a copy on the
  // display, and no image travels to it.
  GdkWindow* shown = w->widget && gtk_widget_get_realized(w->widget) ? gtk_widget_get_window(w->widget) : nullptr;
  // An image surface made before the widget was realized is replaced even if its size and scale
  // still match.
  const bool upgrade = shown && old && cairo_surface_get_type(old) == CAIRO_SURFACE_TYPE_IMAGE;
  if (old && !upgrade && oldScale == scale && w->surfaceCx == cx && w->surfaceCy == cy) return old;
  cairo_surface_t* s = shown ? gdk_window_create_similar_surface(shown, CAIRO_CONTENT_COLOR, cx, cy)
                             : scaledSurface(cx, cy, scale);
  cairo_t* cr = cairo_create(s);
  // Covers parts the old picture does not reach, such as the strip gained when the window grows.
  setRgb(cr, colorRgb(CLR_PALEGRAY));
  cairo_paint(cr);
  if (old) {
    // What was drawn stays where it was relative to the lower left.
    cairo_set_source_surface(cr, old, 0, cy - w->surfaceCy);
    cairo_paint(cr);
    cairo_surface_destroy(old);
  }
  cairo_destroy(cr);
  w->surface = s;
  w->surfaceCx = cx;
  w->surfaceCy = cy;
  if (oldScale != scale) {
    // Drawn at another scale, the old picture would show blurred: it is painted anew.
    cairo_rectangle_int_t all{0, 0, cx, cy};
    if (!w->invalid) w->invalid = cairo_region_create();
    // The region is kept in cairo's coordinates, y downwards; beginPaint flips it for its caller.
    cairo_region_union_rectangle(w->invalid, &all);
  }
  return s;
}

}  // namespace detail

// An index outside the table gives black, so callers that want to refuse one test validIndex
// first.
uint32_t colorRgb(int32_t index) { return validIndex(index) ? kColors[index + 2] : 0x000000; }

HPS beginPaint(HWND hwnd, RECTL* invalid) {
  detail::Window* w = detail::find(hwnd);
  if (!w) return nullptr;
  // Comes before w->invalid is read, because making the space can replace the surface and add the
  // whole window to that region.
  HPS ps = windowPS(w, PresSpace::Paint);
  RECTL area{0, 0, w->cx, w->cy};
  // Without a region the whole window may be painted. A region that is present but empty, as
  // endPaint leaves it, clips all drawing away.
  if (w->invalid) {
    gdk_cairo_region(ps->cr, w->invalid);
    cairo_clip(ps->cr);
    cairo_rectangle_int_t e;
    cairo_region_get_extents(w->invalid, &e);
    // For extents x 10, y 20, width 30, height 40 in a window 100 high this gives x 10 to 40 and y
    // 40 to 80, counted from the bottom.
    area = RECTL{e.x, w->cy - e.y - e.height, e.x + e.width, w->cy - e.y};
  }
  if (invalid) *invalid = area;
  return ps;
}

void endPaint(HPS hps) {
  if (!hps) return;
  detail::Window* w = detail::find(hps->hwnd);
  if (w && w->invalid && hps->kind == PresSpace::Paint) {
    cairo_rectangle_int_t none{0, 0, 0, 0};
    // Empties the region but keeps the object, so later invalid areas can be added to it. Spaces
    // from getPS do not pass this test and leave the region alone.
    cairo_region_intersect_rectangle(w->invalid, &none);
  }
  detail::freePS(hps);
}

HPS getPS(HWND hwnd) {
  detail::Window* w = detail::find(hwnd);
  return w ? windowPS(w, PresSpace::Window) : nullptr;
}

void releasePS(HPS hps) {
  if (!hps) return;
  // The drawing went to the window's surface, so the widget is asked to draw itself again.
  queueRedraw(hps->hwnd);
  detail::freePS(hps);
}

HPS createMemoryPS(int32_t cx, int32_t cy) {
  if (cx < 0 || cy < 0) return nullptr;
  // At the display's scale, as a window's surface is: a window's picture copied here
  // keeps every display pixel, and what is drawn here is as sharp as in a window.
  cairo_surface_t* s = scaledSurface(cx, cy, desktopScale());
  cairo_t* cr = cairo_create(s);
  // The context holds the surface from here on, so freeing the space frees the picture with it.
  cairo_surface_destroy(s);
  setRgb(cr, 0xFFFFFF);
  cairo_paint(cr);
  HPS ps = detail::makePS(cr, cy, 0);
  cairo_destroy(cr);
  ps->kind = PresSpace::Memory;
  return ps;
}

void destroyMemoryPS(HPS hps) { detail::freePS(hps); }

// Returns 0xFFFFFFFF when the pixel cannot be read: no space, a point outside, or a target that is
// not an image in memory. Real colours have a zero top byte, so the two cannot be confused.
uint32_t queryPel(HPS hps, int32_t x, int32_t y) {
  if (!hps) return 0xFFFFFFFF;
  cairo_surface_t* s = cairo_get_target(hps->cr);
  if (cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE || y < 0 || y >= hps->height)
    return 0xFFFFFFFF;
  // The display pixel at the pixel's upper left corner.
  int scale = surfaceScale(s);
  // At height 100 and scale 2, y 99 is row 0 and y 0 is row 198; x 5 becomes column 10.
  int32_t row = (hps->height - 1 - y) * scale;
  x *= scale;
  if (x < 0 || x >= cairo_image_surface_get_width(s) || row >= cairo_image_surface_get_height(s))
    return 0xFFFFFFFF;
  // Finishes pending drawing, so that the bytes read below are up to date.
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  uint32_t px = reinterpret_cast<const uint32_t*>(data + row * cairo_image_surface_get_stride(s))[x];
  uint32_t a = px >> 24;
  if (cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32 && a != 0xFF) {
    if (a == 0) return 0x000000;
    // ARGB32 stores colours multiplied by alpha, so they are divided out with rounding: 64 at
    // alpha 128 gives (16320 + 64) / 128 = 128.
    auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
    return un((px >> 16) & 0xFF) << 16 | un((px >> 8) & 0xFF) << 8 | un(px & 0xFF);
  }
  // The top byte of an RGB24 pixel is undefined in cairo, so it is masked off.
  return px & 0xFFFFFF;
}

bool setColor(HPS hps, int32_t colorIndex) {
  if (!hps || !(validIndex(colorIndex) || colorIndex == CLR_DEFAULT)) return false;
  // CLR_DEFAULT means black here but white in setBackColor.
  hps->color = colorIndex == CLR_DEFAULT ? 0x000000 : colorRgb(colorIndex);
  return true;
}

bool setBackColor(HPS hps, int32_t colorIndex) {
  if (!hps || !(validIndex(colorIndex) || colorIndex == CLR_DEFAULT)) return false;
  hps->backColor = colorIndex == CLR_DEFAULT ? 0xFFFFFF : colorRgb(colorIndex);
  return true;
}

bool setRgbColor(HPS hps, uint32_t rgb) {
  if (!hps) return false;
  hps->color = rgb & 0xFFFFFF;
  return true;
}

bool setMix(HPS hps, int mix) {
  if (!hps || (mix != FM_OVERPAINT && mix != FM_INVERT)) return false;
  hps->mix = mix;
  return true;
}

bool setFont(HPS hps, const char* font) {
  if (!hps || !font) return false;
  if (hps->font) pango_font_description_free(hps->font);
  hps->font = detail::fontDescription(font);
  // Keeps the PM name asked for, not the family that replaces it, so queryFontMetrics reports
  // "Helv" and not "Sans".
  hps->face = parseFont(font).face;
  return true;
}

bool move(HPS hps, const POINTL& pt) {
  if (!hps) return false;
  hps->pos = pt;
  return true;
}

// Draws both end points and moves the current position to the end, so calls can be chained.
bool line(HPS hps, const POINTL& to) {
  if (!hps) return false;
  cairo_t* cr = hps->cr;
  cairo_save(cr);
  setDrawSource(hps, hps->color);
  // Bresenham's pixels as one path, so that an inverting mix touches each pixel once.
  int32_t x = hps->pos.x, y = hps->pos.y;
  int32_t dx = std::abs(to.x - x), dy = -std::abs(to.y - y);
  int32_t sx = x < to.x ? 1 : -1, sy = y < to.y ? 1 : -1, err = dx + dy;
  // A level or upright line is one rectangle, which gives the same pixels without the loop.
  if (dx == 0 || dy == 0) {
    addPixels(hps, x, y, to.x, to.y);
  } else {
    for (;;) {
      addPixels(hps, x, y, x, y);
      if (x == to.x && y == to.y) break;
      // e2 is taken once, before either step, since both tests need the same error. From (0,0) to
      // (3,1) the pixels are (0,0), (1,0), (2,1) and (3,1).
      int32_t e2 = 2 * err;
      if (e2 >= dy) err += dy, x += sx;
      if (e2 <= dx) err += dx, y += sy;
    }
  }
  cairo_fill(cr);
  cairo_restore(cr);
  hps->pos = to;
  return true;
}

bool box(HPS hps, int control, const POINTL& corner) {
  if (!hps || control < DRO_OUTLINE || control > DRO_OUTLINEFILL) return false;
  cairo_t* cr = hps->cr;
  const POINTL& p = hps->pos;
  cairo_save(cr);
  setDrawSource(hps, hps->color);
  // The fill covers the edges too, so a filled box needs no separate outline. Unlike line, box
  // leaves the current position where it was.
  if (control & DRO_FILL) {
    addPixels(hps, p.x, p.y, corner.x, corner.y);
  } else {
    // The four sides overlap at the corners, but a single fill paints their union, so an inverting
    // mix flips each corner once.
    addPixels(hps, p.x, p.y, corner.x, p.y);
    addPixels(hps, p.x, corner.y, corner.x, corner.y);
    addPixels(hps, p.x, p.y, p.x, corner.y);
    addPixels(hps, corner.x, p.y, corner.x, corner.y);
  }
  cairo_fill(cr);
  cairo_restore(cr);
  return true;
}

bool fillRect(HPS hps, const RECTL& rect, int32_t colorIndex) {
  if (!hps || !(validIndex(colorIndex) || colorIndex == CLR_DEFAULT)) return false;
  cairo_save(hps->cr);
  // CLR_DEFAULT stands for the space's background colour here. The mix is not consulted.
  setRgb(hps->cr, colorIndex == CLR_DEFAULT ? hps->backColor : colorRgb(colorIndex));
  addRect(hps, rect);
  cairo_fill(hps->cr);
  cairo_restore(hps->cr);
  return true;
}

// Inverts whatever the mix is; the same call again restores the pixels.
bool invertRect(HPS hps, const RECTL& rect) {
  if (!hps) return false;
  cairo_save(hps->cr);
  cairo_set_operator(hps->cr, CAIRO_OPERATOR_DIFFERENCE);
  setRgb(hps->cr, 0xFFFFFF);
  addRect(hps, rect);
  cairo_fill(hps->cr);
  cairo_restore(hps->cr);
  return true;
}

// Returns how many bytes of the caller's text were used, with "~" marks and the line end included,
// so a caller can go on from there: "ab\r\ncd" returns 4.
int32_t drawText(HPS hps, const char* text, int32_t length, RECTL* rect, int32_t fg, int32_t bg,
                 uint32_t flags) {
  if (!hps || !text || !rect) return 0;
  std::string_view all(text, length < 0 ? std::strlen(text) : static_cast<size_t>(length));
  // One line at a time, as PM draws it; the line end counts as drawn.
  size_t end = std::min(all.find_first_of("\r\n"), all.size());
  size_t next = end;
  if (next < all.size()) next += (all.compare(next, 2, "\r\n") == 0) ? 2 : 1;
  ShownText shown = shownText(all.substr(0, end), flags & DT_MNEMONIC);
  PangoLayout* layout = newLayout(hps, shown.text);
  setLayoutUnderlines(layout, shown, flags & DT_UNDERSCORE);
  if (flags & DT_WORDBREAK) {
    // Kept at 0 or above because pango reads -1 as no wrapping.
    pango_layout_set_width(layout, std::max(0, rect->xRight - rect->xLeft) * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
  }
  // The line belongs to the layout, so the layout is released only after the last use of it.
  PangoLayoutLine* first = pango_layout_get_line_readonly(layout, 0);
  if (pango_layout_get_line_count(layout) > 1)
    next = shown.origin[first->start_index + first->length];
  PangoRectangle logical;
  pango_layout_line_get_pixel_extents(first, nullptr, &logical);

  // Where the text box goes inside the rectangle, in cairo's coordinates.
  int32_t left = rect->xLeft, right = rect->xRight;
  int32_t top = hps->height - rect->yTop, bottom = hps->height - rect->yBottom;
  // DT_RIGHT wins over DT_CENTER, and DT_BOTTOM over DT_VCENTER. Text 40 wide, centred between 0
  // and 100, starts at 30.
  int32_t x = (flags & DT_RIGHT)    ? right - logical.width
              : (flags & DT_CENTER) ? left + (right - left - logical.width) / 2
                                    : left;
  int32_t y = (flags & DT_BOTTOM)    ? bottom - logical.height
              : (flags & DT_VCENTER) ? top + (bottom - top - logical.height) / 2
                                     : top;
  // Only measures: rect receives the text box in PM coordinates and nothing is drawn.
  if (flags & DT_QUERYEXTENT) {
    *rect = RECTL{x, hps->height - (y + logical.height), x + logical.width, hps->height - y};
    g_object_unref(layout);
    return static_cast<int32_t>(next);
  }
  cairo_t* cr = hps->cr;
  cairo_save(cr);
  addRect(hps, *rect);
  cairo_clip(cr);
  if (flags & DT_ERASERECT) {
    setRgb(cr, bg == CLR_DEFAULT ? hps->backColor : colorRgb(bg));
    // Fills just the clip, which is the rectangle. It is done before setDrawSource, so an
    // inverting mix does not affect the background.
    cairo_paint(cr);
  }
  setDrawSource(hps, fg == CLR_DEFAULT ? hps->color : colorRgb(fg));
  auto show = [&] {
    // A layout line is placed by its baseline, and logical.y is the top relative to that, so
    // negative: with y 20 and logical.y -12 the baseline goes to 32.
    cairo_move_to(cr, x - logical.x, y - logical.y);
    pango_cairo_show_layout_line(cr, first);
  };
  if (flags & DT_HALFTONE)
    drawHalftone(cr, show);
  else
    show();
  cairo_restore(cr);
  g_object_unref(layout);
  return static_cast<int32_t>(next);
}

bool charStringAt(HPS hps, const POINTL& baseline, const char* text) {
  if (!hps || !text) return false;
  PangoLayout* layout = newLayout(hps, text);
  int base = pango_layout_get_baseline(layout) / PANGO_SCALE;
  int width = 0;
  pango_layout_get_pixel_size(layout, &width, nullptr);
  cairo_save(hps->cr);
  setDrawSource(hps, hps->color);
  // A whole layout is placed by its top left, so the baseline's depth is taken off: at height 100,
  // baseline 10 and depth 12 the top is at 78.
  cairo_move_to(hps->cr, baseline.x, hps->height - baseline.y - base);
  pango_cairo_show_layout(hps->cr, layout);
  cairo_restore(hps->cr);
  g_object_unref(layout);
  // The position moves to the end of the text, so a following string or line can start there.
  hps->pos = POINTL{baseline.x + width, baseline.y};
  return true;
}

bool queryFontMetrics(HPS hps, FontMetrics* fm) {
  if (!hps || !fm) return false;
  PangoLayout* layout = newLayout(hps, "x");
  PangoFontMetrics* m =
      pango_context_get_metrics(pango_layout_get_context(layout), hps->font, nullptr);
  int ascent = PANGO_PIXELS_CEIL(pango_font_metrics_get_ascent(m));
  // Rounded up, like the ascent, so that a partly covered pixel row counts.
  int descent = PANGO_PIXELS_CEIL(pango_font_metrics_get_descent(m));
  fm->maxAscender = ascent;
  fm->maxDescender = descent;
  fm->maxBaselineExt = ascent + descent;
  fm->externalLeading =
      std::max(0, PANGO_PIXELS(pango_font_metrics_get_height(m)) - fm->maxBaselineExt);
  fm->averageCharWidth = PANGO_PIXELS(pango_font_metrics_get_approximate_char_width(m));
  PangoRectangle ink;
  pango_layout_get_pixel_extents(layout, &ink, nullptr);
  // The height of the inked "x"; it must be read before the layout's text is changed to "W", whose
  // width is taken as the largest advance.
  fm->lowerCaseAscent = ink.height;
  pango_layout_set_text(layout, "W", 1);
  pango_layout_get_pixel_size(layout, &fm->maxCharInc, nullptr);
  double points = pango_font_description_get_size(hps->font) / double(PANGO_SCALE);
  // 8 points at 96 dpi give 8 * 96 / 72 = 10.67, rounded to 11 pixels.
  fm->emHeight = static_cast<int32_t>(std::lround(points * resolution() / 72.0));
  fm->faceName = hps->face;
  pango_font_metrics_unref(m);
  g_object_unref(layout);
  return true;
}

// Measures all lines of the text and counts "~" as a character, where drawText stops at the first
// line. Either result pointer may be null.
bool queryTextBox(HPS hps, const char* text, int32_t* cx, int32_t* cy) {
  if (!hps || !text) return false;
  PangoLayout* layout = newLayout(hps, text);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  g_object_unref(layout);
  if (cx) *cx = w;
  if (cy) *cy = h;
  return true;
}

namespace {
std::atomic<uint32_t> liveBitmaps{0};   // bitmaps may be loaded on any thread
}  // namespace

// The size is used only if both cx and cy are positive; otherwise the bitmap keeps its own. The
// presentation space is ignored.
HBITMAP loadBitmap(HPS, uint32_t module, uint32_t id, int32_t cx, int32_t cy) {
  const char* const* xpm = findBitmap(module, id);
  if (!xpm) return nullptr;
  GdkPixbuf* pb = gdk_pixbuf_new_from_xpm_data(const_cast<const char**>(xpm));
  if (!pb) return nullptr;
  if (cx > 0 && cy > 0 && (cx != gdk_pixbuf_get_width(pb) || cy != gdk_pixbuf_get_height(pb))) {
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pb, cx, cy, GDK_INTERP_NEAREST);
    g_object_unref(pb);
    if (!scaled) return nullptr;
    pb = scaled;
  }
  // Counted after the last step that can fail, so that each count has a handle for deleteBitmap.
  ++liveBitmaps;
  return new Bitmap{pb};
}

HBITMAP createBitmapFromBmp(const void* data, size_t size) {
  if (!data || size == 0) return nullptr;
  GError* error = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("bmp", &error);
  if (!loader) {
    g_clear_error(&error);
    return nullptr;
  }
  bool ok = gdk_pixbuf_loader_write(loader, static_cast<const guchar*>(data), size, &error);
  // The loader must be closed even if the write failed, so close comes before ok in the test.
  // After a failed write error is already set and must not be passed again.
  ok = gdk_pixbuf_loader_close(loader, ok ? &error : nullptr) && ok;
  g_clear_error(&error);
  GdkPixbuf* pb = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  // The loader owns the pixbuf it hands out, so a reference is taken before the loader goes.
  if (pb) g_object_ref(pb);
  g_object_unref(loader);
  if (!pb) return nullptr;
  ++liveBitmaps;
  return new Bitmap{pb};
}

bool deleteBitmap(HBITMAP hbm) {
  if (!hbm) return false;
  g_object_unref(hbm->pixbuf);
  delete hbm;
  --liveBitmaps;
  return true;
}

uint32_t queryBitmapCount() { return liveBitmaps; }

bool queryBitmapSize(HBITMAP hbm, int32_t* cx, int32_t* cy) {
  if (!hbm) return false;
  if (cx) *cx = gdk_pixbuf_get_width(hbm->pixbuf);
  if (cy) *cy = gdk_pixbuf_get_height(hbm->pixbuf);
  return true;
}

bool drawBitmap(HPS hps, HBITMAP hbm, const POINTL& pt, uint32_t flags) {
  if (!hps || !hbm) return false;
  int w = gdk_pixbuf_get_width(hbm->pixbuf), h = gdk_pixbuf_get_height(hbm->pixbuf);
  // pt is the lower left corner: at height 100, pt.y 10 and a bitmap 16 high, the top is at cairo
  // row 74.
  return putBitmap(hps, hbm, pt.x, hps->height - pt.y - h, w, h, flags);
}

bool drawBitmapStretched(HPS hps, HBITMAP hbm, const RECTL& rect, uint32_t flags) {
  if (!hps) return false;
  // An empty or reversed rectangle gives a size of 0 or less, which putBitmap refuses.
  return putBitmap(hps, hbm, rect.xLeft, hps->height - rect.yTop, rect.xRight - rect.xLeft,
                   rect.yTop - rect.yBottom, flags);
}

bool copyWindowToPS(HWND hwnd, HPS target) {
  detail::Window* w = detail::find(hwnd);
  // Takes the surface as it stands and does not create or resize one, so a window without a
  // surface fails.
  if (!w || !w->surface || !target) return false;
  int cx = w->surfaceCx, h = w->surfaceCy;
  cairo_t* cr = target->cr;
  cairo_save(cr);
  // SOURCE replaces the target's pixels instead of blending; the rectangle below keeps that to the
  // picture's own area.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  // Aligned at the lower left: a picture 150 high in a target 200 high starts at cairo row 50.
  cairo_set_source_surface(cr, w->surface, 0, target->height - h);
  // Display pixel for display pixel where the scales agree, never blended.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr, 0, target->height - h, cx, h);
  cairo_fill(cr);
  cairo_restore(cr);
  return true;
}

}  // namespace pm
