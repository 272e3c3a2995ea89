// Dialogs from templates run modal and modeless with real controls, dialog units, the
// item conveniences, and the message box and file dialog answered from inside their loop.
#include <gtest/gtest.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/ctl_button.h"
#include "platform/ctl_combo.h"
#include "platform/ctl_entry.h"
#include "platform/ctl_listbox.h"
#include "platform/ctl_mle.h"
#include "platform/ctl_spin.h"
#include "platform/ctl_static.h"
#include "platform/ctl_valueset.h"
#include "platform/dialog.h"
#include "platform/filedlg.h"
#include "platform/gpi.h"
#include "platform/internal.h"
#include "platform/msgbox.h"
#include "platform/queue.h"
#include "platform/window.h"
#include "support/desktop.h"
#include "support/displaypoint.h"
#include "support/pump.h"

using namespace pm;

namespace {

// Takes a WM_QUIT that a modal loop posted again; false when there is none.
bool takeQuit() {
  QMSG q;
  while (peekMsg(&q, true))
    if (q.msg == WM_QUIT) return true;
  return false;
}

// Runs run() (a modal call) while step runs from inside its loop every 10 ms until step
// returns true. When the loop has not ended two seconds later it is ended with a WM_QUIT
// and the test fails, so that a dialog that never shows or never answers cannot hang it.
template <class Run>
auto whileRunning(std::function<bool()> step, Run run, int limitMs = 2000) {
  struct Job {
    std::function<bool()> step;
    bool stepDone = false;
    int ticksLeft;
  } job{std::move(step), false, limitMs / 10};
  guint source = g_timeout_add(10, [](gpointer p) -> gboolean {
    auto* job = static_cast<Job*>(p);
    if (!job->stepDone) job->stepDone = job->step();
    if (--job->ticksLeft == 0) {
      ADD_FAILURE() << (job->stepDone ? "the loop did not end" : "the awaited state never came");
      postQueueMsg(WM_QUIT);
    }
    return G_SOURCE_CONTINUE;
  }, &job);
  auto result = run();
  g_source_remove(source);
  if (job.ticksLeft <= 0) takeQuit();   // so that the next run does not end at once
  return result;
}

void sendKey(GtkWidget* top, guint keyval) {
  GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
  ev->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(top)));
  ev->key.send_event = TRUE;
  ev->key.keyval = keyval;
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()),
                                        keyval, &keys, &count) && count > 0)
    ev->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
  g_free(keys);
  gdk_event_set_device(ev, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_widget_event(top, ev);
  gdk_event_free(ev);
}

GtkWidget* gtkTop(HWND hwnd) { return detail::find(hwnd)->toplevel; }

// The visible top-level GTK window of a type, e.g. the message box.
GtkWidget* shownToplevel(GType type) {
  GList* tops = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* l = tops; l && !found; l = l->next)
    if (G_TYPE_CHECK_INSTANCE_TYPE(l->data, type) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
      found = GTK_WIDGET(l->data);
  g_list_free(tops);
  return found;
}

// A name dialog: a label, an entry, OK (default) and Cancel.
constexpr uint16_t ID_LABEL = 101, ID_NAME = 102;
const DlgTemplate nameDialog{
    700, "Your name", 20, 20, 160, 60, 0,
    {{WC_STATIC, "Name:", ID_LABEL, SS_TEXT | WS_VISIBLE, 6, 40, 30, 8},
     {WC_ENTRYFIELD, "Ada", ID_NAME, ES_MARGIN | WS_VISIBLE | WS_TABSTOP, 40, 40, 110, 8},
     {WC_BUTTON, "~OK", DID_OK, BS_PUSHBUTTON | BS_DEFAULT | WS_VISIBLE | WS_TABSTOP, 6, 6, 40, 14},
     {WC_BUTTON, "~Cancel", DID_CANCEL, BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 52, 6, 40, 14}}};

// A dialog with a multi-line entry and a list box: Enter belongs to them, not to the
// default button. The list box's Enter ends the run with a result of its own.
constexpr uint16_t ID_NOTES = 301, ID_CHOICES = 302, RESULT_LIST_ENTER = 77;
const DlgTemplate notesDialog{
    720, "Notes", 20, 20, 160, 90, 0,
    {{WC_MLE, "", ID_NOTES, MLS_BORDER | WS_VISIBLE | WS_TABSTOP, 6, 50, 148, 34},
     {WC_LISTBOX, "", ID_CHOICES, WS_VISIBLE | WS_TABSTOP, 6, 24, 148, 24},
     {WC_BUTTON, "~OK", DID_OK, BS_PUSHBUTTON | BS_DEFAULT | WS_VISIBLE | WS_TABSTOP, 6, 4, 40, 14}}};

// Two entries and a check box for the keys that move between items and press them.
constexpr uint16_t ID_FIRST = 401, ID_SECOND = 402, ID_TICK = 403;
const DlgTemplate keysDialog{
    730, "Keys", 20, 20, 160, 80, 0,
    {{WC_ENTRYFIELD, "", ID_FIRST, ES_MARGIN | WS_VISIBLE | WS_TABSTOP, 6, 68, 100, 8},
     {WC_ENTRYFIELD, "", ID_SECOND, ES_MARGIN | WS_VISIBLE | WS_TABSTOP, 6, 56, 100, 8},
     {WC_BUTTON, "~Tick", ID_TICK, BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP, 6, 42, 60, 10},
     {WC_BUTTON, "~OK", DID_OK, BS_PUSHBUTTON | BS_DEFAULT | WS_VISIBLE | WS_TABSTOP, 6, 2, 40, 12}}};

