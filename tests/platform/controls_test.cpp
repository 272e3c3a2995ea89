// The standard controls, driven only by messages and synthesized input; what each one
// reports to its owner is recorded by the owner's procedure and compared with a table.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "platform/ctl_button.h"
#include "platform/ctl_combo.h"
#include "platform/ctl_entry.h"
#include "platform/ctl_listbox.h"
#include "platform/ctl_mle.h"
#include "platform/ctl_spin.h"
#include "platform/ctl_static.h"
#include "platform/internal.h"
#include "platform/queue.h"

namespace {

using namespace pm;

// A report as the owner saw it: WM_CONTROL (id, code), or WM_COMMAND / WM_HELP with the
// pointer flag in place of the code.
struct Note {
  uint32_t msg;
  uint16_t id;
  uint16_t code;
  bool operator==(const Note& o) const { return msg == o.msg && id == o.id && code == o.code; }
};
// GoogleTest finds this by argument-dependent lookup, so a failed comparison prints readable
// reports instead of raw bytes. The stream goes back to decimal for the id and again at the end,
// because std::hex would otherwise stick to whatever is printed next.
void PrintTo(const Note& n, std::ostream* os) {
  *os << "{0x" << std::hex << n.msg << std::dec << ", " << n.id << ", 0x" << std::hex << n.code
      << std::dec << "}";
}
Note control(uint16_t id, uint16_t code) { return {WM_CONTROL, id, code}; }
// The flag becomes 1 or 0, the form in which ownerProc stores the second short of mp2.
Note command(uint16_t id, bool pointer) { return {WM_COMMAND, id, static_cast<uint16_t>(pointer)}; }

// Reports in order of arrival, so comparisons check order as well as content. SetUp, make and take
// all empty this list.
std::vector<Note> notes;
// Unlike notes, this is not emptied by make or take. A test that looks at the states has to clear
// it at the point where its own count begins, and may still read it after calling take.
std::vector<uint32_t> paintStates;   // fsState of every BN_PAINT

// Records the three report messages and answers 0 for them; the rest go on to the default
// procedure, so the owner otherwise behaves as an ordinary window.
MRESULT ownerProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CONTROL:
      notes.push_back(control(short1FromMp(mp1), short2FromMp(mp1)));
      // For BN_PAINT mp2 is an address, not a number. The state is copied out while the message is
      // being handled, so that no test has to keep the pointer.
      if (short2FromMp(mp1) == BN_PAINT)
        paintStates.push_back(reinterpret_cast<USERBUTTON*>(mp2)->fsState);
      return 0;
    case WM_COMMAND:
    case WM_HELP:
      // Here the id is in mp1 and the pointer flag in mp2, whereas WM_CONTROL packs both id and
      // code into mp1.
      notes.push_back({msg, short1FromMp(mp1), short2FromMp(mp2)});
      return 0;
    default: return defWindowProc(hwnd, msg, mp1, mp2);
  }
}

// Handles what is pending and returns without blocking. It does not wait for timers that are not
// yet due or for the display to catch up, so a test that needs those has to let time pass as well.
void settle() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// A key press and release as the keyboard would deliver them to the widget.
void sendKey(GtkWidget* widget, guint keyval) {
  GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
  // gdk_event_free drops a reference on the event's window, so the event needs one of its own.
  ev->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
  ev->key.keyval = keyval;
  ev->key.send_event = TRUE;
  ev->key.time = GDK_CURRENT_TIME;
  GdkKeymapKey* keys = nullptr;
  gint n = 0;
  // A keyval may sit on several keys, and the first is taken. A character the keymap does not have
  // leaves the hardware code at 0, and the keyval alone then says what was typed.
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()),
                                        keyval, &keys, &n)) {
    ev->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    g_free(keys);
  }
  gdk_event_set_device(ev, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  // Handing the event straight to the widget bypasses the top-level window, so the result does not
  // depend on which widget has the focus.
  gtk_widget_event(widget, ev);
  ev->type = GDK_KEY_RELEASE;
  gtk_widget_event(widget, ev);
  gdk_event_free(ev);
}

