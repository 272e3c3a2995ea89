// The value set control (WC_VALUESET): a window of the layer without a GTK widget of its
// own, painting its grid of colour cells and answering the mouse and the keyboard.
#include "platform/ctl_valueset.h"

#include <algorithm>
#include <vector>

#include "platform/ctl_common.h"
#include "platform/gpi.h"
#include "platform/window.h"

namespace pm {
namespace {

using detail::controlExt;
using detail::isEnterKey;
using detail::notifyOwner;
using detail::pressedVirtualKey;

constexpr int32_t kGap = 4;          // between cells; the selection frame lies in it
constexpr int32_t kBorder = 2;       // with VS_BORDER
// Used as a mask in two places: it takes the initial kind out of the window style and clears the
// old kind when a new one is switched on. VIA_DISABLED lies outside it and so survives a change of
// kind.
constexpr uint16_t kKindBits = VIA_BITMAP | VIA_ICON | VIA_TEXT | VIA_RGB | VIA_COLORINDEX;

struct Item {
  uint16_t attr = 0;
  // An RGB colour or a colour index, depending on the kind bits in attr; stored unconverted, so
  // changing the kind alone gives the same number another meaning.
  MPARAM value = 0;
};

struct ValueSet : detail::Extension {
  HWND hwnd = 0;
  uint32_t style = 0;
  int rows = 1, cols = 1;
  // Holds rows * cols entries from vsCreate on and is not resized afterwards, which at() relies
  // on.
  std::vector<Item> items;   // row by row from the top
  // Names an existing cell at all times: the grid is at least 1 by 1, and vsSelect checks a new
  // position before storing it.
  int selRow = 1, selCol = 1;

