// The status bar: its class, the one- and two-field frame arithmetic, painting with 3-D
// frames, owner-drawn fields, texts with their leading space, colours, font and alignment.
#include "controls/xubar.h"
#include "controls/xustatusbar.h"

#include <cstdio>
#include <cstring>

#include "platform/ctl_button.h"
#include "platform/ctl_static.h"
#include "platform/queue.h"
#include "platform/window.h"

using namespace pm;

namespace {

// Shows one or two framed fields along the owner's bottom edge. framesOf is the one source of the
// geometry: statusSize places the field windows by it and statusPaint draws the frames around
// them, so the two agree. Fields are static texts, or buttons whose paint request statusControl
// passes to the owner as XUM_DRAWSTATUSFIELD. The caller's XuStatusBar holds all state and is
// reached through the window pointer, so it must outlive the window, and XuStatusBarCreate has to
// run before the setters because they use the field windows.
constexpr const char* kClass = "XuStatusBarClass";
// With the leading space and the terminating zero this fills the 128 characters of a field's text.
constexpr size_t kTextMax = 126;
constexpr uint32_t kAlignFlags[] = {DT_LEFT, DT_CENTER, DT_RIGHT};

bool classRegistered = false;

XuStatusBar* barOf(HWND hwnd) { return reinterpret_cast<XuStatusBar*>(queryWindowPtr(hwnd, QWL_USER)); }

struct Frames {
  RECTL f1, f2;
};

// In a bar 640 wide with split 5, field 1 runs from 5 to 640 / 10 * 5 - 5 = 315 and field 2 from
// 320 to 634. XuDraw3DFrame draws on the right edge itself, so 634 leaves five pixels, 635 to 639,
// as on the left. The division comes first and drops the remainder: 647 counts as 64 tenths.
Frames framesOf(const XuStatusBar* bar, const RECTL& r) {
  Frames f;
  if (bar->layout == 1) {
    f.f1 = RECTL{r.xLeft + 5, r.yBottom + 5, (r.xRight - r.xLeft) / 10 * bar->split - 5, r.yTop - 5};
    f.f2 = RECTL{f.f1.xRight + 5, r.yBottom + 5, r.xRight - 6, r.yTop - 5};
  } else {
    f.f1 = RECTL{r.xLeft + 5, r.yBottom + 5, r.xRight - 6, r.yTop - 5};
    f.f2 = f.f1;
  }
  return f;
}

// Insets the field by one pixel so that the outer lines of its frame stay visible.
void placeField(HWND field, const RECTL& f) {
  setWindowPos(field, HWND_BOTTOM, f.xLeft + 1, f.yBottom + 1, f.xRight - f.xLeft - 2,
               f.yTop - f.yBottom - 2, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER);
}

MRESULT statusSize(HWND hwnd, XuStatusBar* bar, int32_t cx) {
  // A bar without width, as it is created, would give the fields negative sizes.
  if (cx == 0) return 0;
  RECTL r;
  queryWindowRect(hwnd, &r);
  Frames f = framesOf(bar, r);
  placeField(bar->field1, f.f1);
  if (bar->layout == 1) placeField(bar->field2, f.f2);
  return 0;
}

MRESULT statusPaint(HWND hwnd, XuStatusBar* bar) {
  HPS hps = beginPaint(hwnd, nullptr);
  if (!hps) return 0;
  RECTL r;
  queryWindowRect(hwnd, &r);
  // The raised outer frame also fills the background, so it has to come before the field frames,
  // which it would paint over.
  XuDraw3DFrame(hps, &r, 0, 1);
  Frames f = framesOf(bar, r);
  XuDraw3DFrame(hps, &f.f1, 1, 0);
  if (bar->layout == 1) XuDraw3DFrame(hps, &f.f2, 1, 0);
  endPaint(hps);
  return 0;
}

// An owner-drawn field's button asks to be painted: the owner paints it into the field's
// presentation space recorded in the block.
MRESULT statusControl(HWND hwnd, XuStatusBar* bar, MPARAM mp1, MPARAM mp2) {
  // Other notifications from the fields get the default handling.
  if (short2FromMp(mp1) != BN_PAINT) return defWindowProc(hwnd, WM_CONTROL, mp1, mp2);
  const auto* ub = reinterpret_cast<const USERBUTTON*>(mp2);
  bar->paintingField = ub->hwnd == bar->field1 ? 1 : 2;
  bar->paintWindow = ub->hwnd;
  bar->paintPS = ub->hps;
  // Sent, not posted: the owner must paint before this returns, while the presentation space of
  // the request is still in use.
  sendMsg(bar->owner, XUM_DRAWSTATUSFIELD, bar->id, bar->paintingField);
  return defWindowProc(hwnd, WM_CONTROL, mp1, mp2);
}

MRESULT statusProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  XuStatusBar* bar = barOf(hwnd);
  // The block is attached after createWindow returns, so earlier messages take the default path.
  if (!bar) return defWindowProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_SIZE: return statusSize(hwnd, bar, short1FromMp(mp2));
    case WM_PAINT: return statusPaint(hwnd, bar);
    case WM_CONTROL: return statusControl(hwnd, bar, mp1, mp2);
    default: return defWindowProc(hwnd, msg, mp1, mp2);
  }
}

