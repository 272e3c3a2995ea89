// Test helpers for what differs with a window manager on the display
// (tests/support/with-display.sh starts one when KORVID_TEST_WM is set).
#pragma once
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "platform/internal.h"

namespace testsupport {

// Whether a window manager that follows the desktop conventions (EWMH) runs.
inline bool windowManagerRuns() {
  GdkScreen* screen = gdk_screen_get_default();
  return GDK_IS_X11_SCREEN(screen) &&
         gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW"));
}

// Whether a top-level window is on the screen: the X server has mapped it, which under a
// window manager comes only after the manager framed and placed it.
inline bool onScreen(GtkWidget* toplevel) {
  GdkWindow* win = gtk_widget_get_window(toplevel);
  return gtk_widget_get_mapped(toplevel) && win &&
         !(gdk_window_get_state(win) & GDK_WINDOW_STATE_WITHDRAWN);
}

// Whether a window of the desktop is on the screen at the place the program asked for
// (asked.x, asked.y, asked.cy): a window manager may show a window first and place it a
// moment later, so clicks wait for this.
inline bool shownWhereAsked(pm::HWND hwnd, const pm::SWP& asked) {
  pm::detail::Window* w = pm::detail::find(hwnd);
  if (!w || !w->toplevel || !onScreen(w->toplevel)) return false;
  int x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(w->toplevel), &x, &y);
  return x == asked.x && y == pm::desktopHeight() - asked.y - asked.cy;
}

}  // namespace testsupport