  // Null outside the grid, so callers can pass unchecked positions from messages or key steps.
  // With 3 columns, row 2, column 3 is index 1 * 3 + 2 = 5.
  Item* at(int row, int col) {
    if (row < 1 || row > rows || col < 1 || col > cols) return nullptr;
    return &items[static_cast<size_t>((row - 1) * cols + (col - 1))];
  }
};

// Adding one gap to the width before dividing lets the last cell end exactly at the inner edge,
// and rounding is spread over the cells. Width 104 with 3 columns: 108 / 3 = 36 per step, giving
// 0..32, 36..68 and 72..104. Rows are measured down from the top because y grows upwards: height
// 56 with 2 rows gives 30..56 for row 1 and 0..26 for row 2.
RECTL cellRect(const ValueSet* vs, int row, int col) {
  detail::Window* w = detail::find(vs->hwnd);
  int32_t border = (vs->style & VS_BORDER) ? kBorder : 0;
  int32_t width = w->cx - 2 * border, height = w->cy - 2 * border;
  int32_t top = w->cy - border;
  return RECTL{border + (col - 1) * (width + kGap) / vs->cols,
               top - row * (height + kGap) / vs->rows + kGap,
               border + col * (width + kGap) / vs->cols - kGap,
               top - (row - 1) * (height + kGap) / vs->rows};
}

// Tests the rectangles that cellRect gives for painting, so mouse and picture agree. A point in a
// gap or on the border hits nothing and leaves row and col untouched.
bool hitCell(const ValueSet* vs, MPARAM mp1, int* row, int* col) {
  int32_t x = sshort1FromMp(mp1), y = sshort2FromMp(mp1);
  for (int r = 1; r <= vs->rows; ++r)
    for (int c = 1; c <= vs->cols; ++c) {
      RECTL rc = cellRect(vs, r, c);
      if (x >= rc.xLeft && x < rc.xRight && y >= rc.yBottom && y < rc.yTop) {
        *row = r;
        *col = c;
        return true;
      }
    }
  return false;
}

void fillRgb(HPS ps, const RECTL& rc, uint32_t rgb) {
  if (rc.xRight <= rc.xLeft || rc.yTop <= rc.yBottom) return;
  setRgbColor(ps, rgb);
  move(ps, POINTL{rc.xLeft, rc.yBottom});
  // The right and top edges of a RECTL are exclusive while box takes its corner as part of the
  // figure, hence the - 1.
  box(ps, DRO_FILL, POINTL{rc.xRight - 1, rc.yTop - 1});
}

// A positive grow moves the frame that many pixels outside rc, into the gap around a cell; 0 draws
// on the cell's own edge pixels.
void outline(HPS ps, const RECTL& rc, int grow, int32_t color) {
  setColor(ps, color);
  move(ps, POINTL{rc.xLeft - grow, rc.yBottom - grow});
  box(ps, DRO_OUTLINE, POINTL{rc.xRight - 1 + grow, rc.yTop - 1 + grow});
}

// A colour index set on the window wins over an RGB value; pale grey serves when neither is set.
uint32_t backgroundRgb(HWND hwnd) {
  int32_t value = 0;
  if (queryPresParam(hwnd, PP_BACKGROUNDCOLORINDEX, &value)) return colorRgb(value);
  if (queryPresParam(hwnd, PP_BACKGROUNDCOLOR, &value)) return static_cast<uint32_t>(value);
  return colorRgb(CLR_PALEGRAY);
}

void vsPaint(ValueSet* vs) {
  detail::Window* w = detail::find(vs->hwnd);
  HPS ps = beginPaint(vs->hwnd, nullptr);
  if (!ps) return;
  fillRgb(ps, RECTL{0, 0, w->cx, w->cy}, backgroundRgb(vs->hwnd));
  if (vs->style & VS_BORDER) outline(ps, RECTL{0, 0, w->cx, w->cy}, 0, CLR_DARKGRAY);
  for (int r = 1; r <= vs->rows; ++r)
    for (int c = 1; c <= vs->cols; ++c) {
      const Item& item = *vs->at(r, c);
      RECTL rc = cellRect(vs, r, c);
      // Items of other kinds, or of none, leave the background showing.
      if (item.attr & VIA_RGB) fillRgb(ps, rc, static_cast<uint32_t>(item.value));
      else if (item.attr & VIA_COLORINDEX) fillRect(ps, rc, static_cast<int32_t>(item.value));
      if (vs->style & VS_ITEMBORDER) outline(ps, rc, 0, CLR_DARKGRAY);
    }
  // Drawn after the cells so that none paints over it: black two pixels out, white one pixel out,
  // which stands out against light and dark colours.
  RECTL sel = cellRect(vs, vs->selRow, vs->selCol);
  outline(ps, sel, 2, CLR_BLACK);
  outline(ps, sel, 1, CLR_WHITE);
  endPaint(ps);
}

// Selects an enabled item and reports it; false for no such item.
bool vsSelect(ValueSet* vs, int row, int col) {
  Item* item = vs->at(row, col);
  if (!item || (item->attr & VIA_DISABLED)) return false;
  // Selecting the current item again succeeds without a repaint or a VN_SELECT.
  if (row == vs->selRow && col == vs->selCol) return true;
  vs->selRow = row;
  vs->selCol = col;
  invalidateRect(vs->hwnd, nullptr, false);
  // Sent after the new position is stored, so an owner that queries the selection while handling
  // it gets the new one.
  notifyOwner(vs->hwnd, VN_SELECT, mpFrom2Short(row, col));
  return true;
}

MRESULT vsButtonDown(ValueSet* vs, MPARAM mp1) {
  HWND hwnd = vs->hwnd;
  setFocus(hwnd);
  int row = 0, col = 0;
  // The focus change notifies the owner, whose handler may destroy this control, so the extension
  // is fetched again before use.
  if ((vs = controlExt<ValueSet>(hwnd)) && hitCell(vs, mp1, &row, &col)) vsSelect(vs, row, col);
  return TRUE;
}

MRESULT vsDoubleClick(ValueSet* vs, MPARAM mp1) {
  int row = 0, col = 0;
  // Only the selected cell answers; a double click on a disabled cell that vsSelect refused sends
  // no VN_ENTER.
  if (hitCell(vs, mp1, &row, &col) && row == vs->selRow && col == vs->selCol)
    notifyOwner(vs->hwnd, VN_ENTER, mpFrom2Short(row, col));
  return TRUE;
}

struct KeyStep {
  uint16_t vk;
  int rowStep, colStep;
};
constexpr KeyStep kKeySteps[] = {
    {VK_LEFT, 0, -1}, {VK_RIGHT, 0, 1}, {VK_UP, -1, 0}, {VK_DOWN, 1, 0}};

MRESULT vsChar(ValueSet* vs, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  uint16_t vk = pressedVirtualKey(mp1, mp2);
  if (!vk) return defWindowProc(vs->hwnd, msg, mp1, mp2);
  if (isEnterKey(mp1, mp2)) {
    notifyOwner(vs->hwnd, VN_ENTER, mpFrom2Short(vs->selRow, vs->selCol));
    return TRUE;
  }
  for (const KeyStep& k : kKeySteps)
    if (k.vk == vk) {
      // No wrapping or skipping: a step off the grid or onto a disabled item leaves the selection
      // alone, yet the key counts as handled. Left from column 1 asks for column 0, which at()
      // rejects.
      vsSelect(vs, vs->selRow + k.rowStep, vs->selCol + k.colStep);
      return TRUE;
    }
  return defWindowProc(vs->hwnd, msg, mp1, mp2);
}

MRESULT vsSetItemAttr(ValueSet* vs, int row, int col, uint16_t attr, bool on) {
  Item* item = vs->at(row, col);
  if (!item) return FALSE;
  if (!on) item->attr &= static_cast<uint16_t>(~attr);
  else if (attr & kKindBits) item->attr = static_cast<uint16_t>((item->attr & ~kKindBits) | attr);
  else item->attr |= attr;
  invalidateRect(vs->hwnd, nullptr, false);
  return TRUE;
}

MRESULT vsSetItem(ValueSet* vs, int row, int col, MPARAM value) {
  Item* item = vs->at(row, col);
  if (!item) return FALSE;
  item->value = value;
  invalidateRect(vs->hwnd, nullptr, false);
  return TRUE;
}

MRESULT vsCreate(HWND hwnd, const VSCDATA* data, const CREATESTRUCT* cs) {
  detail::Window* w = detail::find(hwnd);
  if (!w) return 1;
  auto* vs = new ValueSet;
  w->ext = vs;
  vs->hwnd = hwnd;
  vs->style = cs ? cs->flStyle : 0;
  if (data && data->cbSize >= sizeof(VSCDATA)) {
    // At least one row and column, since cellRect divides by both and the selection starts at (1,
    // 1).
    vs->rows = std::max<int>(1, data->usRowCount);
    vs->cols = std::max<int>(1, data->usColumnCount);
  }
  Item initial;
  // Works because the VS_ kind bits have the same values as their VIA_ counterparts; the mask
  // drops VS_BORDER and the other style bits.
  initial.attr = static_cast<uint16_t>(vs->style & kKindBits);
  vs->items.assign(static_cast<size_t>(vs->rows * vs->cols), initial);
  // A stop of Tab like the other items, though the layer draws it.
  if (w->widget) gtk_widget_set_can_focus(w->widget, TRUE);
  return 0;
}

MRESULT valueSetProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  // Handled before the lookup below, as the extension does not exist until vsCreate attaches it.
  if (msg == WM_CREATE)
    return vsCreate(hwnd, reinterpret_cast<const VSCDATA*>(mp1),
                    reinterpret_cast<const CREATESTRUCT*>(mp2));
  ValueSet* vs = controlExt<ValueSet>(hwnd);
  if (!vs) return defWindowProc(hwnd, msg, mp1, mp2);
  // Meaningful only for the VM_ messages with a cell in mp1; the mouse handlers read mp1
  // themselves, as a signed point.
  int row = short1FromMp(mp1), col = short2FromMp(mp1);
  switch (msg) {
    case WM_PAINT: vsPaint(vs); return 0;
    case WM_SIZE:
    case WM_PRESPARAMCHANGED: invalidateRect(hwnd, nullptr, false); return 0;
    case WM_BUTTON1DOWN: return vsButtonDown(vs, mp1);
    case WM_BUTTON1DBLCLK: return vsDoubleClick(vs, mp1);
    case WM_CHAR: return vsChar(vs, msg, mp1, mp2);
    case WM_SETFOCUS:
      notifyOwner(hwnd, mp2 ? VN_SETFOCUS : VN_KILLFOCUS, static_cast<MPARAM>(hwnd));
      return 0;
    case VM_SETITEM: return vsSetItem(vs, row, col, mp2);
    // An item outside the grid yields 0, the same answer as an item whose value is 0.
    case VM_QUERYITEM: return vs->at(row, col) ? vs->at(row, col)->value : 0;
    case VM_SETITEMATTR:
      return vsSetItemAttr(vs, row, col, short1FromMp(mp2), short2FromMp(mp2) != 0);
    case VM_QUERYITEMATTR: return vs->at(row, col) ? vs->at(row, col)->attr : 0;
    case VM_SELECTITEM: return vsSelect(vs, row, col);
    case VM_QUERYSELECTEDITEM: return mpFrom2Short(vs->selRow, vs->selCol);
    default: return defWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace

namespace detail {

void registerValueSetClass() {
  registerClass(WC_VALUESET, valueSetProc, CS_SIZEREDRAW, 4);
}

}  // namespace detail
}  // namespace pm
