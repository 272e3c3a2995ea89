// Static controls, drawn by their procedure: the style bits, text and presentation
// parameters in force show at every repaint, which the core asks for whenever one of
// them changes. Group boxes and frames let their siblings show through their inside.
#include "platform/ctl_static.h"
#include <algorithm>
#include <cstdlib>
#include "platform/ctl_common.h"
#include "platform/resources.h"

namespace pm::detail {
namespace {

struct StaticExt : Extension {
  HBITMAP bitmap = nullptr;   // icon or bitmap, loaded at the first paint
  ~StaticExt() override {
    if (bitmap) deleteBitmap(bitmap);
  }
};

uint32_t kindOf(const Window* w) { return w->style & SS_KINDMASK; }

bool isOutline(uint32_t kind) {
  return kind == SS_GROUPBOX || kind == SS_FGNDFRAME || kind == SS_HALFTONEFRAME ||
         kind == SS_BKGNDFRAME;
}

uint32_t foreground(HWND hwnd) {
  uint32_t rgb = colorRgb(CLR_BLACK);
  presColor(hwnd, PP_FOREGROUNDCOLORINDEX, PP_FOREGROUNDCOLOR, &rgb);
  return rgb;
}

uint32_t background(HWND hwnd) {
  uint32_t rgb = colorRgb(CLR_PALEGRAY);
  presColor(hwnd, PP_BACKGROUNDCOLORINDEX, PP_BACKGROUNDCOLOR, &rgb);
  return rgb;
}

void fillBox(HPS hps, uint32_t rgb, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int control) {
  setRgbColor(hps, rgb);
  move(hps, POINTL{x0, y0});
  box(hps, control, POINTL{x1, y1});
}

int32_t lineHeight(HPS hps) {
  FontMetrics fm{};
  queryFontMetrics(hps, &fm);
  return fm.maxBaselineExt > 0 ? fm.maxBaselineExt : 1;
}

// A text of several lines (line ends or word breaks) is drawn line by line from the top,
// as a block placed by the vertical alignment.
void paintText(HPS hps, const Window* w) {
  uint32_t flags = w->style & ~SS_KINDMASK & (DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM |
                                              DT_HALFTONE | DT_MNEMONIC | DT_WORDBREAK);
  if (w->style & WS_DISABLED) flags |= DT_HALFTONE;
  fillBox(hps, background(w->hwnd), 0, 0, w->cx - 1, w->cy - 1, DRO_FILL);
  setRgbColor(hps, foreground(w->hwnd));
  const std::string& text = w->text;
  int32_t h = lineHeight(hps);
  std::vector<std::pair<size_t, size_t>> lines;   // start, length
  RECTL probe{0, 0, w->cx, w->cy};
  for (size_t at = 0; at < text.size() && lines.size() < 1000;) {
    RECTL r = probe;
    int32_t n = drawText(hps, text.c_str() + at, static_cast<int32_t>(text.size() - at), &r,
                         CLR_DEFAULT, CLR_DEFAULT, flags | DT_QUERYEXTENT);
    if (n <= 0) break;
    lines.emplace_back(at, static_cast<size_t>(n));
    at += static_cast<size_t>(n);
  }
  if (lines.empty()) return;
  int32_t block = h * static_cast<int32_t>(lines.size());
  int32_t top = (flags & DT_BOTTOM) ? block : (flags & DT_VCENTER) ? (w->cy + block) / 2 : w->cy;
  for (auto [at, n] : lines) {
    RECTL r{0, top - h, w->cx, top};
    drawText(hps, text.c_str() + at, static_cast<int32_t>(n), &r, CLR_DEFAULT, CLR_DEFAULT,
             flags & ~(DT_VCENTER | DT_BOTTOM));
    top -= h;
  }
}

// An etched frame whose top edge runs through the middle of the text.
void paintGroupBox(HPS hps, const Window* w) {
  int32_t h = lineHeight(hps);
  int32_t top = w->cy - 1 - h / 2;
  fillBox(hps, colorRgb(CLR_DARKGRAY), 0, 1, w->cx - 2, top, DRO_OUTLINE);
  fillBox(hps, colorRgb(CLR_WHITE), 1, 0, w->cx - 1, top - 1, DRO_OUTLINE);
  if (w->text.empty()) return;
  RECTL r{6, w->cy - h, w->cx - 6, w->cy};
  uint32_t flags = (w->style & DT_MNEMONIC) | DT_QUERYEXTENT;
  drawText(hps, w->text.c_str(), -1, &r, CLR_DEFAULT, CLR_DEFAULT, flags);
  fillBox(hps, background(w->hwnd), r.xLeft - 2, w->cy - h, r.xRight + 1, w->cy - 1, DRO_FILL);
  setRgbColor(hps, foreground(w->hwnd));
  drawText(hps, w->text.c_str(), -1, &r, CLR_DEFAULT, CLR_DEFAULT, flags & ~DT_QUERYEXTENT);
}

// The icon or bitmap named "#id" in the text, from the program's resources, at the top left.
void paintImage(HPS hps, Window* w, StaticExt* ext) {
  fillBox(hps, background(w->hwnd), 0, 0, w->cx - 1, w->cy - 1, DRO_FILL);
  if (!ext->bitmap && w->text.size() > 1 && w->text[0] == '#')
    ext->bitmap = loadBitmap(hps, 0, static_cast<uint32_t>(atol(w->text.c_str() + 1)));
  int32_t cx = 0, cy = 0;
  if (queryBitmapSize(ext->bitmap, &cx, &cy))
    drawBitmap(hps, ext->bitmap, POINTL{0, w->cy - cy}, DBM_NORMAL);
}

// Rectangles and frames: which colour, and whether filled.
struct ShapeKind {
  uint32_t kind;
  int control;
  int32_t color;   // CLR_DEFAULT: the foreground, CLR_BACKGROUND: the background
};
constexpr ShapeKind kShapes[] = {
    {SS_FGNDRECT, DRO_FILL, CLR_DEFAULT},    {SS_HALFTONERECT, DRO_FILL, CLR_DARKGRAY},
    {SS_BKGNDRECT, DRO_FILL, CLR_BACKGROUND}, {SS_FGNDFRAME, DRO_OUTLINE, CLR_DEFAULT},
    {SS_HALFTONEFRAME, DRO_OUTLINE, CLR_DARKGRAY}, {SS_BKGNDFRAME, DRO_OUTLINE, CLR_BACKGROUND},
};

void paintShape(HPS hps, const Window* w, const ShapeKind& s) {
  uint32_t rgb = s.color == CLR_DEFAULT      ? foreground(w->hwnd)
                 : s.color == CLR_BACKGROUND ? background(w->hwnd)
                                             : colorRgb(s.color);
  fillBox(hps, rgb, 0, 0, w->cx - 1, w->cy - 1, s.control);
}

MRESULT staticPaint(HWND hwnd, StaticExt* ext) {
  RECTL area;
  HPS hps = beginPaint(hwnd, &area);
  Window* w = find(hwnd);
  if (!hps || !w) return 0;
  uint32_t kind = kindOf(w);
  if (kind == SS_TEXT) {
    paintText(hps, w);
  } else if (kind == SS_GROUPBOX) {
    paintGroupBox(hps, w);
  } else if (kind == SS_ICON || kind == SS_BITMAP) {
    paintImage(hps, w, ext);
  } else {
    for (const ShapeKind& s : kShapes)
      if (s.kind == kind) paintShape(hps, w, s);
  }
  endPaint(hps);
  return 0;
}

// The outline kinds take input and show only on their border (and the group box's title
// line), so that the controls they surround, their siblings, stay visible and usable.
void shapeCb(GtkWidget* widget, GdkRectangle*, gpointer data) {
  Window* w = liveWindow(static_cast<HWND>(GPOINTER_TO_UINT(data)));
  GdkWindow* gdk = gtk_widget_get_window(widget);
  if (!w || !gdk || !gtk_widget_get_realized(widget)) return;
  int32_t edge = 1, title = 1;
  if (kindOf(w) == SS_GROUPBOX) {
    HPS hps = createMemoryPS(1, 1);
    setFont(hps, windowFont(w->hwnd).c_str());
    edge = 2;
    title = lineHeight(hps);
    destroyMemoryPS(hps);
  }
  // Only the X server honours a shape, so the window must be one of its own.
  gdk_window_ensure_native(gdk);
  cairo_rectangle_int_t all{0, 0, std::max(1, w->cx), std::max(1, w->cy)};
  cairo_rectangle_int_t inside{edge, title, w->cx - 2 * edge, w->cy - title - edge};
  cairo_region_t* region = cairo_region_create_rectangle(&all);
  if (inside.width > 0 && inside.height > 0) cairo_region_subtract_rectangle(region, &inside);
  gdk_window_shape_combine_region(gdk, region, 0, 0);
  gdk_window_input_shape_combine_region(gdk, region, 0, 0);
  cairo_region_destroy(region);
}

MRESULT staticCreate(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) return 1;
  w->ext = new StaticExt;
  if (isOutline(kindOf(w)) && w->widget) {
    g_signal_connect_after(w->widget, "size-allocate", G_CALLBACK(shapeCb),
                           GUINT_TO_POINTER(hwnd));
    g_signal_connect_after(w->widget, "realize", G_CALLBACK(+[](GtkWidget* widget, gpointer data) {
                             GtkAllocation a;
                             gtk_widget_get_allocation(widget, &a);
                             shapeCb(widget, &a, data);
                           }),
                           GUINT_TO_POINTER(hwnd));
  }
  return 0;
}

MRESULT staticProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CREATE) return staticCreate(hwnd);
  auto* ext = controlExt<StaticExt>(hwnd);
  if (!ext) return defWindowProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_PAINT: return staticPaint(hwnd, ext);
    case WM_SETWINDOWPARAMS:
      // A new resource name means another image.
      if (ext->bitmap) deleteBitmap(ext->bitmap), ext->bitmap = nullptr;
      return TRUE;
    default: return defWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace

void registerStaticClasses() { registerClass(WC_STATIC, staticProc, CS_SIZEREDRAW, 0); }

}  // namespace pm::detail