// A click of mouse button 1 in the middle of a button.
void click(GtkWidget* button) {
  // A GTK button receives its input through a separate event window. The event must name that one,
  // and the coordinates below are relative to it.
  GdkWindow* win = gtk_button_get_event_window(GTK_BUTTON(button));
  GdkEvent* ev = gdk_event_new(GDK_BUTTON_PRESS);
  ev->button.window = GDK_WINDOW(g_object_ref(win));
  ev->button.button = 1;
  ev->button.send_event = TRUE;
  ev->button.x = gdk_window_get_width(win) / 2.0;
  ev->button.y = gdk_window_get_height(win) / 2.0;
  gdk_event_set_device(ev, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
  // Unlike sendKey this goes through GTK's main dispatcher, which finds the widget from the
  // event's window and respects grabs, as with a real click.
  gtk_main_do_event(ev);
  ev->type = GDK_BUTTON_RELEASE;
  gtk_main_do_event(ev);
  gdk_event_free(ev);
}

// Steps by character, not by byte: the two bytes C3 A9 make one key press. Tests can therefore
// expect one change report per character.
void type(GtkWidget* widget, const char* text) {
  for (const char* p = text; *p; p = g_utf8_next_char(p))
    sendKey(widget, gdk_unicode_to_keyval(g_utf8_get_char(p)));
}

// Gives each test a fresh owner window of 400 by 300. Controls are made as its children with make,
// driven by messages or events, and their reports collected with take.
class ControlsTest : public testing::Test {
 protected:
  // Runs once, before the first SetUp. The classes must be known before a window of them can be
  // created, the owner's included.
  static void SetUpTestSuite() {
    detail::registerStaticClasses();
    detail::registerButtonClasses();
    detail::registerEntryClasses();
    detail::registerListBoxClasses();
    detail::registerComboClasses();
    detail::registerSpinClasses();
    detail::registerMleClasses();
    registerClass("ControlsTestOwner", ownerProc, 0, 0);
  }
  void SetUp() override {
    owner_ = createWindow(HWND_DESKTOP, "ControlsTestOwner", "", WS_VISIBLE, 0, 0, 400, 300, 0,
                          HWND_TOP, 1);
    ASSERT_TRUE(owner_);
    // Creating and showing the owner may itself cause messages. They are handled first and then
    // forgotten, so that a test begins with empty records.
    settle();
    notes.clear();
    paintStates.clear();
  }
  void TearDown() override { destroyWindow(owner_); }

  // The test window is both parent and owner of the control, which is why the reports reach
  // ownerProc. WS_VISIBLE is added to the given style, and x 10 and width 200 are fixed; the
  // static tests count on that width. HWND_BOTTOM puts later controls below earlier ones.
  HWND make(const char* cls, uint32_t style, const char* text = "", uint16_t id = 10,
            int32_t y = 10, int32_t cy = 24) {
    HWND h = createWindow(owner_, cls, text, style | WS_VISIBLE, 10, y, 200, cy, owner_,
                          HWND_BOTTOM, id);
    // Whatever the control reports while it is set up, for instance about its initial text, is
    // dropped here, so tests see the effects of their own steps.
    settle();
    notes.clear();
    return h;
  }
  // The GTK widget inside the control, or null for one drawn without GTK, as the user button is.
  // The handle must be that of a living window, because the result of find is used unchecked.
  static GtkWidget* inner(HWND h) { return detail::find(h)->inner; }
  // Lets outstanding events run before it reads, then empties the list. Each call thus answers for
  // the time since the last one, and an empty result means that nothing was reported in between.
  static std::vector<Note> take() {
    settle();
    std::vector<Note> n = notes;
    notes.clear();
    return n;
  }
  static std::string text(HWND h) { return queryWindowText(h); }

  HWND owner_ = 0;
};

// ---- Buttons ----

TEST_F(ControlsTest, PushButtonReportsItsCommand) {
  // BS_HELP changes the message but not the id. Each style is pressed twice: by BM_CLICK, which
  // must arrive with pointer flag 0, and by the mouse, which must arrive with 1.
  struct Case {
    uint32_t style;
    uint32_t msg;
  } cases[] = {{BS_PUSHBUTTON, WM_COMMAND}, {BS_PUSHBUTTON | BS_HELP, WM_HELP}};
  for (const Case& c : cases) {
    HWND b = make(WC_BUTTON, c.style, "~OK", 1);
    EXPECT_EQ(sendMsg(b, BM_CLICK), TRUE);
    EXPECT_EQ(take(), (std::vector<Note>{{c.msg, 1, 0}}));
    click(inner(b));
    EXPECT_EQ(take(), (std::vector<Note>{{c.msg, 1, 1}}));
    destroyWindow(b);
  }
}

TEST_F(ControlsTest, CheckBoxesKeepOrTurnTheirCheck) {
  // Both kinds report the click, but only the automatic one changes its check. GTK's toggle would
  // flip by itself in either case, so the widget's state is compared along with the control's
  // answer.
  struct Case {
    uint32_t style;
    int afterClick;
  } cases[] = {{BS_AUTOCHECKBOX, 1}, {BS_CHECKBOX, 0}};
  for (const Case& c : cases) {
    HWND b = make(WC_BUTTON, c.style, "Wrap at end", 7006);
    EXPECT_EQ(sendMsg(b, BM_CLICK), TRUE);
    EXPECT_EQ(take(), (std::vector<Note>{control(7006, BN_CLICKED)}));
    EXPECT_EQ(sendMsg(b, BM_QUERYCHECK), c.afterClick);
    EXPECT_EQ(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(inner(b))), c.afterClick != 0);
    // The program's own check is no click.
    EXPECT_EQ(sendMsg(b, BM_SETCHECK, 1), c.afterClick);
    // BM_SETCHECK above answered with the check as it was before, 1 or 0 by style; the new one is
    // read back here.
    EXPECT_EQ(sendMsg(b, BM_QUERYCHECK), 1);
    EXPECT_TRUE(take().empty());
    destroyWindow(b);
  }
}

TEST_F(ControlsTest, AutomaticRadioButtonsCheckOneOfTheirGroup) {
  // Two groups, the second starting with WS_GROUP.
  HWND r[5];
  for (int i = 0; i < 5; ++i)
    r[i] = make(WC_BUTTON, BS_AUTORADIOBUTTON | (i == 3 ? 0x00010000u : 0), "r",
                static_cast<uint16_t>(100 + i), 10 + 25 * i);
  // One button is checked in each group, r[0] of the first three and r[3] of the last two. Both
  // messages must pass without a report.
  sendMsg(r[0], BM_SETCHECK, 1);
  sendMsg(r[3], BM_SETCHECK, 1);
  EXPECT_TRUE(take().empty());
  sendMsg(r[1], BM_CLICK);
  EXPECT_EQ(take(), (std::vector<Note>{control(101, BN_CLICKED)}));
  // The click on r[1] clears r[0] in its own group and leaves r[3] alone, giving 0, 1, 0, 1, 0.
  // Only the clicked button reported; r[0] lost its check silently.
  int expected[] = {0, 1, 0, 1, 0};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(sendMsg(r[i], BM_QUERYCHECK), expected[i]) << i;
    EXPECT_EQ(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(inner(r[i]))), expected[i] == 1) << i;
  }
  // A plain radio button leaves the choice to its owner.
  HWND plain = make(WC_BUTTON, BS_RADIOBUTTON, "p", 200, 150);
  sendMsg(plain, BM_CLICK);
  EXPECT_EQ(take(), (std::vector<Note>{control(200, BN_CLICKED)}));
  EXPECT_EQ(sendMsg(plain, BM_QUERYCHECK), 0);
  EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(inner(plain))));
}

