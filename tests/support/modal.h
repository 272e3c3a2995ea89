// Driving a modal dialog from inside its own loop, as a user would: steps that run one after
// the other on a timer while the dialog runs, finding its windows by title and pressing
// keys on them through GTK's own event handling. KORVID_SNAPSHOTS names a folder that
// snapshot() writes pictures of the screen into.
#pragma once
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/internal.h"
#include "platform/queue.h"
#include "platform/window.h"

namespace testsupport {

using Step = std::function<bool()>;   // true when done; it is called again until then

// Runs run() (a modal call) while the steps run in turn every 20 ms from inside its loop.
// A run that has not ended 10 s after its last step, or whose step never came true, is
// ended with a WM_QUIT and fails the test, so that nothing can hang.
template <class Run>
auto whileRunning(std::vector<Step> steps, Run run, int limitMs = 20000) {
  struct Job {
    std::vector<Step> steps;
    size_t next = 0;
    int ticksLeft;
  } job{std::move(steps), 0, limitMs / 20};
  guint source = g_timeout_add(20, [](gpointer p) -> gboolean {
    auto* job = static_cast<Job*>(p);
    if (job->next < job->steps.size() && job->steps[job->next]()) job->next++;
    if (--job->ticksLeft == 0) {
      ADD_FAILURE() << (job->next < job->steps.size() ? "step " + std::to_string(job->next) + " never came true"
                                                      : std::string("the dialog did not end"));
      pm::postQueueMsg(pm::WM_QUIT);
    }
    return G_SOURCE_CONTINUE;
  }, &job);
  auto result = run();
  g_source_remove(source);
  EXPECT_EQ(job.next, job.steps.size()) << "the dialog ended before its steps were done";
  if (job.ticksLeft <= 0) {
    pm::QMSG q;
    while (pm::peekMsg(&q, true)) {}
  }
  return result;
}

// The visible top-level window of the layer with this title; 0 when there is none.
inline pm::HWND shownWindow(const std::string& title) {
  pm::HWND found = 0;
  pm::HWND e = pm::beginEnumWindows(pm::HWND_DESKTOP);
  for (pm::HWND w = pm::getNextWindow(e); w && !found; w = pm::getNextWindow(e))
    if (pm::isWindowVisible(w) && pm::queryWindowText(w) == title) found = w;
  pm::endEnumWindows(e);
  return found;
}

// The visible GTK message box; nullptr when none is shown.
inline GtkWidget* shownMessageBox() {
  GList* tops = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* l = tops; l && !found; l = l->next)
    if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) found = GTK_WIDGET(l->data);
  g_list_free(tops);
  return found;
}
inline std::string messageText(GtkWidget* box) {
  gchar* text = nullptr;
  g_object_get(box, "text", &text, nullptr);
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

// A key press and its release for the window's top-level widget, which hands it to the
// widget with the focus: handled now, or queued as the next events of the display (for a
// key that opens a modal window, which must run after the step that pressed it).
inline void key(pm::HWND window, guint keyval, GdkModifierType state = GdkModifierType(0), bool queued = false) {
  GtkWidget* top = gtk_widget_get_toplevel(pm::detail::find(window)->widget);
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* ev = gdk_event_new(type);
    ev->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(top)));
    ev->key.send_event = TRUE;
    ev->key.keyval = keyval;
    ev->key.state = state;
    ev->key.time = GDK_CURRENT_TIME;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &count) &&
        count > 0)
      ev->key.hardware_keycode = guint16(keys[0].keycode);
    g_free(keys);
    gdk_event_set_device(ev, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    if (queued) gdk_event_put(ev);
    else gtk_main_do_event(ev);
    gdk_event_free(ev);
  }
}

// Types the text, character by character, into the item with the focus; "\n" is Enter.
inline void typeHere(pm::HWND dlg, const std::string& text) {
  for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p))
    key(dlg, *p == '\n' ? GDK_KEY_Return : gdk_unicode_to_keyval(g_utf8_get_char(p)));
}
// Gives the item the focus and types the text into it.
inline void typeInto(pm::HWND dlg, uint16_t id, const std::string& text) {
  pm::setFocus(pm::windowFromId(dlg, id));
  typeHere(dlg, text);
}
// Selects the item's whole text and types text over it.
inline void replaceText(pm::HWND dlg, uint16_t id, const std::string& text) {
  pm::setFocus(pm::windowFromId(dlg, id));
  key(dlg, GDK_KEY_a, GDK_CONTROL_MASK);
  key(dlg, GDK_KEY_Delete);
  typeInto(dlg, id, text);
}
// The space bar on the item: a check box or radio button flips, a push button is pressed.
inline void press(pm::HWND dlg, uint16_t id) {
  pm::setFocus(pm::windowFromId(dlg, id));
  key(dlg, GDK_KEY_space);
}
// The same for a button that opens a modal window.
inline void pressLater(pm::HWND dlg, uint16_t id) {
  pm::setFocus(pm::windowFromId(dlg, id));
  key(dlg, GDK_KEY_space, GdkModifierType(0), true);
}

inline void snapshot(const std::string& name) {
  const char* folder = getenv("KORVID_SNAPSHOTS");
  if (!folder) return;
  gint64 end = g_get_monotonic_time() + 300 * 1000;
  while (g_get_monotonic_time() < end) {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    g_usleep(10 * 1000);
  }
  std::string cmd = "import -window root '" + std::string(folder) + "/" + name + ".png'";
  if (system(cmd.c_str()) != 0) fprintf(stderr, "no snapshot %s\n", name.c_str());
}

}  // namespace testsupport
