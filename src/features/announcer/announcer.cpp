#include "features/announcer/announcer.h"

#include <algorithm>

namespace zelvora {
namespace {

constexpr const char* kHandler = "zelvoraAnnounce";

int64_t now_ms() {
  return g_get_monotonic_time() / 1000;
}

// A string property of the message, or "" when it is missing or not a string.
std::string string_field(JSCValue* message, const char* name) {
  if (!jsc_value_object_has_property(message, name))
    return "";
  GRef<JSCValue> value = GRef<JSCValue>::adopt(jsc_value_object_get_property(message, name));
  if (!jsc_value_is_string(value.get()))
    return "";
  GCharPtr text(jsc_value_to_string(value.get()));
  return text.get();
}

}  // namespace

Announcer::Announcer(Window& window, const char* world)
    : content_(GRef<WebKitUserContentManager>::ref(
          webkit_web_view_get_user_content_manager(window.web_view()))),
      world_(world),
      label_(GRef<GtkWidget>::ref_sink(gtk_label_new(""))) {
  // Never drawn: its text is for the reader alone, and it is in the window so that the reader
  // takes it for the window's own.
  gtk_widget_set_no_show_all(label_.get(), TRUE);
  window.add_bar(label_.get());
  atk_object_set_role(gtk_widget_get_accessible(label_.get()), ATK_ROLE_NOTIFICATION);

  const std::string signal = std::string("script-message-received::") + kHandler;
  message_ = SignalConnection(content_.get(), signal.c_str(), &Announcer::on_message, this);
  webkit_user_content_manager_register_script_message_handler_in_world(content_.get(), kHandler,
                                                                       world_.c_str());
}

Announcer::~Announcer() {
  message_ = SignalConnection();
  webkit_user_content_manager_unregister_script_message_handler_in_world(content_.get(), kHandler,
                                                                         world_.c_str());
}

void Announcer::on_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                           Announcer* self) {
  JSCValue* message = webkit_javascript_result_get_js_value(result);
  if (jsc_value_is_object(message))
    self->take(message);
}

void Announcer::take(JSCValue* message) {
  // Nothing is kept for a reader that may start later: what it would hear is long gone.
  if (!reader_.on())
    return;
  std::string text = string_field(message, "text");
  Politeness politeness = string_field(message, "politeness") == "assertive"
                              ? Politeness::kAssertive
                              : Politeness::kPolite;
  queue_.add(text, politeness, now_ms());
  say_due();
}

void Announcer::say_due() {
  const int64_t now = now_ms();
  if (std::optional<std::string> text = queue_.take_due(now))
    say(*text);
  std::optional<int64_t> next = queue_.next_due();
  due_.reset();
  if (next) {
    const auto wait = static_cast<guint>(std::max<int64_t>(0, *next - now));
    due_ = attach_timer(g_timeout_source_new(wait), &Announcer::on_due, this);
  }
}

gboolean Announcer::on_due(gpointer data) {
  auto* self = static_cast<Announcer*>(data);
  // Destroys this very source, which GLib allows while it runs.
  self->due_.reset();
  self->say_due();
  return G_SOURCE_REMOVE;
}

void Announcer::say(const std::string& text) {
  if (text.empty())
    return;
  gtk_label_set_text(GTK_LABEL(label_.get()), text.c_str());
  AtkObject* accessible = gtk_widget_get_accessible(label_.get());
  // Orca says a notification that shows, with its text, and keeps its place.
  atk_object_notify_state_change(accessible, ATK_STATE_SHOWING, TRUE);
}

std::shared_ptr<Announcer> attach_announcer(Window& window, const char* world) {
  return std::make_shared<Announcer>(window, world);
}

}  // namespace zelvora