// Two groups of radio buttons: three, then one of a group of its own.
constexpr uint16_t ID_R1 = 501, ID_R2 = 502, ID_R3 = 503, ID_R4 = 504;
const DlgTemplate radioDialog{
    740, "Radio", 20, 20, 160, 70, 0,
    {{WC_BUTTON, "One", ID_R1, BS_AUTORADIOBUTTON | WS_GROUP | WS_VISIBLE | WS_TABSTOP, 6, 54, 60, 10},
     {WC_BUTTON, "Two", ID_R2, BS_AUTORADIOBUTTON | WS_VISIBLE, 6, 42, 60, 10},
     {WC_BUTTON, "Three", ID_R3, BS_AUTORADIOBUTTON | WS_VISIBLE, 6, 30, 60, 10},
     {WC_BUTTON, "Other", ID_R4, BS_AUTORADIOBUTTON | WS_GROUP | WS_VISIBLE | WS_TABSTOP, 6, 16, 60, 10},
     {WC_BUTTON, "~OK", DID_OK, BS_PUSHBUTTON | BS_DEFAULT | WS_VISIBLE | WS_TABSTOP, 6, 2, 40, 12}}};

struct InitSeen {
  HWND dlg = 0;
  int count = 0;
  HWND focusOffered = 0;
  MPARAM params = 0;
  std::string nameAtOk;
  bool takeFocus = false;   // the procedure sets the focus on Cancel itself
} seen;

MRESULT nameDlgProc(HWND dlg, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      ++seen.count;
      seen.dlg = dlg;
      seen.focusOffered = static_cast<HWND>(mp1);
      seen.params = mp2;
      if (!seen.takeFocus) return FALSE;
      setFocus(windowFromId(dlg, DID_CANCEL));
      return TRUE;
    case WM_COMMAND:
      if (short1FromMp(mp1) == DID_OK) seen.nameAtOk = queryDlgItemText(dlg, ID_NAME);
      return defDlgProc(dlg, msg, mp1, mp2);
    default:
      return defDlgProc(dlg, msg, mp1, mp2);
  }
}

MRESULT clientProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  return defWindowProc(hwnd, msg, mp1, mp2);
}

class Dialogs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    detail::registerDialogClasses();
    detail::registerStaticClasses();
    detail::registerButtonClasses();
    detail::registerEntryClasses();
    detail::registerMleClasses();
    detail::registerListBoxClasses();
    registerClass("DialogTestClient", clientProc, 0, 0);
    registerDialog(0, nameDialog.id, &nameDialog);
    registerDialog(0, notesDialog.id, &notesDialog);
    registerDialog(0, keysDialog.id, &keysDialog);
    registerDialog(0, radioDialog.id, &radioDialog);
  }
  void SetUp() override {
    seen = InitSeen{};
    uint32_t flags = FCF_TITLEBAR;
    frame = createStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "DialogTestClient", "Owner", 0, 0,
                            0, &client);
    ASSERT_NE(frame, 0u);
    setWindowPos(frame, 0, 100, 100, 400, 300, SWP_MOVE | SWP_SIZE);
  }
  void TearDown() override {
    destroyWindow(frame);
    testsupport::pumpFor(10);
  }
  HWND frame = 0, client = 0;
};

// Runs a command line; false when it could not run or failed.
bool run(const std::string& command) {
  gint status = -1;
  return g_spawn_command_line_sync(command.c_str(), nullptr, nullptr, &status, nullptr) &&
         status == 0;
}

bool isActive(HWND hwnd) { return gtk_window_is_active(GTK_WINDOW(gtkTop(hwnd))); }

void noteActivation(GObject* top, GParamSpec*, gpointer flag) {
  if (gtk_window_is_active(GTK_WINDOW(top))) *static_cast<bool*>(flag) = true;
}

// A window manager lets the user activate the disabled owner of a modal dialog, with a
// click on it; the dialog comes back to the front at once and takes the keys typed then.
// (GTK's own modal dialogs, the message box, are kept in front by the window manager.)
TEST_F(Dialogs, ActivatingTheOwnerOfAModalDialogBringsTheDialogBack) {
  if (!testsupport::windowManagerRuns()) GTEST_SKIP() << "only a window manager activates a disabled owner";
  HWND dlg = loadDlg(HWND_DESKTOP, client, nameDlgProc, 0, nameDialog.id, nullptr);
  ASSERT_NE(dlg, 0u);
  SWP dlgAsked, ownerAsked{};
  queryWindowPos(dlg, &dlgAsked);
  ownerAsked.x = 100, ownerAsked.y = 100, ownerAsked.cx = 400, ownerAsked.cy = 300;   // SetUp's
  bool ownerActivated = false;
  g_signal_connect(gtkTop(frame), "notify::is-active", G_CALLBACK(noteActivation), &ownerActivated);
  const SWP& owner = ownerAsked;
  enum { kShowing, kOwnerClicked, kTyped } stage = kShowing;
  auto act = [&] {
    switch (stage) {
      case kShowing:
        if (!testsupport::shownWhereAsked(frame, ownerAsked) ||
            !testsupport::shownWhereAsked(dlg, dlgAsked) || !isActive(dlg))
          return false;
        ownerActivated = false;
        // The owner's top right, away from the dialog near the desktop's bottom left.
        EXPECT_TRUE(run("xdotool mousemove " +
                        testsupport::displayPoint(owner.x + owner.cx - 30, owner.y + owner.cy - 31) +
                        " click 1"));
        stage = kOwnerClicked;
        return false;
      case kOwnerClicked:
        if (!ownerActivated || !isActive(dlg)) return false;
        EXPECT_TRUE(run("xdotool key x"));
        stage = kTyped;
        return false;
      case kTyped:
        if (queryDlgItemText(dlg, ID_NAME).find('x') == std::string::npos) return false;
        sendKey(gtkTop(dlg), GDK_KEY_Escape);
        return true;
    }
    return false;
  };
  EXPECT_EQ(whileRunning(act, [&] { return processDlg(dlg); }, 5000), DID_CANCEL);
  EXPECT_EQ(stage, kTyped);
  g_signal_handlers_disconnect_by_data(gtkTop(frame), &ownerActivated);
  destroyWindow(dlg);
}