TEST_F(ControlsTest, OwnerDrawnButtonAsksItsOwnerToPaintAndReportsClicksInside) {
  // Press at (5, 5), move to the release point, release there; paint after each step.
  struct Case {
    // The button is 200 wide and 28 high with y counted upwards, so (5, 5) is inside, (-3, 5) is
    // off the left edge and (5, 40) is above the top. Released inside, the command comes before
    // the last paint. Moved outside, the highlight goes at the move and the release brings neither
    // a command nor another paint.
    int32_t x, y;
    std::vector<Note> reports;
    std::vector<uint32_t> states;
  } cases[] = {
      {5, 5,
       {control(120, BN_PAINT), control(120, BN_PAINT), command(120, true), control(120, BN_PAINT)},
       {0, BDS_HILITED, 0}},
      {-3, 5, {control(120, BN_PAINT), control(120, BN_PAINT), control(120, BN_PAINT)},
       {0, BDS_HILITED, 0}},
      {5, 40, {control(120, BN_PAINT), control(120, BN_PAINT), control(120, BN_PAINT)},
       {0, BDS_HILITED, 0}},
  };
  // This field holds the focus so that BS_NOPOINTERFOCUS can be tested: after the presses on the
  // button the focus must still be here.
  HWND before = make(WC_ENTRYFIELD, ES_MARGIN, "", 9, 200);
  setFocus(before);
  settle();
  HWND b = make(WC_BUTTON, BS_USERBUTTON | BS_NOPOINTERFOCUS, "", 120, 10, 28);
  ASSERT_EQ(inner(b), nullptr);
  for (const Case& c : cases) {
    paintStates.clear();
    // Nothing has changed yet, so the first paint of a round, the one with state 0, has to be
    // asked for.
    invalidateRect(b, nullptr, false);
    updateWindow(b);
    for (auto [msg, x, y] : {std::tuple{WM_BUTTON1DOWN, 5, 5}, std::tuple{WM_MOUSEMOVE, c.x, c.y},
                             std::tuple{WM_BUTTON1UP, c.x, c.y}}) {
      sendMsg(b, msg, mpFrom2Short(x, y));
      // Painting at once after each message keeps the steps apart; left until later, the
      // highlighted and the plain state would merge into one paint.
      updateWindow(b);
    }
    EXPECT_EQ(take(), c.reports) << c.x << "," << c.y;
    EXPECT_EQ(paintStates, c.states) << c.x << "," << c.y;
    EXPECT_TRUE(gtk_widget_is_focus(inner(before)));
    // A press followed by a release must leave no window holding the mouse, even when the release
    // was outside.
    EXPECT_EQ(queryCapture(), 0u);
  }
  // The arguments are a mask and the new bits under it. No rectangle is invalidated here: the
  // changes of style and enabling must cause the repaint themselves, and the single paint that
  // follows shows both.
  setWindowStyle(b, BS_DEFAULT, BS_DEFAULT);
  enableWindow(b, false);
  paintStates.clear();
  updateWindow(b);
  EXPECT_EQ(paintStates, (std::vector<uint32_t>{BDS_DISABLED | BDS_DEFAULT}));
}

// ---- Entry fields ----

TEST_F(ControlsTest, EntryFieldReportsTypingButNotTheProgramsText) {
  HWND e = make(WC_ENTRYFIELD, ES_MARGIN, "", 7014);
  type(inner(e), "ab");
  EXPECT_EQ(take(), (std::vector<Note>{control(7014, EN_CHANGE), control(7014, EN_CHANGE)}));
  EXPECT_EQ(text(e), "ab");
  // Asking also resets the flag, so the same question gives FALSE the second time.
  EXPECT_EQ(sendMsg(e, EM_QUERYCHANGED), TRUE);
  EXPECT_EQ(sendMsg(e, EM_QUERYCHANGED), FALSE);
  setWindowText(e, "hello");
  EXPECT_TRUE(take().empty());
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(inner(e))), "hello");
}

TEST_F(ControlsTest, EntryFieldLimitsWhatTheUserTypesInBytes) {
  struct Case {
    // The limit counts bytes but cuts between characters. With limit 3 the first two-byte
    // character fits, and the second would make 4 bytes, so it is refused whole. A limit of 0
    // means no typing at all, not an unlimited field.
    int limit;
    const char* typed;
    const char* kept;
  } cases[] = {
      {3, "abcd", "abc"},
      {3, "\xC3\xA9\xC3\xA9", "\xC3\xA9"},   // a second two-byte character does not fit
      {0, "x", ""},
  };
  for (const Case& c : cases) {
    HWND e = make(WC_ENTRYFIELD, ES_MARGIN, "", 1701);
    EXPECT_EQ(sendMsg(e, EM_SETTEXTLIMIT, c.limit), TRUE);
    type(inner(e), c.typed);
    EXPECT_EQ(text(e), c.kept) << c.typed;
    destroyWindow(e);
  }
  // The default limit is 32 bytes; the program's text is never cut.
  HWND e = make(WC_ENTRYFIELD, ES_MARGIN, "", 1701);
  type(inner(e), std::string(40, 'x').c_str());
  EXPECT_EQ(text(e).size(), 32u);
  std::string longText(300, 'y');
  setWindowText(e, longText.c_str());
  EXPECT_EQ(text(e), longText);
}

