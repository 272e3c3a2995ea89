// The question with three buttons: what it shows, the answer of each button and of the keys,
// and texts longer than its fields.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "dialogs/askthreeway.h"
#include "dialogs/dialog.h"
#include "platform/ctl_button.h"
#include "platform/queue.h"
#include "platform/window.h"

namespace {

// Once the dialog shows: what it shows is kept, then act(dialog) answers it.
struct Seen {
  // Texts are kept as the controls hold them, with the tilde that marks the mnemonic still in them
  // ("~OK").
  std::string title, text, buttons[3];
  bool defaultButton[3] = {};
};

// AskThreeWay returns only once it is answered, so a timer looks at the dialog and answers it from
// inside the dialog's own loop. *seen is filled before act runs, and keeps what it held if the
// timer finds no dialog.
int32_t ask(int32_t defaultButton, const std::string& title, const std::string& text,
            const std::function<void(pm::HWND)>& act, Seen* seen, const char* b1 = "~OK",
            const char* b2 = "Ext. ~download", const char* b3 = "~Cancel") {
  struct Watch {
    std::function<void(pm::HWND)> act;
    Seen* seen;
    bool acted = false;
  } watch{act, seen};
  // GLib takes a plain function and a data pointer, so the lambda captures nothing and reaches the
  // locals through watch.
  auto tick = [](gpointer data) -> gboolean {
    auto* w = static_cast<Watch*>(data);
    GList* tops = gtk_window_list_toplevels();
    pm::HWND dialog = 0;
    for (GList* l = tops; l; l = l->next) {
      auto hwnd = pm::HWND(GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(l->data), "pm-hwnd")));
      // A toplevel without "pm-hwnd" data gives 0 here and is passed over.
      if (hwnd && gtk_widget_get_visible(GTK_WIDGET(l->data)) && pm::queryWindowId(hwnd) == DLG_ASKTHREEWAY) dialog = hwnd;
    }
    g_list_free(tops);
    if (!dialog) return G_SOURCE_CONTINUE;
    w->seen->title = pm::queryWindowText(dialog);
    w->seen->text = pm::queryWindowText(pm::windowFromId(dialog, DID_ASK_TEXT));
    const uint16_t ids[3] = {DID_ASK_BUTTON1, DID_ASK_BUTTON2, DID_ASK_BUTTON3};
    for (int i = 0; i < 3; ++i) {
      pm::HWND button = pm::windowFromId(dialog, ids[i]);
      w->seen->buttons[i] = pm::queryWindowText(button);
      w->seen->defaultButton[i] = (pm::queryWindowStyle(button) & pm::BS_DEFAULT) != 0;
    }
    w->act(dialog);
    // Returning G_SOURCE_REMOVE ends the timer, and acted records that for the clean-up below.
    w->acted = true;
    return G_SOURCE_REMOVE;
  };
  const guint source = g_timeout_add(50, tick, &watch);
  const int32_t answer = AskThreeWay(0, defaultButton, title.c_str(), text.c_str(), b1, b2, b3);
  // A timer that has not acted is still pending and points at watch on this stack, so it must go
  // before the return. One that has acted is already removed, and GLib complains about removing it
  // again.
  if (!watch.acted) g_source_remove(source);
  return answer;
}

void key(const char* name) {
  // The loop stands still until xdotool ends; the dialog gets the key when the loop runs again.
  ASSERT_EQ(std::system((std::string("xdotool key --clearmodifiers ") + name).c_str()), 0);
}

TEST(AskThreeWay, EachButtonGivesItsNumber) {
  const uint16_t ids[3] = {DID_ASK_BUTTON1, DID_ASK_BUTTON2, DID_ASK_BUTTON3};
  for (int i = 0; i < 3; ++i) {
    Seen seen;
    const int32_t answer = ask(0, "Korvid - Download", "Save it?\nIt is big.",
                               [&](pm::HWND d) { pm::sendMsg(pm::windowFromId(d, ids[i]), pm::BM_CLICK, 0, 0); },
                               &seen);
    EXPECT_EQ(answer, i + 1);
    EXPECT_EQ(seen.title, "Korvid - Download");
    EXPECT_EQ(seen.text, "Save it?\nIt is big.");
    EXPECT_EQ(seen.buttons[0], "~OK");
    EXPECT_EQ(seen.buttons[1], "Ext. ~download");
    EXPECT_EQ(seen.buttons[2], "~Cancel");
    // A default of 0 marks none of the three buttons.
    for (bool d : seen.defaultButton) EXPECT_FALSE(d);
  }
}

// Esc and the window's close leave things as they are, as the third button does, never the
// second ("Ext. download" or "Ext. program" starts a program).
TEST(AskThreeWay, EscapeAndCloseAnswerTheThirdButton) {
  Seen seen;
  EXPECT_EQ(ask(0, "t", "x", [](pm::HWND) { key("Escape"); }, &seen), 3);
  EXPECT_EQ(ask(0, "t", "x", [](pm::HWND d) { pm::postMsg(d, pm::WM_CLOSE, 0, 0); }, &seen), 3);
}

TEST(AskThreeWay, EnterPressesTheDefaultButton) {
  Seen seen;
  // The default is counted from 1 like the answer: 2 marks buttons[1].
  EXPECT_EQ(ask(2, "t", "x", [](pm::HWND) { key("Return"); }, &seen), 2);
  EXPECT_FALSE(seen.defaultButton[0]);
  EXPECT_TRUE(seen.defaultButton[1]);
}

TEST(AskThreeWay, TextsAreCutToTheirFields) {
  Seen seen;
  // 100, 900 and 60 characters, against the 63, 511 and 31 expected back.
  const std::string longTitle(100, 't'), longText(900, 'x'), longButton(60, 'b');
  // The second label is empty and the third null; the null one must read back as an empty text.
  EXPECT_EQ(ask(0, longTitle, longText, [](pm::HWND d) { pm::postMsg(d, pm::WM_COMMAND, DID_ASK_BUTTON1, 0); },
                &seen, longButton.c_str(), "", nullptr),
            1);
  EXPECT_EQ(seen.title, std::string(63, 't'));
  EXPECT_EQ(seen.text, std::string(511, 'x'));
  EXPECT_EQ(seen.buttons[0], std::string(31, 'b'));
  EXPECT_EQ(seen.buttons[2], "");
}

}  // namespace