TEST_F(Dialogs, ModalRunDisablesTheOwnerAndReturnsTheButtonPressed) {
  HWND dlg = loadDlg(HWND_DESKTOP, client, nameDlgProc, 0, nameDialog.id, nullptr);
  ASSERT_NE(dlg, 0u);
  EXPECT_FALSE(isWindowVisible(dlg)) << "a modal dialog shows only when it runs";
  bool ownerWasDisabled = false;
  auto pressOk = [&] {
    if (!isWindowVisible(dlg)) return false;
    ownerWasDisabled = !isWindowEnabled(frame);
    setDlgItemText(dlg, ID_NAME, "Grace");
    sendDlgItemMsg(dlg, DID_OK, BM_CLICK);
    return true;
  };
  EXPECT_EQ(whileRunning(pressOk, [&] { return processDlg(dlg); }), DID_OK);
  EXPECT_TRUE(ownerWasDisabled);
  EXPECT_TRUE(isWindowEnabled(frame));
  EXPECT_FALSE(isWindowVisible(dlg));
  EXPECT_EQ(seen.nameAtOk, "Grace");
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(gtkTop(dlg))), GTK_WINDOW(gtkTop(frame)));
  destroyWindow(dlg);
}

// An item made hidden, or hidden before the run, stays so when the run shows the dialog
// with all it holds; one shown again appears.
TEST_F(Dialogs, HiddenItemsStayHiddenWhenTheDialogShows) {
  static const DlgTemplate hidden{
      760, "Hidden", 20, 20, 160, 60, 0,
      {{WC_STATIC, "never shown", 101, SS_TEXT, 6, 40, 60, 8},
       {WC_STATIC, "hidden later", 102, SS_TEXT | WS_VISIBLE, 6, 28, 60, 8},
       {WC_BUTTON, "~OK", DID_OK, BS_PUSHBUTTON | BS_DEFAULT | WS_VISIBLE | WS_TABSTOP, 6, 6, 40, 14}}};
  HWND dlg = createDlg(HWND_DESKTOP, client, defDlgProc, &hidden, nullptr);
  ASSERT_NE(dlg, 0u);
  showWindow(windowFromId(dlg, 102), false);
  bool never = true, later = true;
  auto look = [&] {
    if (!isWindowVisible(dlg) || !gtk_widget_get_mapped(gtkTop(dlg))) return false;
    never = gtk_widget_get_visible(detail::find(windowFromId(dlg, 101))->widget);
    later = gtk_widget_get_visible(detail::find(windowFromId(dlg, 102))->widget);
    sendDlgItemMsg(dlg, DID_OK, BM_CLICK);
    return true;
  };
  EXPECT_EQ(whileRunning(look, [&] { return processDlg(dlg); }), DID_OK);
  EXPECT_FALSE(never);
  EXPECT_FALSE(later);
  showWindow(windowFromId(dlg, 101), true);
  EXPECT_TRUE(gtk_widget_get_visible(detail::find(windowFromId(dlg, 101))->widget));
  destroyWindow(dlg);
}

TEST_F(Dialogs, KeysAndClosingEndTheRunAsPmDoes) {
  const struct {
    const char* what;
    uint16_t focusId;
    std::function<void(HWND)> act;
    uint32_t result;
  } cases[] = {
      {"Enter in the entry presses the default button", ID_NAME,
       [](HWND dlg) { sendKey(gtkTop(dlg), GDK_KEY_Return); }, DID_OK},
      {"Enter on a push button presses that button", DID_CANCEL,
       [](HWND dlg) { sendKey(gtkTop(dlg), GDK_KEY_Return); }, DID_CANCEL},
      {"Esc cancels", ID_NAME, [](HWND dlg) { sendKey(gtkTop(dlg), GDK_KEY_Escape); },
       DID_CANCEL},
      {"closing the window cancels", ID_NAME, [](HWND dlg) { sendMsg(dlg, WM_CLOSE); },
       DID_CANCEL},
  };
  for (const auto& c : cases) {
    HWND dlg = loadDlg(HWND_DESKTOP, client, nameDlgProc, 0, nameDialog.id, nullptr);
    ASSERT_NE(dlg, 0u);
    auto act = [&] {
      if (!isWindowVisible(dlg) || !gtk_widget_get_realized(gtkTop(dlg))) return false;
      setFocus(windowFromId(dlg, c.focusId));
      c.act(dlg);
      return true;
    };
    EXPECT_EQ(whileRunning(act, [&] { return processDlg(dlg); }), c.result) << c.what;
    destroyWindow(dlg);
  }
}

MRESULT notesDlgProc(HWND dlg, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CONTROL && short1FromMp(mp1) == ID_CHOICES && short2FromMp(mp1) == LN_ENTER) {
    dismissDlg(dlg, RESULT_LIST_ENTER);
    return 0;
  }
  return defDlgProc(dlg, msg, mp1, mp2);
}

TEST_F(Dialogs, EnterInAMultiLineEntryOrAListBoxIsTheirsAndTabInTheEntryToo) {
  HWND dlg = loadDlg(HWND_DESKTOP, client, notesDlgProc, 0, notesDialog.id, nullptr);
  ASSERT_NE(dlg, 0u);
  HWND notes = windowFromId(dlg, ID_NOTES), choices = windowFromId(dlg, ID_CHOICES);
  sendMsg(choices, LM_INSERTITEM, LIT_END, reinterpret_cast<MPARAM>("first"));
  sendMsg(choices, LM_SELECTITEM, 0, TRUE);
  auto typeInNotes = [&] {
    if (!isWindowVisible(dlg) || !gtk_widget_get_realized(gtkTop(dlg))) return false;
    setFocus(notes);
    for (guint key : {guint(GDK_KEY_a), guint(GDK_KEY_Return), guint(GDK_KEY_Tab), guint(GDK_KEY_b)})
      sendKey(gtkTop(dlg), key);
    EXPECT_EQ(queryDlgItemText(dlg, ID_NOTES), "a\n\tb");
    setFocus(choices);
    sendKey(gtkTop(dlg), GDK_KEY_Return);
    return true;
  };
  EXPECT_EQ(whileRunning(typeInNotes, [&] { return processDlg(dlg); }), RESULT_LIST_ENTER);
  destroyWindow(dlg);
}