TEST_F(ControlsTest, EntryFieldSelectionCountsBytes) {
  struct Case {
    // Positions in messages are byte offsets, while GTK counts characters. In the second case
    // bytes 0 to 3 cover h and a two-byte letter, which is 0 to 2 in GTK's terms. An end beyond
    // the text is brought back to its length, so 1024 is read back as 3.
    const char* text;
    int first, end;
    int queriedFirst, queriedEnd;
    const char* selected;
  } cases[] = {
      {"hello", 1, 4, 1, 4, "ell"},
      {"h\xC3\xA9llo", 0, 3, 0, 3, "h\xC3\xA9"},
      {"abc", 0, 1024, 0, 3, "abc"},   // the whole text, however long
  };
  for (const Case& c : cases) {
    HWND e = make(WC_ENTRYFIELD, ES_MARGIN, c.text, 2606);
    EXPECT_EQ(sendMsg(e, EM_SETSEL, mpFrom2Short(c.first, c.end)), TRUE);
    MRESULT sel = sendMsg(e, EM_QUERYSEL);
    EXPECT_EQ(short1FromMp(sel), c.queriedFirst) << c.text;
    EXPECT_EQ(short2FromMp(sel), c.queriedEnd) << c.text;
    gint a = 0, b = 0;
    gtk_editable_get_selection_bounds(GTK_EDITABLE(inner(e)), &a, &b);
    gchar* s = gtk_editable_get_chars(GTK_EDITABLE(inner(e)), a, b);
    EXPECT_STREQ(s, c.selected);
    g_free(s);
    destroyWindow(e);
  }
}

TEST_F(ControlsTest, ReadOnlyEntryFieldTakesNoTyping) {
  HWND e = make(WC_ENTRYFIELD, ES_MARGIN, "support", 2605);
  EXPECT_EQ(sendMsg(e, EM_QUERYREADONLY), FALSE);
  // The FALSE is the state before the call, as queried just above, and does not mean that the call
  // failed.
  EXPECT_EQ(sendMsg(e, EM_SETREADONLY, TRUE), FALSE);
  EXPECT_EQ(sendMsg(e, EM_QUERYREADONLY), TRUE);
  // The style bit must follow the message, so that both ways of asking agree.
  EXPECT_TRUE(queryWindowStyle(e) & ES_READONLY);
  type(inner(e), "x");
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(text(e), "support");
  HWND ro = make(WC_ENTRYFIELD, ES_READONLY, "", 2402, 40);
  EXPECT_EQ(sendMsg(ro, EM_QUERYREADONLY), TRUE);
}

// ---- Combination boxes ----

TEST_F(ControlsTest, DropDownComboReportsEnterAndTyping) {
  HWND c = make(WC_COMBOBOX, CBS_DROPDOWN, "", 1106, 10, 97);
  // The control's widget is a container; its first child is the GTK combo box, and the entry is
  // that one's child. Keys have to go to the entry itself.
  GtkWidget* entry = gtk_bin_get_child(GTK_BIN(gtk_container_get_children(GTK_CONTAINER(inner(c)))->data));
  sendMsg(c, EM_SETTEXTLIMIT, 511);
  type(entry, "w.org");
  // One report for each of the five characters typed.
  EXPECT_EQ(take(), std::vector<Note>(5, control(1106, CBN_EFCHANGE)));
  EXPECT_EQ(text(c), "w.org");
  sendKey(entry, GDK_KEY_Return);
  EXPECT_EQ(take(), (std::vector<Note>{control(1106, CBN_ENTER)}));
  setWindowText(c, "http://a.example/");
  EXPECT_TRUE(take().empty());
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "http://a.example/");
  // The control keeps to the top of its taller window.
  GtkAllocation a;
  gtk_widget_get_allocation(entry, &a);
  EXPECT_LT(a.height, 60);
}

TEST_F(ControlsTest, ComboListTakesNewestAtTheTopAndIsEmptiedAtOnce) {
  // Both kinds must treat the list alike, with or without a field to type in.
  for (uint32_t kind : {CBS_DROPDOWN, CBS_DROPDOWNLIST}) {
    HWND c = make(WC_COMBOBOX, kind, "", 1106, 10, 97);
    for (const char* url : {"http://one/", "http://two/", "http://three/"})
      EXPECT_EQ(sendMsg(c, LM_INSERTITEM, 0, reinterpret_cast<MPARAM>(url)), 0);
    // Each insertion was at index 0 and pushed the earlier ones down, so the list reads three,
    // two, one and index 1 is two.
    EXPECT_EQ(sendMsg(c, LM_QUERYITEMCOUNT), 3);
    char buf[64];
    sendMsg(c, LM_QUERYITEMTEXT, mpFrom2Short(0, sizeof buf), reinterpret_cast<MPARAM>(buf));
    EXPECT_STREQ(buf, "http://three/");
    EXPECT_EQ(sendMsg(c, LM_QUERYSELECTION, LIT_FIRST), LIT_NONE);
    EXPECT_EQ(sendMsg(c, LM_SELECTITEM, 1, TRUE), TRUE);
    // Selecting by message is reported, unlike setting the text by program, and the chosen item
    // becomes the control's text.
    EXPECT_EQ(take(), (std::vector<Note>{control(1106, CBN_LBSELECT)}));
    EXPECT_EQ(sendMsg(c, LM_QUERYSELECTION, LIT_FIRST), 1);
    EXPECT_EQ(text(c), "http://two/");
    EXPECT_EQ(sendMsg(c, LM_DELETEALL), TRUE);
    EXPECT_EQ(sendMsg(c, LM_QUERYITEMCOUNT), 0);
    EXPECT_EQ(sendMsg(c, LM_QUERYSELECTION, LIT_FIRST), LIT_NONE);
    EXPECT_TRUE(take().empty());
    destroyWindow(c);
  }
}

// ---- List boxes ----