// Kind 1 is a static text and any other value an owner-drawn button. Both start without a size,
// which statusSize supplies.
HWND createField(HWND bar, int32_t kind) {
  if (kind == 1)
    return createWindow(bar, WC_STATIC, "", SS_TEXT | DT_VCENTER | DT_LEFT, 0, 0, 0, 0, bar,
                        HWND_BOTTOM, 0);
  return createWindow(bar, WC_BUTTON, "", BS_USERBUTTON | BS_NOPOINTERFOCUS, 0, 0, 0, 0, bar,
                      HWND_BOTTOM, 0);
}

// shown must already start with its space, because the comparison skips the first character;
// XuStatusBarCreate sees to that by storing " ". An unchanged text returns early and leaves the
// window alone.
void setFieldText(char (&shown)[128], HWND field, const char* text) {
  char given[kTextMax + 1];
  snprintf(given, sizeof given, "%s", text ? text : "");
  if (strcmp(given, shown + 1) == 0) return;
  snprintf(shown, sizeof shown, " %s", given);
  setWindowText(field, shown);
}

void setAlignment(HWND field, int32_t kind, int32_t alignment, uint32_t* flags) {
  // Any other value leaves the flags and the field's style as they were.
  if (alignment < 0 || alignment > 2) return;
  *flags = kAlignFlags[alignment];
  // An owner-drawn field's style bits are the button's own; its owner aligns what it paints.
  if (kind == 1) setWindowStyle(field, *flags, *flags);
}

}  // namespace

// Draws two overlapping outlines, the second shifted one pixel right and down at its upper-left
// corner. For the sunken rectangle 5, 5, 315, 25 the dark outline spans x 5 to 315 and y 5 to 24;
// the white one, x 6 to 315 and y 5 to 23, covers its right and bottom lines. Dark remains on the
// left and top.
void XuDraw3DFrame(HPS hps, const RECTL* rect, int32_t sunken, int32_t fill) {
  const RECTL& r = *rect;
  setColor(hps, sunken == 1 ? CLR_DARKGRAY : CLR_WHITE);
  move(hps, POINTL{r.xLeft, r.yTop - 1});
  box(hps, DRO_OUTLINE, POINTL{r.xRight, r.yBottom});
  setColor(hps, sunken == 1 ? CLR_WHITE : CLR_DARKGRAY);
  move(hps, POINTL{r.xRight, r.yBottom});
  box(hps, DRO_OUTLINE, POINTL{r.xLeft + 1, r.yTop - 2});
  // The fill also covers the second outline's left and top lines, which lie inside the frame, so
  // it must be drawn last.
  if (fill == 1) fillRect(hps, RECTL{r.xLeft + 1, r.yBottom + 1, r.xRight, r.yTop - 1}, CLR_PALEGRAY);
}