// Keys no control takes go on to GTK: Tab moves to the next item, Space ticks a check box.
TEST_F(Dialogs, TabMovesBetweenItemsAndSpacePressesTheFocusedOne) {
  HWND dlg = loadDlg(HWND_DESKTOP, client, nameDlgProc, 0, keysDialog.id, nullptr);
  ASSERT_NE(dlg, 0u);
  bool pressed = false;
  auto act = [&] {
    // The focus is asked of the active window, which a loaded display may make it late.
    if (!isWindowVisible(dlg) || !gtk_widget_get_realized(gtkTop(dlg)) || queryActiveWindow() != dlg) return false;
    if (!pressed) {
      setFocus(windowFromId(dlg, ID_FIRST));
      sendKey(gtkTop(dlg), GDK_KEY_Tab);
      EXPECT_EQ(queryFocus(), windowFromId(dlg, ID_SECOND));
      sendKey(gtkTop(dlg), GDK_KEY_Tab);
      EXPECT_EQ(queryFocus(), windowFromId(dlg, ID_TICK));
      sendKey(gtkTop(dlg), GDK_KEY_space);
      pressed = true;
      return false;
    }
    // GTK shows the press for a moment before the box is ticked.
    if (sendMsg(windowFromId(dlg, ID_TICK), BM_QUERYCHECK) != 1) return false;
    sendKey(gtkTop(dlg), GDK_KEY_Escape);
    return true;
  };
  EXPECT_EQ(whileRunning(act, [&] { return processDlg(dlg); }, 5000), DID_CANCEL);
  destroyWindow(dlg);
}

// The arrow keys move round the radio buttons of one group and choose the one they reach.
TEST_F(Dialogs, ArrowKeysMoveRoundARadioGroupAndChoose) {
  HWND dlg = loadDlg(HWND_DESKTOP, client, nameDlgProc, 0, radioDialog.id, nullptr);
  ASSERT_NE(dlg, 0u);
  auto checked = [&] {
    std::vector<uint16_t> ids;
    for (uint16_t id : {ID_R1, ID_R2, ID_R3, ID_R4})
      if (sendMsg(windowFromId(dlg, id), BM_QUERYCHECK)) ids.push_back(id);
    return ids;
  };
  auto act = [&] {
    if (!isWindowVisible(dlg) || !gtk_widget_get_realized(gtkTop(dlg)) || queryActiveWindow() != dlg) return false;
    sendMsg(windowFromId(dlg, ID_R1), BM_SETCHECK, 1);
    sendMsg(windowFromId(dlg, ID_R4), BM_SETCHECK, 1);
    setFocus(windowFromId(dlg, ID_R1));
    const struct {
      guint key;
      uint16_t focus;
    } steps[] = {{GDK_KEY_Down, ID_R2}, {GDK_KEY_Right, ID_R3}, {GDK_KEY_Down, ID_R1},
                 {GDK_KEY_Up, ID_R3}, {GDK_KEY_Left, ID_R2}};
    for (const auto& s : steps) {
      sendKey(gtkTop(dlg), s.key);
      EXPECT_EQ(queryFocus(), windowFromId(dlg, s.focus)) << s.key;
      EXPECT_EQ(checked(), (std::vector<uint16_t>{s.focus, ID_R4})) << s.key;
    }
    sendKey(gtkTop(dlg), GDK_KEY_Escape);
    return true;
  };
  EXPECT_EQ(whileRunning(act, [&] { return processDlg(dlg); }, 5000), DID_CANCEL);
  destroyWindow(dlg);
}

// A dialog inside another window, as a notebook page is.
constexpr uint16_t ID_PAGE_ENTRY = 201;
const DlgTemplate pageDialog{
    710, nullptr, 0, 24, 150, 14, WS_VISIBLE,
    {{WC_ENTRYFIELD, "", ID_PAGE_ENTRY, ES_MARGIN | WS_VISIBLE | WS_TABSTOP, 4, 3, 100, 8}}};

MRESULT pageProc(HWND dlg, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  return defDlgProc(dlg, msg, mp1, mp2);
}

TEST_F(Dialogs, KeysInAPageGoToTheDialogAroundIt) {
  const struct {
    guint key;
    uint32_t result;
  } cases[] = {{GDK_KEY_Escape, DID_CANCEL}, {GDK_KEY_Return, DID_OK}};
  for (const auto& c : cases) {
    HWND dlg = loadDlg(HWND_DESKTOP, client, nameDlgProc, 0, nameDialog.id, nullptr);
    HWND page = createDlg(dlg, dlg, pageProc, &pageDialog, nullptr);
    ASSERT_NE(page, 0u);
    EXPECT_EQ(detail::find(page)->toplevel, nullptr);
    auto act = [&] {
      if (!isWindowVisible(dlg) || !gtk_widget_get_realized(gtkTop(dlg))) return false;
      setFocus(windowFromId(page, ID_PAGE_ENTRY));
      sendKey(gtkTop(dlg), c.key);
      return true;
    };
    EXPECT_EQ(whileRunning(act, [&] { return processDlg(dlg); }), c.result) << c.key;
    EXPECT_TRUE(queryWindowStyle(page) & WS_VISIBLE) << "the page itself stays";
    destroyWindow(dlg);
  }
}

// Items whose template order is not their order on the dialog: the first lies lowest, a
// check box without tab stop between, a group of radio buttons that is one stop.
constexpr uint16_t ID_LOW = 601, ID_TICK_NO_STOP = 602, ID_HIGH = 603, ID_G1 = 604, ID_G2 = 605,
                   ID_G3 = 606, ID_COLOURS = 607;