TEST_F(ControlsTest, ListBoxInsertsWhereAsked) {
  // The list grows as m, then m x, then a m x. The sorted n goes before x at index 2. Index 7 is
  // past the four items, so it is refused and changes nothing, and z lands at the end at index 4.
  // The result is a m n x z.
  struct Case {
    int where;
    const char* text;
    int index;
  } cases[] = {
      {LIT_END, "m", 0},          {LIT_END, "x", 1},          {0, "a", 0},
      {LIT_SORTASCENDING, "n", 2}, {7, "bad", LIT_ERROR},      {LIT_SORTASCENDING, "z", 4},
  };
  HWND l = make(WC_LISTBOX, 0, "", 901, 10, 120);
  for (const Case& c : cases)
    EXPECT_EQ(sendMsg(l, LM_INSERTITEM, c.where, reinterpret_cast<MPARAM>(c.text)), c.index) << c.text;
  std::string all;
  char buf[8];
  for (int i = 0; i < sendMsg(l, LM_QUERYITEMCOUNT); ++i) {
    // The first parameter packs the item's index with the size of the buffer.
    sendMsg(l, LM_QUERYITEMTEXT, mpFrom2Short(i, sizeof buf), reinterpret_cast<MPARAM>(buf));
    all += buf;
  }
  EXPECT_EQ(all, "amnxz");
  EXPECT_TRUE(take().empty());
}

TEST_F(ControlsTest, ListBoxItemsAnswerTextHandleAndSearch) {
  HWND l = make(WC_LISTBOX, 0, "", 1902, 10, 120);
  for (const char* t : {"Download (FTP)", "email - Send email", "News - Read newsgroups"})
    sendMsg(l, LM_INSERTITEM, LIT_END, reinterpret_cast<MPARAM>(t));
  EXPECT_EQ(sendMsg(l, LM_QUERYITEMTEXTLENGTH, 1), 18);
  char small[6];
  // Six bytes hold five characters and the terminator. The text is cut to fit, and the answer is
  // the length copied, not the full 18.
  EXPECT_EQ(sendMsg(l, LM_QUERYITEMTEXT, mpFrom2Short(1, sizeof small), reinterpret_cast<MPARAM>(small)), 5);
  EXPECT_STREQ(small, "email");
  EXPECT_EQ(sendMsg(l, LM_SETITEMHANDLE, 2, 0x1234), TRUE);
  EXPECT_EQ(sendMsg(l, LM_QUERYITEMHANDLE, 2), 0x1234);
  EXPECT_EQ(sendMsg(l, LM_SETITEMTEXT, 0, reinterpret_cast<MPARAM>("Mirror")), TRUE);
  // By now the items are Mirror, the email line and the News line. Case is ignored unless asked
  // for. A start index means the search begins after that item and comes round: from 1 the letter
  // e is found in item 2, and from 2 the search continues at item 0.
  struct Search {
    uint16_t flags;
    int start;
    const char* text;
    int found;
  } searches[] = {
      {0, LIT_FIRST, "mirror", 0},
      {LSS_CASESENSITIVE, LIT_FIRST, "mirror", LIT_NONE},
      {LSS_PREFIX, LIT_FIRST, "NEWS", 2},
      {LSS_SUBSTRING, LIT_FIRST, "send", 1},
      {LSS_SUBSTRING, 1, "e", 2},    // after the start, round to it
      {LSS_SUBSTRING, 2, "Mirror", 0},
  };
  for (const Search& s : searches)
    EXPECT_EQ(sendMsg(l, LM_SEARCHSTRING, mpFrom2Short(s.flags, s.start), reinterpret_cast<MPARAM>(s.text)),
              s.found) << s.text;
  // The answer is the number of items left.
  EXPECT_EQ(sendMsg(l, LM_DELETEITEM, 0), 2);
}

TEST_F(ControlsTest, ListBoxReportsSelectionAndEnter) {
  HWND l = make(WC_LISTBOX, 0, "", 901, 10, 120);
  for (const char* t : {"text/html", "image/gif", "audio/wav"})
    sendMsg(l, LM_INSERTITEM, LIT_END, reinterpret_cast<MPARAM>(t));
  EXPECT_EQ(sendMsg(l, LM_QUERYSELECTION, LIT_FIRST), LIT_NONE);
  EXPECT_EQ(sendMsg(l, LM_SELECTITEM, 1, TRUE), TRUE);
  EXPECT_EQ(take(), (std::vector<Note>{control(901, LN_SELECT)}));
  EXPECT_EQ(sendMsg(l, LM_SELECTITEM, 1, TRUE), TRUE);   // no change, no report
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(sendMsg(l, LM_QUERYSELECTION, LIT_FIRST), 1);
  // An index instead of LIT_FIRST asks for the next selected item after it. With a single
  // selection there is none, which is how a loop over the selection ends.
  EXPECT_EQ(sendMsg(l, LM_QUERYSELECTION, 1), LIT_NONE);
  // The user's choice.
  GtkTreeView* view = GTK_TREE_VIEW(gtk_bin_get_child(GTK_BIN(inner(l))));
  GtkTreePath* path = gtk_tree_path_new_from_indices(2, -1);
  // Selecting through GTK takes the path of a user's choice, past the control's messages;
  // activating the row then stands for a double click or Enter. They must arrive as two reports in
  // this order.
  gtk_tree_selection_select_path(gtk_tree_view_get_selection(view), path);
  gtk_tree_view_row_activated(view, path, gtk_tree_view_get_column(view, 0));
  gtk_tree_path_free(path);
  EXPECT_EQ(take(), (std::vector<Note>{control(901, LN_SELECT), control(901, LN_ENTER)}));
  EXPECT_EQ(sendMsg(l, LM_QUERYSELECTION, LIT_FIRST), 2);
  // Deleting the selected item changes the selection without a report.
  EXPECT_EQ(sendMsg(l, LM_DELETEITEM, 2), 2);
  EXPECT_EQ(sendMsg(l, LM_QUERYSELECTION, LIT_FIRST), LIT_NONE);
  EXPECT_TRUE(take().empty());
  // Two items are left, so index 5 does not exist and is refused.
  EXPECT_EQ(sendMsg(l, LM_SELECTITEM, 5, TRUE), FALSE);
}

// ---- Spin buttons ----

