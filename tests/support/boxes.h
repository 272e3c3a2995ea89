// Answers the message boxes of the window layer in a test: every box shown while a Boxes
// lives is answered with one button (by its MBID_ value, OK by default), and its title and
// text are kept in the order the boxes came.
#pragma once
#include <gtk/gtk.h>

#include <ostream>
#include <string>
#include <vector>

namespace testsupport {

class Boxes {
 public:
  struct Box {
    std::string title, text;
    bool operator==(const Box&) const = default;
  };
  explicit Boxes(int answer = 1) : answer_(answer), source_(g_timeout_add(20, tick, this)) {}
  ~Boxes() { g_source_remove(source_); }
  Boxes(const Boxes&) = delete;
  Boxes& operator=(const Boxes&) = delete;
  std::vector<Box> seen;

 private:
  static gboolean tick(gpointer data) {
    auto* self = static_cast<Boxes*>(data);
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l; l = l->next) {
      GtkWidget* w = GTK_WIDGET(l->data);
      if (!GTK_IS_MESSAGE_DIALOG(w) || !gtk_widget_get_visible(w) || g_object_get_data(G_OBJECT(w), "answered"))
        continue;
      gchar* text = nullptr;
      g_object_get(w, "text", &text, nullptr);
      const char* title = gtk_window_get_title(GTK_WINDOW(w));
      self->seen.push_back({title ? title : "", text ? text : ""});
      g_free(text);
      g_object_set_data(G_OBJECT(w), "answered", GINT_TO_POINTER(1));
      gtk_dialog_response(GTK_DIALOG(w), self->answer_);
    }
    g_list_free(tops);
    return G_SOURCE_CONTINUE;
  }
  int answer_;
  guint source_;
};

inline void PrintTo(const Boxes::Box& b, std::ostream* os) { *os << "{" << b.title << ", " << b.text << "}"; }

}  // namespace testsupport