VSCDATA coloursData{sizeof(VSCDATA), 1, 2};   // a value set, which the layer draws itself
const DlgTemplate tabDialog{
    750, "Tab order", 20, 20, 160, 100, 0,
    {{WC_ENTRYFIELD, "", ID_LOW, ES_MARGIN | WS_VISIBLE | WS_TABSTOP, 6, 6, 60, 8},
     {WC_BUTTON, "~Tick", ID_TICK_NO_STOP, BS_AUTOCHECKBOX | WS_VISIBLE, 6, 50, 60, 10},
     {WC_ENTRYFIELD, "", ID_HIGH, ES_MARGIN | WS_VISIBLE | WS_TABSTOP, 6, 86, 60, 8},
     {WC_BUTTON, "One", ID_G1, BS_AUTORADIOBUTTON | WS_GROUP | WS_VISIBLE | WS_TABSTOP, 80, 70, 60, 10},
     {WC_BUTTON, "Two", ID_G2, BS_AUTORADIOBUTTON | WS_VISIBLE, 80, 58, 60, 10},
     {WC_BUTTON, "Three", ID_G3, BS_AUTORADIOBUTTON | WS_VISIBLE, 80, 46, 60, 10},
     {WC_BUTTON, "~OK", DID_OK, BS_PUSHBUTTON | BS_DEFAULT | WS_GROUP | WS_VISIBLE | WS_TABSTOP, 80, 6, 40, 12},
     {WC_VALUESET, "", ID_COLOURS, WS_VISIBLE | WS_TABSTOP, 126, 6, 30, 12, &coloursData}}};

// Real keys: Tab follows the template, passes by items without WS_TABSTOP, enters the
// radio group at its chosen button, goes into a page after the items before it, and goes
// round; Shift+Tab goes back the same way.
TEST_F(Dialogs, TabFollowsTheTemplatesOrderAndStopsOnlyAtTabStops) {
  HWND dlg = createDlg(HWND_DESKTOP, client, nameDlgProc, &tabDialog, nullptr);
  ASSERT_NE(dlg, 0u);
  HWND page = createDlg(dlg, dlg, pageProc, &pageDialog, nullptr);
  ASSERT_NE(page, 0u);
  setWindowPos(page, HWND_BOTTOM, 0, 0, 0, 0, SWP_ZORDER);   // after the dialog's own items
  setFocus(windowFromId(dlg, ID_LOW));   // the page took it for its own item
  sendMsg(windowFromId(dlg, ID_G2), BM_SETCHECK, 1);
  const struct {
    const char* key;
    HWND focus;
  } steps[] = {
      {"Tab", windowFromId(dlg, ID_HIGH)},
      {"Tab", windowFromId(dlg, ID_G2)},
      {"Tab", windowFromId(dlg, DID_OK)},
      {"Tab", windowFromId(dlg, ID_COLOURS)},
      {"Tab", windowFromId(page, ID_PAGE_ENTRY)},
      {"Tab", windowFromId(dlg, ID_LOW)},
      {"shift+Tab", windowFromId(page, ID_PAGE_ENTRY)},
      {"shift+Tab", windowFromId(dlg, ID_COLOURS)},
      {"shift+Tab", windowFromId(dlg, DID_OK)},
      {"shift+Tab", windowFromId(dlg, ID_G2)},
      {"shift+Tab", windowFromId(dlg, ID_HIGH)},
      {"shift+Tab", windowFromId(dlg, ID_LOW)},
  };
  size_t next = 0;
  bool typed = false;
  auto act = [&] {
    if (!testsupport::onScreen(gtkTop(dlg)) || !isActive(dlg)) return false;
    if (typed && queryFocus() != steps[next].focus) return false;   // the key still on its way
    if (typed) ++next;
    if (next == std::size(steps)) {
      sendKey(gtkTop(dlg), GDK_KEY_Escape);
      return true;
    }
    EXPECT_TRUE(run(std::string("xdotool key ") + steps[next].key));
    typed = true;
    return false;
  };
  EXPECT_EQ(whileRunning(act, [&] { return processDlg(dlg); }, 5000), DID_CANCEL);
  EXPECT_EQ(next, std::size(steps)) << "steps taken";
  EXPECT_EQ(sendMsg(windowFromId(dlg, ID_G2), BM_QUERYCHECK), 1) << "Tab chooses no radio button";
  destroyWindow(dlg);
}

TEST_F(Dialogs, QuitDuringTheRunEndsItAndReachesTheOuterLoop) {
  HWND dlg = loadDlg(HWND_DESKTOP, client, nameDlgProc, 0, nameDialog.id, nullptr);
  EXPECT_EQ(whileRunning([] { return postQueueMsg(WM_QUIT); }, [&] { return processDlg(dlg); }), 0u);
  EXPECT_TRUE(takeQuit());
  EXPECT_TRUE(isWindowEnabled(frame));
  destroyWindow(dlg);
}

TEST_F(Dialogs, DlgBoxLoadsRunsAndDestroys) {
  auto cancel = [] {
    return isWindowVisible(seen.dlg) && sendDlgItemMsg(seen.dlg, DID_CANCEL, BM_CLICK) != 0;
  };
  auto run = [&] { return dlgBox(HWND_DESKTOP, client, nameDlgProc, 0, nameDialog.id, nullptr); };
  EXPECT_EQ(whileRunning(cancel, run), DID_CANCEL);
  EXPECT_FALSE(isWindow(seen.dlg));
  EXPECT_EQ(dlgBox(HWND_DESKTOP, client, nameDlgProc, 0, 9999, nullptr), DID_ERROR);
}