HWND XuStatusBarCreate(HWND owner, XuStatusBar* bar, int32_t layout, int32_t kind1, int32_t kind2) {
  if (!classRegistered) classRegistered = registerClass(kClass, statusProc, CS_SYNCPAINT | CS_SIZEREDRAW, 4);
  bar->owner = owner;
  bar->visible = 1;
  bar->layout = layout;
  bar->kind1 = kind1;
  bar->kind2 = kind2;
  bar->bar = createWindow(owner, kClass, "", 0, 0, 0, 0, 0, owner, HWND_TOP, 0);
  // Attached before the fields are created, so that their notifications find the block.
  setWindowPtr(bar->bar, QWL_USER, reinterpret_cast<MPARAM>(bar));
  bar->field1 = createField(bar->bar, kind1);
  bar->field2 = createField(bar->bar, kind2);
  // Empty texts: each field shows its leading space.
  snprintf(bar->text1, sizeof bar->text1, " ");
  snprintf(bar->text2, sizeof bar->text2, " ");
  setWindowText(bar->field1, bar->text1);
  setWindowText(bar->field2, bar->text2);
  XuStatusBarSetTextColors(bar, CLR_BLACK, CLR_BLACK);
  XuStatusBarSetBackColors(bar, CLR_PALEGRAY, CLR_PALEGRAY);
  XuStatusBarSetFont(bar, "8.Helv");
  bar->alignFlags1 = bar->alignFlags2 = DT_LEFT;
  bar->alignment1 = bar->alignment2 = 0;
  // Five tenths: the two-field layout starts out divided in the middle.
  bar->split = 5;
  return bar->bar;
}

int32_t XuStatusBarPosition(XuStatusBar* bar, int32_t width) {
  // Returning 0 lets the owner reserve no height for a hidden or destroyed bar.
  if (!bar->bar || bar->visible != 1) return 0;
  FontMetrics fm{};
  HPS hps = getPS(bar->bar);
  queryFontMetrics(hps, &fm);
  releasePS(hps);
  // A font 16 high gives a bar of 30; the frame margins leave 20 and the field's inset 18, enough
  // for the text.
  int32_t height = fm.maxBaselineExt + 14;
  RECTL owner;
  queryWindowRect(bar->owner, &owner);
  setWindowPos(bar->bar, HWND_TOP, owner.xLeft, owner.yBottom,
               width ? width : owner.xRight - owner.xLeft, height,
               SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER);
  return height;
}

int32_t XuStatusBarShow(XuStatusBar* bar, int32_t show) { return XuShowBar(bar->bar, &bar->visible, show); }

void XuStatusBarSetTexts(XuStatusBar* bar, const char* text1, const char* text2) {
  setFieldText(bar->text1, bar->field1, text1);
  setFieldText(bar->text2, bar->field2, text2);
}

void XuStatusBarSetTextColors(XuStatusBar* bar, int32_t color1, int32_t color2) {
  bar->textColor1 = color1;
  bar->textColor2 = color2;
  setPresParam(bar->field1, PP_FOREGROUNDCOLORINDEX, color1);
  setPresParam(bar->field2, PP_FOREGROUNDCOLORINDEX, color2);
}

void XuStatusBarSetBackColors(XuStatusBar* bar, int32_t color1, int32_t color2) {
  setPresParam(bar->field1, PP_BACKGROUNDCOLORINDEX, color1);
  setPresParam(bar->field2, PP_BACKGROUNDCOLORINDEX, color2);
}

void XuStatusBarSetFont(XuStatusBar* bar, const char* font) {
  // The copy in the block is cut to its buffer, and both fields get this copy, not the caller's
  // string.
  snprintf(bar->font, sizeof bar->font, "%s", font ? font : "");
  setPresParamFont(bar->field1, bar->font);
  setPresParamFont(bar->field2, bar->font);
}

void XuStatusBarSetAlignment(XuStatusBar* bar, int32_t alignment1, int32_t alignment2) {
  bar->alignment1 = alignment1;
  bar->alignment2 = alignment2;
  setAlignment(bar->field1, bar->kind1, alignment1, &bar->alignFlags1);
  setAlignment(bar->field2, bar->kind2, alignment2, &bar->alignFlags2);
}

// With 7 tenths in a bar 640 wide, the first frame ends at 64 * 7 - 5 = 443.
void XuStatusBarSetSplit(XuStatusBar* bar, int32_t tenths) {
  bar->split = tenths;
  invalidateRect(bar->bar, nullptr, true);
}

void XuStatusBarInvalidateField(XuStatusBar* bar, int32_t field) {
  // Any number but 1 means the second field.
  invalidateRect(field == 1 ? bar->field1 : bar->field2, nullptr, true);
}

void XuStatusBarDestroy(XuStatusBar* bar) {
  destroyWindow(bar->field1);
  destroyWindow(bar->field2);
  destroyWindow(bar->bar);
  // Cleared handles make a later XuStatusBarPosition return 0 at its first test.
  bar->field1 = bar->field2 = bar->bar = 0;
}
