#include "platform/linux/error_dialog.hpp"

#include "platform/linux/ports/harness.hpp"
#include "src/core/json.hpp"

namespace kv::shell {
namespace {

const char* response_name(gint response) {
  switch (response) {
    case GTK_RESPONSE_OK: return "ok";
    case GTK_RESPONSE_CANCEL: return "cancel";
    case GTK_RESPONSE_CLOSE: return "close";
    default: return "other";
  }
}

// The note is read back from the box itself, so a test sees what a person
// would see.
void note_and_answer(GtkWidget* widget, gpointer) {
  GtkDialog* dialog = GTK_DIALOG(widget);
  gchar* text = nullptr;
  GtkMessageType type = GTK_MESSAGE_OTHER;
  g_object_get(widget, "text", &text, "message-type", &type, nullptr);
  Json note = Json::object();
  note["title"] = gtk_window_get_title(GTK_WINDOW(widget)) ? gtk_window_get_title(GTK_WINDOW(widget)) : "";
  note["text"] = text ? text : "";
  note["type"] = type == GTK_MESSAGE_ERROR ? "error" : "other";
  g_free(text);
  Json buttons = Json::array();
  if (GtkWidget* ok = gtk_dialog_get_widget_for_response(dialog, GTK_RESPONSE_OK)) {
    GList* row = gtk_container_get_children(GTK_CONTAINER(gtk_widget_get_parent(ok)));
    for (GList* it = row; it; it = it->next)
      buttons.push_back(response_name(gtk_dialog_get_response_for_widget(dialog, GTK_WIDGET(it->data))));
    g_list_free(row);
  }
  note["buttons"] = buttons;
  platform::harness_note("error-dialog " + note.dump(-1, ' ', false, Json::error_handler_t::replace));
  // Answered once the box's own loop turns: a response before it starts
  // would be lost and the box would wait for good.
  g_idle_add(
      +[](gpointer data) -> gboolean {
        gtk_dialog_response(GTK_DIALOG(data), GTK_RESPONSE_OK);
        g_object_unref(data);
        return G_SOURCE_REMOVE;
      },
      g_object_ref(widget));
}

}  // namespace

void show_error_box(GtkWindow* parent, const std::string& title, const std::string& text) {
  GtkWidget* box = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK,
                                          "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), title.c_str());
  if (platform::harness_dir()) g_signal_connect(box, "map", G_CALLBACK(note_and_answer), nullptr);
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
}

}  // namespace kv::shell