TEST_F(Dialogs, ModelessDialogGetsItsParametersAndFocus) {
  int params = 7;
  for (bool takeFocus : {false, true}) {
    seen = InitSeen{};
    seen.takeFocus = takeFocus;
    HWND dlg = loadDlg(HWND_DESKTOP, client, nameDlgProc, 0, nameDialog.id, &params);
    ASSERT_NE(dlg, 0u);
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.params, reinterpret_cast<MPARAM>(&params));
    EXPECT_EQ(seen.focusOffered, windowFromId(dlg, ID_NAME)) << "the first tab stop";
    HWND focused = detail::focusWindowOf(GTK_WINDOW(gtkTop(dlg)));
    EXPECT_EQ(focused, windowFromId(dlg, takeFocus ? DID_CANCEL : ID_NAME));
    destroyWindow(dlg);
  }
}

TEST_F(Dialogs, TemplateStyleVisibleShowsAtOnce) {
  DlgTemplate shown = nameDialog;
  shown.style |= WS_VISIBLE;
  HWND dlg = createDlg(HWND_DESKTOP, client, nameDlgProc, &shown, nullptr);
  ASSERT_NE(dlg, 0u);
  EXPECT_TRUE(isWindowVisible(dlg));
  EXPECT_EQ(gtk_window_get_title(GTK_WINDOW(gtkTop(dlg))), std::string("Your name"));
  destroyWindow(dlg);
}

TEST_F(Dialogs, ItemsArePlacedInDialogUnitsOfTheDialogFont) {
  HPS ps = createMemoryPS(1, 1);
  setFont(ps, DIALOG_FONT);
  FontMetrics fm{};
  ASSERT_TRUE(queryFontMetrics(ps, &fm));
  destroyMemoryPS(ps);
  POINTL units[2] = {{4, 8}, {160, 60}};
  ASSERT_TRUE(mapDlgPoints(units, 2, true));
  EXPECT_EQ(units[0].x, fm.averageCharWidth);
  EXPECT_EQ(units[0].y, fm.maxBaselineExt);
  EXPECT_EQ(units[1].x, 160 * fm.averageCharWidth / 4);
  EXPECT_EQ(units[1].y, 60 * fm.maxBaselineExt / 8);
  POINTL back = units[0];
  mapDlgPoints(&back, 1, false);
  EXPECT_EQ(back.x, 4);
  EXPECT_EQ(back.y, 8);

  HWND dlg = loadDlg(HWND_DESKTOP, client, nameDlgProc, 0, nameDialog.id, nullptr);
  SWP dswp, eswp;
  ASSERT_TRUE(queryWindowPos(dlg, &dswp));
  EXPECT_EQ(dswp.cx, units[1].x);
  EXPECT_EQ(dswp.cy, units[1].y);
  ASSERT_TRUE(queryWindowPos(windowFromId(dlg, ID_NAME), &eswp));
  EXPECT_EQ(eswp.x, 40 * fm.averageCharWidth / 4);
  EXPECT_EQ(eswp.y, 40 * fm.maxBaselineExt / 8);
  EXPECT_EQ(eswp.cx, 110 * fm.averageCharWidth / 4);
  EXPECT_EQ(queryPresParamFont(windowFromId(dlg, ID_NAME)), DIALOG_FONT);
  destroyWindow(dlg);
}

// Controls as small as the browser's templates make them, smaller than GTK's themes ask
// for: a control given less than it asks for is drawn outside its place or cut (a spin
// button lost its up arrow).
constexpr uint16_t ID_SMALL_SPIN = 801, ID_SMALL_ENTRY = 802, ID_SMALL_DROPDOWN = 803,
                   ID_SMALL_SIMPLE = 804, ID_SMALL_LIST = 805, ID_SMALL_MLE = 806;
const DlgTemplate smallDialog{
    760, "Small controls", 20, 20, 200, 110, 0,
    {{WC_SPINBUTTON, "", ID_SMALL_SPIN, SPBS_NUMERICONLY | SPBS_MASTER | WS_VISIBLE | WS_TABSTOP, 6, 90, 40, 12},
     {WC_ENTRYFIELD, "", ID_SMALL_ENTRY, ES_MARGIN | WS_VISIBLE | WS_TABSTOP, 6, 76, 30, 8},
     {WC_COMBOBOX, "", ID_SMALL_DROPDOWN, CBS_DROPDOWN | WS_VISIBLE | WS_TABSTOP, 6, 30, 40, 40},
     {WC_COMBOBOX, "", ID_SMALL_SIMPLE, CBS_SIMPLE | WS_VISIBLE | WS_TABSTOP, 60, 30, 40, 40},
     {WC_LISTBOX, "", ID_SMALL_LIST, WS_VISIBLE | WS_TABSTOP, 110, 70, 40, 24},
     {WC_MLE, "", ID_SMALL_MLE, MLS_BORDER | MLS_VSCROLL | WS_VISIBLE | WS_TABSTOP, 110, 40, 40, 24}}};

int gtkComplaints = 0;
void countComplaint(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
  ++gtkComplaints;
  ADD_FAILURE() << "GTK: " << message;
}

