// The message box on GtkMessageDialog, run through the layer's modal loop.
#include "platform/msgbox.h"
#include "platform/internal.h"

namespace pm {

namespace {

// Two tables turn the style bits into buttons and an icon type for a GTK dialog, which is run for
// its answer and then destroyed. Button ids double as GTK response ids, so a pressed button's id
// is returned as it comes.
struct MsgButton {
  const char* label;
  uint32_t id;
};
struct ButtonSet {
  uint32_t kind;
  MsgButton buttons[2];
  // With one button, the second entry is zeroed and must not be added.
  int count;
};
const ButtonSet buttonSets[] = {
    {MB_OK, {{"_OK", MBID_OK}}, 1},
    {MB_YESNO, {{"_Yes", MBID_YES}, {"_No", MBID_NO}}, 2},
};

struct IconKind {
  uint32_t icon;
  GtkMessageType type;
};
const IconKind iconKinds[] = {
    {MB_QUERY, GTK_MESSAGE_QUESTION},
    {MB_WARNING, GTK_MESSAGE_WARNING},
    {MB_INFORMATION, GTK_MESSAGE_INFO},
    {MB_ERROR, GTK_MESSAGE_ERROR},
};

// An unlisted low nibble gives nullptr, and messageBox then fails before creating a widget.
const ButtonSet* buttonSetOf(uint32_t style) {
  for (const ButtonSet& set : buttonSets)
    if (set.kind == (style & 0x000F)) return &set;
  return nullptr;
}

GtkMessageType messageTypeOf(uint32_t style) {
  for (const IconKind& kind : iconKinds)
    if (kind.icon == (style & 0x00F0)) return kind.type;
  return GTK_MESSAGE_OTHER;
}

}  // namespace

uint32_t messageBox(HWND /*parent*/, HWND owner, const char* text, const char* title,
                    uint16_t /*helpId*/, uint32_t style) {
  const ButtonSet* set = buttonSetOf(style);
  if (!set) return MBID_ERROR;
  // Passing the text through "%s" keeps its percent signs from being read as formats.
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, messageTypeOf(style),
                                          GTK_BUTTONS_NONE, "%s", text ? text : "");
  gtk_window_set_title(GTK_WINDOW(box), title ? title : "");
  for (int i = 0; i < set->count; ++i)
    gtk_dialog_add_button(GTK_DIALOG(box), set->buttons[i].label, set->buttons[i].id);
  // MB_DEFBUTTON2 picks index 1, No for MB_YESNO; with MB_OK alone it stays 0.
  int preselected = (style & MB_DEFBUTTON2) && set->count > 1 ? 1 : 0;
  uint32_t defaultId = set->buttons[preselected].id;
  gtk_dialog_set_default_response(GTK_DIALOG(box), defaultId);
  gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(GTK_DIALOG(box), defaultId));
  int response = detail::runGtkDialog(box, owner == HWND_DESKTOP ? 0 : owner);
  gtk_widget_destroy(box);
  // GTK_RESPONSE_NONE is negative too, so this test must precede the next, which answers No for
  // MB_YESNO.
  if (response == GTK_RESPONSE_NONE) return MBID_ERROR;
  if (response < 0) return set->buttons[set->count - 1].id;   // the window was closed
  return static_cast<uint32_t>(response);
}

}  // namespace pm
