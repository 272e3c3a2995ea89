// The reference for start-up: a bare GTK 3 program that maps one 800 x 600 window. Built a
// second time bound to WebKitGTK (BOUND_TO_WEBKIT), which shows what loading WebKit's
// libraries before main would cost a program linked to the engine.
#include <glib-unix.h>
#include <gtk/gtk.h>
#ifdef BOUND_TO_WEBKIT
#include <webkit2/webkit2.h>
#endif

static gboolean quitOnTerm(gpointer) {
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
#ifdef BOUND_TO_WEBKIT
  if (argc > 1000) webkit_get_major_version();   // a use, so the link keeps the library
#endif
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(w), "bare");
  gtk_window_set_default_size(GTK_WINDOW(w), 800, 600);
  g_signal_connect(w, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_unix_signal_add(SIGTERM, quitOnTerm, nullptr);
  gtk_widget_show_all(w);
  gtk_main();
  return 0;
}