TEST_F(Dialogs, ControlsAreDrawnWholeInTheSizeTheirTemplateGives) {
  gtkComplaints = 0;
  guint handler = g_log_set_handler("Gtk", GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL),
                                    countComplaint, nullptr);
  HWND dlg = createDlg(HWND_DESKTOP, client, nameDlgProc, &smallDialog, nullptr);
  ASSERT_NE(dlg, 0u);
  SWP asked;
  queryWindowPos(dlg, &asked);
  showWindow(dlg, true);
  setActiveWindow(dlg);
  HWND spin = windowFromId(dlg, ID_SMALL_SPIN);
  GtkWidget* spinWidget = detail::find(spin)->inner;
  ASSERT_TRUE(testsupport::pumpUntil([&] {
    return testsupport::shownWhereAsked(dlg, asked) && gtk_widget_get_mapped(spinWidget);
  }));
  for (const DlgItem& item : smallDialog.items) {
    detail::Window* w = detail::find(windowFromId(dlg, item.id));
    int width = 0, height = 0;
    gtk_widget_get_preferred_width(w->inner, &width, nullptr);
    gtk_widget_get_preferred_height_for_width(w->inner, w->cx, &height, nullptr);
    EXPECT_LE(width, w->cx) << "item " << item.id;
    // An entry draws its frame in any height, its line of text in the middle.
    if (std::strcmp(item.className, WC_ENTRYFIELD) != 0) {
      EXPECT_LE(height, w->cy) << "item " << item.id;
    }
  }
  // The up arrow is at the right end of the spin button's place: a click there steps up.
  // A window manager may still be moving the dialog for a moment (it was seen at the top
  // left of the screen between two places), so the click is given again until it lands.
  GtkAllocation a;
  gtk_widget_get_allocation(spinWidget, &a);
  int x = 0, y = 0;
  ASSERT_TRUE(gtk_widget_translate_coordinates(spinWidget, gtkTop(dlg), a.width - 3, a.height / 2,
                                               &x, &y));
  std::string click = "xdotool mousemove " +
                      testsupport::displayPoint(asked.x + x, asked.y + asked.cy - 1 - y) + " click 1";
  int32_t value = 0;
  auto stepped = [&] {
    sendMsg(spin, SPBM_QUERYVALUE, reinterpret_cast<MPARAM>(&value), mpFrom2Short(0, SPBQ_DONOTUPDATE));
    return value != 0;
  };
  for (int tries = 0; tries < 5 && !stepped(); ++tries) {
    ASSERT_TRUE(testsupport::pumpUntil([&] { return testsupport::shownWhereAsked(dlg, asked); }));
    ASSERT_TRUE(run(click));
    testsupport::pumpUntil(stepped, 1000);
  }
  EXPECT_EQ(value, 1) << "0: no arrow there; 100: the down arrow, which wraps";
  destroyWindow(dlg);
  g_log_remove_handler("Gtk", handler);
  EXPECT_EQ(gtkComplaints, 0);
}

TEST_F(Dialogs, ItemNumbersReadAndWritten) {
  HWND dlg = loadDlg(HWND_DESKTOP, client, nameDlgProc, 0, nameDialog.id, nullptr);
  const struct {
    const char* text;
    bool isSigned;
    bool ok;
    int32_t value;
  } cases[] = {
      {" 42 ", true, true, 42},    {"-5", true, true, -5},          {"-5", false, false, 0},
      {"65535", false, true, 65535}, {"70000", false, false, 0},    {"32768", true, false, 0},
      {"12a", true, false, 0},     {"", true, false, 0},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(setDlgItemText(dlg, ID_NAME, c.text));
    int32_t value = -99;
    EXPECT_EQ(queryDlgItemShort(dlg, ID_NAME, &value, c.isSigned), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(value, c.ok ? c.value : -99) << "untouched unless read: " << c.text;
  }
  setDlgItemShort(dlg, ID_NAME, -1, false);
  EXPECT_EQ(queryDlgItemText(dlg, ID_NAME), "65535");
  setDlgItemShort(dlg, ID_NAME, -1, true);
  EXPECT_EQ(queryDlgItemText(dlg, ID_NAME), "-1");
  destroyWindow(dlg);
}

// Message boxes, answered with Enter on what they preselect or by closing.

uint32_t answerBox(HWND owner, uint32_t style, guint key, std::string* defaultLabel) {
  auto answer = [=] {
    GtkWidget* box = shownToplevel(GTK_TYPE_MESSAGE_DIALOG);
    if (!box || !gtk_widget_get_realized(box)) return false;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(box));
    GtkWidget* def = gtk_window_get_default_widget(GTK_WINDOW(box));
    *defaultLabel = def && def == focus ? gtk_button_get_label(GTK_BUTTON(def)) : "(none)";
    if (key) sendKey(box, key);
    else gtk_window_close(GTK_WINDOW(box));
    return true;
  };
  return whileRunning(answer, [=] {
    return messageBox(HWND_DESKTOP, owner, "Delete\n<file>\nAre you sure?",
                      "Korvid - Delete file", 0, style | MB_MOVEABLE);
  });
}

TEST_F(Dialogs, MessageBoxKindsAnswerWithWhatTheyPreselect) {
  const struct {
    uint32_t style;
    guint key;   // 0: the window is closed
    const char* preselected;
    uint32_t result;
  } cases[] = {
      {MB_OK | MB_INFORMATION, GDK_KEY_Return, "_OK", MBID_OK},
      {MB_YESNO | MB_QUERY | MB_DEFBUTTON1, GDK_KEY_Return, "_Yes", MBID_YES},
      {MB_YESNO | MB_QUERY | MB_DEFBUTTON2, GDK_KEY_Return, "_No", MBID_NO},
      {MB_YESNO | MB_WARNING, 0, "_Yes", MBID_NO},
      {MB_OK | MB_ERROR, 0, "_OK", MBID_OK},
  };
  for (const auto& c : cases) {
    std::string preselected;
    EXPECT_EQ(answerBox(client, c.style, c.key, &preselected), c.result) << std::hex << c.style;
    EXPECT_EQ(preselected, c.preselected) << std::hex << c.style;
  }
  EXPECT_EQ(messageBox(HWND_DESKTOP, client, "x", "y", 0, 0x000F), MBID_ERROR);
}

TEST_F(Dialogs, MessageBoxIsModalOverItsOwnerAndShowsTitleAndText) {
  bool checked = false;
  auto check = [&] {
    GtkWidget* box = shownToplevel(GTK_TYPE_MESSAGE_DIALOG);
    if (!box) return false;
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(box)));
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(box)), GTK_WINDOW(gtkTop(frame)));
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(box)), "Korvid - Information");
    gchar* text = nullptr;
    GtkMessageType type;
    g_object_get(box, "text", &text, "message-type", &type, nullptr);
    EXPECT_STREQ(text, "Saved.\n<page.htm>");
    EXPECT_EQ(type, GTK_MESSAGE_INFO);
    g_free(text);
    checked = true;
    gtk_dialog_response(GTK_DIALOG(box), MBID_OK);
    return true;
  };
  auto show = [&] {
    return messageBox(HWND_DESKTOP, client, "Saved.\n<page.htm>", "Korvid - Information", 0,
                      MB_OK | MB_INFORMATION);
  };
  EXPECT_EQ(whileRunning(check, show), MBID_OK);
  EXPECT_TRUE(checked);
}