TEST_F(ControlsTest, NumericSpinButtonKeepsToItsRangeAndWraps) {
  HWND s = make(WC_SPINBUTTON, SPBS_MASTER | SPBS_NUMERICONLY, "", 301);
  // The upper limit comes first. Both ends belong to the range, and 100 and 0 are refused below
  // without disturbing the value 1.
  EXPECT_EQ(sendMsg(s, SPBM_SETLIMITS, 99, 1), TRUE);
  EXPECT_EQ(sendMsg(s, SPBM_SETCURRENTVALUE, 1), TRUE);
  EXPECT_EQ(sendMsg(s, SPBM_SETCURRENTVALUE, 100), FALSE);
  EXPECT_EQ(sendMsg(s, SPBM_SETCURRENTVALUE, 0), FALSE);
  EXPECT_TRUE(take().empty());
  int32_t value = 0;
  // A buffer size of 0 asks for the number, stored through the pointer. A size above 0 asks for
  // the text instead, as the test of the texts does.
  EXPECT_EQ(sendMsg(s, SPBM_QUERYVALUE, reinterpret_cast<MPARAM>(&value), mpFrom2Short(0, SPBQ_DONOTUPDATE)), TRUE);
  EXPECT_EQ(value, 1);
  // Starting at 1 the value goes up to 2, down to 1, down past the lower limit to 99, and up past
  // the upper limit to 1 again.
  struct Step {
    guint key;
    int32_t value;
    uint16_t arrow;
  } steps[] = {{GDK_KEY_Up, 2, SPBN_UPARROW}, {GDK_KEY_Down, 1, SPBN_DOWNARROW},
               {GDK_KEY_Down, 99, SPBN_DOWNARROW}, {GDK_KEY_Up, 1, SPBN_UPARROW}};
  for (const Step& st : steps) {
    sendKey(inner(s), st.key);
    // sendKey gives press and release, so each step is a complete spin: the arrow, the change, and
    // the end.
    EXPECT_EQ(take(), (std::vector<Note>{control(301, st.arrow), control(301, SPBN_CHANGE),
                                         control(301, SPBN_ENDSPIN)}));
    sendMsg(s, SPBM_QUERYVALUE, reinterpret_cast<MPARAM>(&value), mpFrom2Short(0, SPBQ_DONOTUPDATE));
    EXPECT_EQ(value, st.value);
  }
  // Typed text becomes the value only when valid.
  struct Typed {
    const char* text;
    uint16_t mode;
    MRESULT valid;
    int32_t value;
    const char* shown;
  } typed[] = {
      {"42", SPBQ_UPDATEIFVALID, TRUE, 42, "42"},
      {"120", SPBQ_UPDATEIFVALID, FALSE, 42, "120"},
      {"120", SPBQ_ALWAYSUPDATE, FALSE, 42, "42"},
      {"7", SPBQ_DONOTUPDATE, TRUE, 7, "7"},
  };
  for (const Typed& t : typed) {
    // To be found out before the text is set. GTK signals no change when the text is already the
    // same, which happens in the third case, where 120 is still shown from the second.
    bool differs = strcmp(gtk_entry_get_text(GTK_ENTRY(inner(s))), t.text) != 0;
    gtk_entry_set_text(GTK_ENTRY(inner(s)), t.text);
    EXPECT_EQ(take(), std::vector<Note>(differs ? 1 : 0, control(301, SPBN_CHANGE)));
    EXPECT_EQ(sendMsg(s, SPBM_QUERYVALUE, reinterpret_cast<MPARAM>(&value), mpFrom2Short(0, t.mode)), t.valid) << t.text;
    EXPECT_EQ(value, t.value) << t.text;
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(inner(s))), t.shown);
  }
}

TEST_F(ControlsTest, SpinButtonStepsThroughItsTexts) {
  const char* formats[] = {"Binary", "7 Bits", "8 Bits"};
  HWND s = make(WC_SPINBUTTON, SPBS_MASTER | SPBS_READONLY, "", 912);
  EXPECT_EQ(sendMsg(s, SPBM_SETARRAY, reinterpret_cast<MPARAM>(formats), 3), TRUE);
  // Setting the texts shows the first one at once, before any value is chosen.
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(inner(s))), "Binary");
  EXPECT_EQ(sendMsg(s, SPBM_SETCURRENTVALUE, 1), TRUE);
  // Three texts have indexes 0 to 2, so 3 is refused and the second text stays.
  EXPECT_EQ(sendMsg(s, SPBM_SETCURRENTVALUE, 3), FALSE);
  EXPECT_EQ(text(s), "7 Bits");
  int32_t index = -1;
  EXPECT_EQ(sendMsg(s, SPBM_QUERYVALUE, reinterpret_cast<MPARAM>(&index), mpFrom2Short(0, SPBQ_UPDATEIFVALID)), TRUE);
  EXPECT_EQ(index, 1);
  // Room for three characters and the terminator, so "7 Bits" is returned as "7 B".
  char shown[4];
  sendMsg(s, SPBM_QUERYVALUE, reinterpret_cast<MPARAM>(shown), mpFrom2Short(sizeof shown, SPBQ_UPDATEIFVALID));
  EXPECT_STREQ(shown, "7 B");
  EXPECT_TRUE(take().empty());
  sendKey(inner(s), GDK_KEY_Up);
  sendKey(inner(s), GDK_KEY_Up);
  // From index 1 the two steps lead to 2 and then round to 0.
  EXPECT_EQ(text(s), "Binary");
  EXPECT_EQ(take(), (std::vector<Note>{control(912, SPBN_UPARROW), control(912, SPBN_CHANGE),
                                       control(912, SPBN_ENDSPIN), control(912, SPBN_UPARROW),
                                       control(912, SPBN_CHANGE), control(912, SPBN_ENDSPIN)}));
  type(inner(s), "x");   // read-only: it spins but takes no typing
  EXPECT_EQ(text(s), "Binary");
  EXPECT_TRUE(take().empty());
}

// ---- Multi-line entry fields ----

