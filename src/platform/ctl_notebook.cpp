// The notebook control (WC_NOTEBOOK) on a GtkNotebook. Each GTK page holds an empty area
// and the status line; the page's layer window lies over that area as a child of the
// notebook, shown while its page is on top.
#include "platform/ctl_notebook.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ctl_common.h"
#include "platform/window.h"

namespace pm {
namespace {

using detail::controlExt;
using detail::notifyOwner;

// One tab of the notebook. The id stays with the page for its whole life, while its position
// shifts as others come and go. window is 0 until the program sets one, and it can be destroyed
// behind the notebook's back, hence the isWindow tests before each use. The two strings keep the
// texts as given, because the labels hold a converted form.
struct Page {
  uint32_t id = 0;
  uint16_t style = 0;
  HWND window = 0;
  GtkWidget* area = nullptr;     // where the page's window lies, above the status line
  GtkWidget* status = nullptr;
  GtkWidget* tab = nullptr;
  std::string tabText, statusText;
};

// State behind one control, found again from its window handle. Entry i of pages and page i of the
// GtkNotebook must be the same page, because GTK reports turns by position and the messages name
// pages by id. Insert and delete therefore change both lists together.
struct Notebook : detail::Extension {
  HWND hwnd = 0;
  GtkNotebook* book = nullptr;
  std::vector<Page> pages;       // in the notebook's order
  // Starts at 1 so that 0 stays free to mean "no page" in answers and notifications.
  uint32_t nextId = 1;
  // Carried from switchPageCb to pageSwitchedCb: when the second one runs, GTK already names the
  // new page as current.
  uint32_t turningFrom = 0;      // the top page while a turn is under way
  // GTK emits switch-page for such changes too; the flag keeps them from reaching the owner as
  // turns.
  bool quiet = false;            // the notebook itself is adding or removing pages
  bool placePending = false;
};

struct TabSide {
  uint32_t style;
  GtkPositionType position;
};
constexpr TabSide kTabSides[] = {
    {BKS_MAJORTABRIGHT, GTK_POS_RIGHT},
    {BKS_MAJORTABLEFT, GTK_POS_LEFT},
    {BKS_MAJORTABBOTTOM, GTK_POS_BOTTOM},
};

// Signal data is the window handle, not a pointer to the Notebook. Each callback looks the state
// up afresh and has to check for null.
Notebook* book(gpointer data) { return controlExt<Notebook>(GPOINTER_TO_UINT(data)); }

int indexOf(const Notebook* nb, uint32_t id) {
  for (size_t i = 0; i < nb->pages.size(); ++i)
    if (nb->pages[i].id == id) return static_cast<int>(i);
  return -1;
}

Page* pageOf(Notebook* nb, uint32_t id) {
  int i = indexOf(nb, id);
  return i < 0 ? nullptr : &nb->pages[static_cast<size_t>(i)];
}

// Answers 0 for an empty notebook. The size check also matters during a delete, when pages is
// already one shorter than GTK's list.
uint32_t topPageId(const Notebook* nb) {
  int cur = gtk_notebook_get_current_page(nb->book);
  return cur < 0 || static_cast<size_t>(cur) >= nb->pages.size() ? 0 : nb->pages[cur].id;
}

// Lays the page's window over the page area (the area is in the control's own GDK window,
// whose coordinates are the notebook window's, top down).
void placePage(Notebook* nb, const Page& p) {
  detail::Window* w = detail::find(nb->hwnd);
  GtkAllocation a;
  gtk_widget_get_allocation(p.area, &a);
  int x = 0, y = 0;
  // An area of at most 1 pixel has not been laid out yet; its size-allocate signal brings another
  // call once it has.
  if (!w || !w->widget || a.width <= 1 || a.height <= 1 ||
      !gtk_widget_translate_coordinates(p.area, w->widget, 0, 0, &x, &y))
    return;
  SWP swp{};
  int32_t bottom = detail::flipY(w, y, a.height);
  // Leaving a window that already fits alone ends the cycle in which placing it causes an
  // allocation and the allocation asks for placing again.
  if (queryWindowPos(p.window, &swp) && swp.x == x && swp.y == bottom && swp.cx == a.width &&
      swp.cy == a.height)
    return;
  setWindowPos(p.window, HWND_TOP, x, bottom, a.width, a.height, SWP_MOVE | SWP_SIZE | SWP_ZORDER);
}

// Makes window visibility match GTK's current page. The top window is moved before it is shown, so
// it does not appear at its old place first. Pages without a live window are skipped.
void showTopPage(Notebook* nb) {
  int cur = gtk_notebook_get_current_page(nb->book);
  for (size_t i = 0; i < nb->pages.size(); ++i) {
    const Page& p = nb->pages[i];
    if (!p.window || !isWindow(p.window)) continue;
    bool top = static_cast<int>(i) == cur;
    if (top) placePage(nb, p);
    showWindow(p.window, top);
  }
}

gboolean placeIdleCb(gpointer data) {
  if (Notebook* nb = book(data)) {
    // Cleared before placing, so that an allocation caused by the placing itself can queue another
    // pass.
    nb->placePending = false;
    showTopPage(nb);
  }
  return G_SOURCE_REMOVE;
}

// Placing windows while GTK allocates would ask it to allocate again; that waits.
void areaAllocatedCb(GtkWidget*, GdkRectangle*, gpointer data) {
  Notebook* nb = book(data);
  if (!nb || nb->placePending) return;
  // The areas of all pages share this flag, so a burst of allocations leads to one idle call.
  nb->placePending = true;
  g_idle_add(placeIdleCb, data);
}

// Before GTK turns the page: the owner may keep the current one.
void switchPageCb(GtkNotebook* gbook, GtkWidget*, guint index, gpointer data) {
  Notebook* nb = book(data);
  if (!nb || nb->quiet || index >= nb->pages.size()) return;
  // The owner may destroy the notebook while handling the notification, so the handle is kept and
  // nb is looked up again afterwards.
  HWND hwnd = nb->hwnd;
  PAGESELECTNOTIFY n{hwnd, topPageId(nb), nb->pages[index].id};
  // Copied before the owner sees n, since the owner can write to the structure.
  uint32_t from = n.ulPageIdCur;
  notifyOwner(hwnd, BKN_PAGESELECTEDPENDING, reinterpret_cast<MPARAM>(&n));
  nb = controlExt<Notebook>(hwnd);
  if (!nb || n.ulPageIdNew == 0) {
    // Stopping the signal here keeps GTK's own handler, which does the turn, and pageSwitchedCb
    // from running. Only 0 is tested: another id written to ulPageIdNew does not redirect the
    // turn.
    g_signal_stop_emission_by_name(gbook, "switch-page");
    return;
  }
  nb->turningFrom = from;
}

// Runs after GTK has turned, so showTopPage sees the new page. The windows are swapped even when
// quiet, only the notification is left out, and the owner hears of the turn with the new window
// already in place.
void pageSwitchedCb(GtkNotebook*, GtkWidget*, guint index, gpointer data) {
  Notebook* nb = book(data);
  if (!nb || index >= nb->pages.size()) return;
  showTopPage(nb);
  if (nb->quiet) return;
  PAGESELECTNOTIFY n{nb->hwnd, nb->turningFrom, nb->pages[index].id};
  notifyOwner(nb->hwnd, BKN_PAGESELECTED, reinterpret_cast<MPARAM>(&n));
}

// ---- Messages ----

MRESULT bookInsertPage(Notebook* nb, uint32_t refId, uint16_t style, uint16_t order) {
  // With pages 1, 2, 3 and reference 2, ref is 1: BKA_NEXT inserts at 2, before page 3, and
  // BKA_PREV at 1, which pushes page 2 back. BKA_FIRST and BKA_LAST ignore the reference.
  int ref = indexOf(nb, refId);
  int index = -1;
  if (order == BKA_FIRST) index = 0;
  else if (order == BKA_LAST) index = static_cast<int>(nb->pages.size());
  else if (order == BKA_NEXT && ref >= 0) index = ref + 1;
  else if (order == BKA_PREV && ref >= 0) index = ref;
  // Reached by an unknown order, or by BKA_NEXT and BKA_PREV without a known reference page.
  if (index < 0) return 0;

  Page p;
  p.id = nb->nextId++;
  p.style = style;
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  p.area = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  p.status = gtk_label_new("");
  p.tab = gtk_label_new("");
  gtk_label_set_xalign(GTK_LABEL(p.status), 0);
  // Keeps a gtk_widget_show_all on a parent from revealing a status line that the style did not
  // ask for.
  gtk_widget_set_no_show_all(p.status, TRUE);
  gtk_widget_set_visible(p.status, (style & BKA_STATUSTEXTON) != 0);
  gtk_box_pack_start(GTK_BOX(box), p.area, TRUE, TRUE, 0);
  gtk_box_pack_end(GTK_BOX(box), p.status, FALSE, FALSE, 2);
  g_signal_connect(p.area, "size-allocate", G_CALLBACK(areaAllocatedCb),
                   GUINT_TO_POINTER(nb->hwnd));
  // Shown before insertion, because GtkNotebook refuses to switch to a page whose child is hidden.
  gtk_widget_show(p.area);
  gtk_widget_show(box);
  gtk_widget_show(p.tab);
  // The vector goes first: inserting the first page makes GTK emit switch-page at once, and
  // pageSwitchedCb looks the index up in pages.
  nb->pages.insert(nb->pages.begin() + index, p);
  detail::QuietScope quiet(nb->quiet);
  gtk_notebook_insert_page(nb->book, box, p.tab, index);
  return p.id;
}

MRESULT bookDeletePage(Notebook* nb, uint32_t id, uint16_t how) {
  // Ids are collected up front because positions move with each removal. Deleting all of 1, 2, 3
  // finds each of them at position 0 in turn. BKA_ALL on an empty notebook still answers TRUE.
  std::vector<uint32_t> ids;
  if (how & BKA_ALL) {
    for (const Page& p : nb->pages) ids.push_back(p.id);
  } else if (indexOf(nb, id) >= 0) {
    ids.push_back(id);
  } else {
    return FALSE;
  }
  detail::QuietScope quiet(nb->quiet);
  for (uint32_t gone : ids) {
    int i = indexOf(nb, gone);
    // The page's window stays the program's; it only leaves the notebook's view.
    if (HWND win = nb->pages[i].window; win && isWindow(win)) showWindow(win, false);
    nb->pages.erase(nb->pages.begin() + i);
    gtk_notebook_remove_page(nb->book, i);
  }
  // GTK may have switched pages while the two lists differed by one, so visibility is settled
  // again now that they agree.
  showTopPage(nb);
  return TRUE;
}

MRESULT bookSetPageWindow(Notebook* nb, uint32_t id, HWND window) {
  Page* p = pageOf(nb, id);
  if (!p || (window && !isWindow(window))) return FALSE;
  // Reparents only when needed. If that fails, the page keeps its former window.
  if (window && queryWindow(window, QW_PARENT) != nb->hwnd && !setParent(window, nb->hwnd))
    return FALSE;
  // The replaced window is hidden but stays a child of the notebook. Passing 0 as the window takes
  // this path too and leaves the page empty.
  if (p->window && p->window != window && isWindow(p->window)) showWindow(p->window, false);
  p->window = window;
  showTopPage(nb);
  return TRUE;
}

MRESULT bookSetText(Notebook* nb, uint32_t id, const char* text, bool tab) {
  Page* p = pageOf(nb, id);
  if (!p) return FALSE;
  std::string value = text ? text : "";
  if (tab) {
    // Stored unconverted, so a query returns the mnemonic mark as it was set; only the label gets
    // the converted, valid UTF-8 that GTK needs.
    p->tabText = value;
    gtk_label_set_text_with_mnemonic(GTK_LABEL(p->tab),
                                     detail::validUtf8(detail::mnemonicText(value)).c_str());
  } else {
    p->statusText = value;
    gtk_label_set_text(GTK_LABEL(p->status), detail::validUtf8(value).c_str());
  }
  return TRUE;
}

MRESULT bookQueryText(Notebook* nb, uint32_t id, BOOKTEXT* out, bool tab) {
  Page* p = pageOf(nb, id);
  if (!p || !out) return 0;
  const std::string& text = tab ? p->tabText : p->statusText;
  // Without a buffer the answer is the full length, not counting the terminator, so a caller can
  // allocate that plus one.
  if (!out->pString || out->textLen == 0) return static_cast<MRESULT>(text.size());
  // One byte is held back for the terminator: textLen 5 and the text "abcdefg" copy "abcd" and
  // answer 4.
  size_t n = detail::utf8Fit(text.c_str(), text.size(), out->textLen - 1);
  memcpy(out->pString, text.data(), n);
  out->pString[n] = '\0';
  return static_cast<MRESULT>(n);
}

MRESULT bookTurnToPage(Notebook* nb, uint32_t id) {
  int i = indexOf(nb, id);
  if (i < 0) return FALSE;
  HWND hwnd = nb->hwnd;
  gtk_notebook_set_current_page(nb->book, i);
  // GTK emits switch-page inside the call above, so the owner may have refused the turn or
  // destroyed the notebook by now. Comparing the top page tells whether the turn took place.
  nb = controlExt<Notebook>(hwnd);
  return nb && topPageId(nb) == id;
}

MRESULT bookQueryPageId(Notebook* nb, uint32_t id, uint16_t order, uint16_t filter) {
  // A page fits when it shares at least one bit with the filter. BKA_TOP does not apply the
  // filter.
  auto fits = [&](const Page& p) { return !filter || (p.style & filter); };
  const auto& pages = nb->pages;
  int ref = indexOf(nb, id);
  if (order == BKA_TOP) return topPageId(nb);
  if (order == BKA_FIRST) {
    auto found = std::find_if(pages.begin(), pages.end(), fits);
    return found == pages.end() ? 0 : found->id;
  }
  if (order == BKA_LAST) {
    auto found = std::find_if(pages.rbegin(), pages.rend(), fits);
    return found == pages.rend() ? 0 : found->id;
  }
  if (ref < 0 || (order != BKA_NEXT && order != BKA_PREV)) return -1;
  int step = order == BKA_NEXT ? 1 : -1;
  // Starts beside the reference page and does not wrap. With pages 1 major, 2 minor, 3 major,
  // BKA_NEXT from 1 filtered by BKA_MAJOR skips 2 and answers 3.
  for (int i = ref + step; i >= 0 && i < static_cast<int>(pages.size()); i += step)
    if (fits(pages[i])) return pages[i].id;
  return 0;
}

// Pages from the given one (or the first) up to the next page of the given kind.
MRESULT bookQueryPageCount(Notebook* nb, uint32_t id, uint16_t upTo) {
  int start = id ? indexOf(nb, id) : 0;
  if (start < 0) return -1;
  size_t end = static_cast<size_t>(start);
  bool toEnd = upTo == 0 || (upTo & BKA_END);
  // The starting page counts whatever its style, or a count from a major page to the next would be
  // 0. For major, minor, minor, major, counting from the first up to BKA_MAJOR gives 3.
  while (end < nb->pages.size() &&
         (end == static_cast<size_t>(start) || toEnd || !(nb->pages[end].style & upTo)))
    ++end;
  return static_cast<MRESULT>(end - static_cast<size_t>(start));
}

MRESULT bookQueryPageWindow(Notebook* nb, uint32_t id) {
  Page* p = pageOf(nb, id);
  return p ? p->window : 0;
}

MRESULT bookCreate(HWND hwnd, const CREATESTRUCT* cs) {
  detail::Window* w = detail::find(hwnd);
  if (!w) return 1;
  auto* nb = new Notebook;
  w->ext = nb;
  nb->hwnd = hwnd;
  GtkWidget* gbook = gtk_notebook_new();
  nb->book = GTK_NOTEBOOK(gbook);
  gtk_notebook_set_scrollable(nb->book, TRUE);
  uint32_t style = cs ? cs->flStyle : 0;
  // If several side bits are set, the last match in the table wins; with none, GTK's default of
  // tabs on top stays.
  for (const TabSide& side : kTabSides)
    if (style & side.style) gtk_notebook_set_tab_pos(nb->book, side.position);
  // The plain connection runs before GTK's own handler and can still stop the turn; the "after"
  // connection below runs once it is done.
  g_signal_connect(gbook, "switch-page", G_CALLBACK(switchPageCb), GUINT_TO_POINTER(hwnd));
  g_signal_connect_after(gbook, "switch-page", G_CALLBACK(pageSwitchedCb), GUINT_TO_POINTER(hwnd));
  detail::attachInner(hwnd, gbook);
  detail::applyPresParams(hwnd, gbook, nullptr);
  return 0;
}

MRESULT notebookProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CREATE) return bookCreate(hwnd, reinterpret_cast<const CREATESTRUCT*>(mp2));
  Notebook* nb = controlExt<Notebook>(hwnd);
  // Covers messages that arrive while no Notebook is attached to the window.
  if (!nb) return defWindowProc(hwnd, msg, mp1, mp2);
  auto id = static_cast<uint32_t>(mp1);
  switch (msg) {
    case WM_PRESPARAMCHANGED:
      detail::applyPresParams(hwnd, GTK_WIDGET(nb->book), nullptr);
      return 0;
    case BKM_INSERTPAGE: return bookInsertPage(nb, id, short1FromMp(mp2), short2FromMp(mp2));
    case BKM_DELETEPAGE: return bookDeletePage(nb, id, short1FromMp(mp2));
    case BKM_SETPAGEWINDOWHWND: return bookSetPageWindow(nb, id, static_cast<HWND>(mp2));
    case BKM_QUERYPAGEWINDOWHWND: return bookQueryPageWindow(nb, id);
    case BKM_SETTABTEXT: return bookSetText(nb, id, reinterpret_cast<const char*>(mp2), true);
    case BKM_SETSTATUSLINETEXT:
      return bookSetText(nb, id, reinterpret_cast<const char*>(mp2), false);
    case BKM_QUERYTABTEXT: return bookQueryText(nb, id, reinterpret_cast<BOOKTEXT*>(mp2), true);
    case BKM_QUERYSTATUSLINETEXT:
      return bookQueryText(nb, id, reinterpret_cast<BOOKTEXT*>(mp2), false);
    case BKM_TURNTOPAGE: return bookTurnToPage(nb, id);
    case BKM_QUERYPAGEID: return bookQueryPageId(nb, id, short1FromMp(mp2), short2FromMp(mp2));
    case BKM_QUERYPAGECOUNT: return bookQueryPageCount(nb, id, short1FromMp(mp2));
    case BKM_SETDIMENSIONS: return TRUE;
    default: return defWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace

namespace detail {

void registerNotebookClass() { registerClass(WC_NOTEBOOK, notebookProc, 0, 4); }

}  // namespace detail
}  // namespace pm
