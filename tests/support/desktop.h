// Test helpers for what differs with a window manager on the display
// (tests/support/with-display.sh starts one when KORVID_TEST_WM is set).
#pragma once
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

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

}  // namespace testsupport