// File dialogs in a folder of their own.

class FileDialogs : public Dialogs {
 protected:
  // The chooser keeps its state in the desktop settings and lists chosen files as recent;
  // a test run leaves neither behind.
  static void SetUpTestSuite() {
    Dialogs::SetUpTestSuite();
    g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
    g_object_set(gtk_settings_get_default(), "gtk-recent-files-enabled", FALSE, nullptr);
  }
  void SetUp() override {
    Dialogs::SetUp();
    char tmpl[] = "/tmp/korvid-filedlg-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    for (const char* name : {"page.htm", "OTHER.HTM", "notes.txt"})
      g_file_set_contents((dir + "/" + name).c_str(), "x", 1, nullptr);
  }
  void TearDown() override {
    for (const char* name : {"page.htm", "OTHER.HTM", "notes.txt"})
      g_remove((dir + "/" + name).c_str());
    g_rmdir(dir.c_str());
    Dialogs::TearDown();
  }
  FILEDLG request(uint32_t fl, const std::string& initial) {
    FILEDLG fd{};
    fd.cbSize = sizeof fd;
    fd.fl = fl;
    fd.pszTitle = "Korvid - Select file to open";
    std::strcpy(fd.szFullFile, initial.c_str());
    return fd;
  }
  std::string dir;
};

bool filterMatches(GtkFileFilter* filter, const char* name) {
  GtkFileFilterInfo info{};
  info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
  info.display_name = name;
  return gtk_file_filter_filter(filter, &info);
}

TEST_F(FileDialogs, OpenStartsInTheFolderWithThePatternAndReturnsTheChoice) {
  FILEDLG fd = request(FDS_OPEN_DIALOG | FDS_CENTER, dir + "/*.htm");
  std::string folder, filterName;
  bool anyCase = false, othersOut = false;
  std::string choice = dir + "/page.htm";
  auto choose = [&] {
    GtkWidget* dialog = shownToplevel(GTK_TYPE_FILE_CHOOSER_DIALOG);
    if (!dialog) return false;
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    if (folder.empty()) {
      gchar* f = gtk_file_chooser_get_current_folder(chooser);
      folder = f ? f : "";
      g_free(f);
      GtkFileFilter* filter = gtk_file_chooser_get_filter(chooser);
      filterName = filter ? gtk_file_filter_get_name(filter) : "";
      anyCase = filter && filterMatches(filter, "OTHER.HTM") && filterMatches(filter, "page.htm");
      othersOut = filter && !filterMatches(filter, "notes.txt");
      EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_OPEN);
    }
    // GTK drops a selection and ignores an answer while it still reads the folder, so
    // both are repeated until it takes them.
    gchar* selected = gtk_file_chooser_get_filename(chooser);
    if (selected && choice == selected) gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    else gtk_file_chooser_select_filename(chooser, choice.c_str());
    g_free(selected);
    return false;
  };
  // GTK reads the folder in its own time, which on a loaded machine takes seconds.
  EXPECT_NE(whileRunning(choose, [&] { return fileDlg(HWND_DESKTOP, client, &fd); }, 10000), 0u);
  EXPECT_EQ(folder, dir);
  EXPECT_EQ(filterName, "*.htm");
  EXPECT_TRUE(anyCase) << "patterns match either case";
  EXPECT_TRUE(othersOut);
  EXPECT_EQ(fd.lReturn, static_cast<int32_t>(DID_OK));
  EXPECT_EQ(std::string(fd.szFullFile), choice);
}

TEST_F(FileDialogs, SaveAsProposesTheNameAndCancelKeepsTheRecord) {
  FILEDLG fd = request(FDS_SAVEAS_DIALOG, dir + "/WEBMAP.HTM");
  std::string proposed;
  auto save = [&] {
    GtkWidget* dialog = shownToplevel(GTK_TYPE_FILE_CHOOSER_DIALOG);
    if (!dialog) return false;
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gchar* name = gtk_file_chooser_get_current_name(chooser);
    proposed = name ? name : "";
    g_free(name);
    EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_SAVE);
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    return false;   // as with opening, the answer is repeated until GTK takes it
  };
  EXPECT_NE(whileRunning(save, [&] { return fileDlg(HWND_DESKTOP, client, &fd); }, 10000), 0u);
  EXPECT_EQ(proposed, "WEBMAP.HTM");
  EXPECT_EQ(fd.lReturn, static_cast<int32_t>(DID_OK));
  EXPECT_EQ(std::string(fd.szFullFile), dir + "/WEBMAP.HTM");

  FILEDLG cancelled = request(FDS_SAVEAS_DIALOG, dir + "/x.htm");
  auto cancel = [] {
    GtkWidget* dialog = shownToplevel(GTK_TYPE_FILE_CHOOSER_DIALOG);
    if (dialog) gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    return dialog != nullptr;
  };
  EXPECT_NE(whileRunning(cancel, [&] { return fileDlg(HWND_DESKTOP, client, &cancelled); }, 10000), 0u);
  EXPECT_EQ(cancelled.lReturn, static_cast<int32_t>(DID_CANCEL));
  EXPECT_EQ(std::string(cancelled.szFullFile), dir + "/x.htm");

  FILEDLG bad = request(FDS_OPEN_DIALOG, "*.htm");
  bad.cbSize = 4;
  EXPECT_EQ(fileDlg(HWND_DESKTOP, client, &bad), 0u);
}

}  // namespace