TEST_F(ControlsTest, MleImportsAndExportsInChunksWithCrLf) {
  // A two-byte character and a CR LF fall across chunk boundaries.
  const std::string crlf = "Describe:\r\nit h\xC3\xA9re\r\n\r\nend";
  const std::string lf = "Describe:\nit h\xC3\xA9re\n\nend";
  struct Case {
    size_t chunk;
  } cases[] = {{2}, {4}, {5}, {13}, {32768}};
  for (const Case& c : cases) {
    HWND m = make(WC_MLE, MLS_BORDER | MLS_VSCROLL, "", 2603, 10, 100);
    // Import and export messages carry no address of the data; it passes through this buffer,
    // whose address the control was given. The buffer must therefore stay in place while the
    // messages are sent.
    std::vector<char> buffer(c.chunk);
    EXPECT_EQ(sendMsg(m, MLM_SETIMPORTEXPORT, reinterpret_cast<MPARAM>(buffer.data()), c.chunk), TRUE);
    int32_t point = 0;
    for (size_t at = 0; at < crlf.size(); at += c.chunk) {
      size_t n = std::min(c.chunk, crlf.size() - at);
      memcpy(buffer.data(), crlf.data() + at, n);
      // All n bytes count as taken, even when the chunk ends in the middle of a character or after
      // a CR. The control has to keep such a rest until the next chunk.
      EXPECT_EQ(sendMsg(m, MLM_IMPORT, reinterpret_cast<MPARAM>(&point), n), static_cast<MRESULT>(n));
    }
    EXPECT_EQ(text(m), lf) << c.chunk;
    // The insertion point moves in units of the stored text, so it ends at 23, not 26.
    EXPECT_EQ(point, static_cast<int32_t>(lf.size()));
    EXPECT_EQ(sendMsg(m, MLM_QUERYTEXTLENGTH), static_cast<MRESULT>(lf.size()));
    // From 0 to -1 means the whole text; this length counts each line end as CR LF and is what an
    // export needs.
    EXPECT_EQ(sendMsg(m, MLM_QUERYFORMATTEXTLENGTH, 0, -1), static_cast<MRESULT>(crlf.size()));
    EXPECT_TRUE(take().empty());   // imports are no edits of the user

    std::string out;
    int32_t start = 0, remaining = static_cast<int32_t>(crlf.size());
    while (remaining > 0) {
      int32_t want = std::min(static_cast<int32_t>(c.chunk), remaining), count = want;
      MRESULT got = sendMsg(m, MLM_EXPORT, reinterpret_cast<MPARAM>(&start), reinterpret_cast<MPARAM>(&count));
      // The loop ends only by bytes received, so an answer of 0 would keep it running for ever;
      // the assertion leaves the test instead.
      ASSERT_GT(got, 0) << c.chunk;
      // On return count holds what was not delivered, so a chunk may come back shorter than asked
      // for and the loop simply goes on from start.
      EXPECT_EQ(count, want - got);
      out.append(buffer.data(), static_cast<size_t>(got));
      remaining -= static_cast<int32_t>(got);
    }
    EXPECT_EQ(out, crlf) << c.chunk;
    EXPECT_EQ(start, static_cast<int32_t>(lf.size()));
    destroyWindow(m);
  }
}

TEST_F(ControlsTest, MleReportsTypingOnly) {
  HWND m = make(WC_MLE, MLS_BORDER | MLS_WORDWRAP, "one\r\ntwo", 2603, 10, 100);
  EXPECT_EQ(text(m), "one\ntwo");
  EXPECT_EQ(sendMsg(m, MLM_QUERYLINECOUNT), 2);
  EXPECT_EQ(sendMsg(m, MLM_QUERYCHANGED), FALSE);
  EXPECT_EQ(sendMsg(m, MLM_QUERYWRAP), TRUE);
  // The text view is the child of the control's outer widget, and keys must go to the view.
  GtkWidget* view = gtk_bin_get_child(GTK_BIN(inner(m)));
  type(view, "x");
  EXPECT_EQ(take(), (std::vector<Note>{control(2603, MLN_CHANGE)}));
  EXPECT_EQ(sendMsg(m, MLM_QUERYCHANGED), TRUE);
  EXPECT_EQ(sendMsg(m, MLM_SETCHANGED, FALSE), TRUE);
  setWindowText(m, "report");
  // The selection from 2 to 4 is "po". The insertion replaces it and answers with the 2 characters
  // put in, giving "rePOrt"; deleting 2 characters from 0 then leaves "POrt". None of these is
  // reported, as they come from the program.
  EXPECT_EQ(sendMsg(m, MLM_SETSEL, 2, 4), TRUE);
  EXPECT_EQ(sendMsg(m, MLM_QUERYSEL, MLFQS_MINSEL), 2);
  EXPECT_EQ(sendMsg(m, MLM_QUERYSEL, MLFQS_CURSORSEL), 4);
  EXPECT_EQ(sendMsg(m, MLM_INSERT, reinterpret_cast<MPARAM>("PO")), 2);
  EXPECT_EQ(text(m), "rePOrt");
  EXPECT_EQ(sendMsg(m, MLM_DELETE, 0, 2), 2);
  EXPECT_EQ(text(m), "POrt");
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(sendMsg(m, MLM_SETREADONLY, TRUE), FALSE);
  EXPECT_EQ(sendMsg(m, MLM_QUERYREADONLY), TRUE);
  type(view, "y");
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(text(m), "POrt");
}

TEST_F(ControlsTest, MleLimitsWhatTheUserTypes) {
  HWND m = make(WC_MLE, MLS_BORDER, "abc", 2603, 10, 100);
  EXPECT_EQ(sendMsg(m, MLM_SETTEXTLIMIT, 5), TRUE);
  type(gtk_bin_get_child(GTK_BIN(inner(m))), "xyz");
  // The three characters present count towards the limit of 5, so x and y fit and z does not.
  EXPECT_EQ(sendMsg(m, MLM_QUERYTEXTLENGTH), 5);
}

// ---- Statics and presentation parameters ----

