// The reference for the engine's first paint: one GtkWindow of 800 x 600 at the top left
// with one WebKitWebView loading argv[1], composited as the engine does by default.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static gboolean quitOnTerm(gpointer) {
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 2) return 2;
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(w), 800, 600);
  gtk_window_move(GTK_WINDOW(w), 0, 0);
  GtkWidget* v = webkit_web_view_new();
  if (!g_getenv("KORVID_GPU")) {
    WebKitSettings* s = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(v));
    webkit_settings_set_hardware_acceleration_policy(s, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  gtk_container_add(GTK_CONTAINER(w), v);
  g_signal_connect(w, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_unix_signal_add(SIGTERM, quitOnTerm, nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(v), argv[1]);
  gtk_widget_show_all(w);
  gtk_main();
  return 0;
}
