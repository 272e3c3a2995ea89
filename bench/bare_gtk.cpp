// The reference for start-up: a bare GTK 3 program that maps one 800 x 600 window.
#include <glib-unix.h>
#include <gtk/gtk.h>

static gboolean quitOnTerm(gpointer) {
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(w), "bare");
  gtk_window_set_default_size(GTK_WINDOW(w), 800, 600);
  g_signal_connect(w, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_unix_signal_add(SIGTERM, quitOnTerm, nullptr);
  gtk_widget_show_all(w);
  gtk_main();
  return 0;
}