// Columns of the static whose pixels differ from its background, from the window's surface.
std::pair<int, int> inkColumns(HWND h, uint32_t background) {
  // A change of style or colour may still be waiting to be painted; without this the copy could
  // show the old state.
  updateWindow(h);
  detail::Window* w = detail::find(h);
  HPS ps = createMemoryPS(w->cx, w->cy);
  copyWindowToPS(h, ps);
  int first = -1, last = -1;
  for (int x = 0; x < w->cx; ++x)
    for (int y = 0; y < w->cy; ++y)
      if (queryPel(ps, x, y) != background) {
        // Columns are visited from left to right, so the first hit is the left edge and the latest
        // one the right edge.
        if (first < 0) first = x;
        last = x;
      }
  destroyMemoryPS(ps);
  return {first, last};
}

TEST_F(ControlsTest, StaticTextFollowsStyleBitsAddedLater) {
  HWND t = make(WC_STATIC, SS_TEXT | DT_VCENTER, " Done", 0, 10, 20);
  // A known background is needed, because inkColumns takes each pixel of another colour for text.
  setPresParam(t, PP_BACKGROUNDCOLORINDEX, CLR_PALEGRAY);
  setPresParam(t, PP_FOREGROUNDCOLORINDEX, CLR_BLACK);
  auto [leftFirst, leftLast] = inkColumns(t, colorRgb(CLR_PALEGRAY));
  ASSERT_GE(leftFirst, 0);
  // The static is 200 wide: text aligned left must end in its left half, and aligned right it must
  // begin in the right half and reach the last ten columns.
  EXPECT_LT(leftLast, 100);
  setWindowStyle(t, DT_RIGHT, DT_RIGHT);
  auto [rightFirst, rightLast] = inkColumns(t, colorRgb(CLR_PALEGRAY));
  EXPECT_GT(rightFirst, 100);
  EXPECT_GE(rightLast, 190);
  setPresParam(t, PP_BACKGROUNDCOLORINDEX, CLR_YELLOW);
  auto [yellowFirst, yellowLast] = inkColumns(t, colorRgb(CLR_YELLOW));
  // A new background colour must repaint the whole static without moving the text, so the same
  // columns are found against yellow.
  EXPECT_EQ(yellowFirst, rightFirst);
  EXPECT_EQ(yellowLast, rightLast);
}

// What the screen shows at a point of the window.
uint32_t screenPixel(HWND h, int32_t x, int32_t y) {
  detail::Window* w = detail::find(h);
  GdkWindow* gdk = gtk_widget_get_window(w->widget);
  int ox = 0, oy = 0;
  gdk_window_get_origin(gdk, &ox, &oy);
  GdkPixbuf* pb = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), ox + x, oy + w->cy - 1 - y, 1, 1);
  // A value wider than 24 bits, so a failed read cannot pass for a colour.
  if (!pb) return 0xFFFFFFFF;
  const guchar* p = gdk_pixbuf_read_pixels(pb);
  uint32_t rgb = (p[0] << 16) | (p[1] << 8) | p[2];
  g_object_unref(pb);
  return rgb;
}

TEST_F(ControlsTest, GroupBoxShowsTheControlsItSurrounds) {
  // The group box comes first and so lies above the entry field inside it.
  HWND group = make(WC_STATIC, SS_GROUPBOX, "Options", 7012, 10, 100);
  HWND e = make(WC_ENTRYFIELD, 0, "", 7014, 30, 30);
  setPresParam(e, PP_BACKGROUNDCOLORINDEX, CLR_YELLOW);
  // The group box is raised explicitly, and the check after it makes sure that the entry field is
  // directly below. Otherwise the test would show nothing about the stacking.
  setWindowPos(group, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
  ASSERT_EQ(queryWindow(group, QW_NEXT), e);
  // Gives the display about 100 ms to show the windows, handling events in between. The pixels are
  // read from the screen, so one pass over the events already here may be too early.
  for (int i = 0; i < 20; ++i) settle(), g_usleep(5000);
  // The entry field covers y 30 to 59, so (100, 45) lies well inside it and inside the group box.
  // (11, 60) is just above the field and next to the left edge of the group box.
  EXPECT_EQ(screenPixel(owner_, 100, 45), colorRgb(CLR_YELLOW));
  EXPECT_NE(screenPixel(owner_, 11, 60), colorRgb(CLR_YELLOW));   // the group box's own edge
}

TEST_F(ControlsTest, ControlsTakeFontAndColoursFromTheirParents) {
  HWND e = make(WC_ENTRYFIELD, ES_MARGIN, "text", 1);
  auto fontOf = [&] {
    PangoFontDescription* d = nullptr;
    GtkStyleContext* sc = gtk_widget_get_style_context(inner(e));
    // Returns a copy of the font description that the caller must free. The family is copied into
    // a string before that, and Pango's size is divided by its scale to give points.
    gtk_style_context_get(sc, gtk_style_context_get_state(sc), "font", &d, nullptr);
    std::pair<std::string, int> f{pango_font_description_get_family(d),
                                  pango_font_description_get_size(d) / PANGO_SCALE};
    pango_font_description_free(d);
    return f;
  };
  EXPECT_EQ(fontOf().second, 8);
  // Set on the owner, not on the entry field, whose GTK style must change all the same.
  setPresParamFont(owner_, "14.Courier");
  // Only the beginning is compared, since further family names may follow the first.
  EXPECT_EQ(fontOf().first.rfind("Monospace", 0), 0u);
  EXPECT_EQ(fontOf().second, 14);
  setPresParam(owner_, PP_FOREGROUNDCOLORINDEX, CLR_RED);
  GdkRGBA fg;
  GtkStyleContext* sc = gtk_widget_get_style_context(inner(e));
  gtk_style_context_get_color(sc, gtk_style_context_get_state(sc), &fg);
  EXPECT_EQ(fg.red, 1.0);
  EXPECT_EQ(fg.green, 0.0);
}

}  // namespace
