// Loads one address in a real web view whose context serves the embedded front-end, and prints
// what happens, one event per line, for tests/desktop/test_app_scheme.py.
//   committed URI | failed URI MESSAGE | response STATUS TYPE ALLOW-ORIGIN | title TEXT |
//   history BACK FORWARD | result VALUE | done URI
// Usage: app_scheme_probe [--no-page-scripts] [--until URI] [--run BODY] URI
// Without --until it stops after the first finished load; with it, after the load of URI.
// --run calls BODY as an async function in the final page and prints what it returns.
// --no-page-scripts keeps the page's own scripts from running (BODY still runs).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/app_context.h"
#include "base/gobject_ptr.h"
#include "base/signal_connection.h"
#include "features/scheme/app_scheme.h"

namespace {

struct Probe {
  std::string until;
  std::string run;
};

void print_line(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Counts and frees a list of borrowed history items.
size_t list_length(GList* items) {
  const size_t length = g_list_length(items);
  g_list_free(items);
  return length;
}

void print_main_response(WebKitWebView* view) {
  WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
  WebKitURIResponse* response = resource ? webkit_web_resource_get_response(resource) : nullptr;
  if (!response)
    return;
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  const char* allow_origin =
      headers ? soup_message_headers_get_one(headers, "Access-Control-Allow-Origin") : nullptr;
  print_line("response " + std::to_string(webkit_uri_response_get_status_code(response)) + " " +
             webkit_uri_response_get_mime_type(response) + " " +
             (allow_origin ? allow_origin : "-"));
}

void on_run_finished(GObject* view, GAsyncResult* result, gpointer) {
  zelvora::GErrorSlot error;
  auto value = zelvora::GRef<JSCValue>::adopt(webkit_web_view_call_async_javascript_function_finish(
      WEBKIT_WEB_VIEW(view), result, error.out()));
  if (value) {
    zelvora::GCharPtr text(jsc_value_to_string(value.get()));
    print_line(std::string("result ") + text.get());
  } else {
    print_line(std::string("result error ") + error.message());
  }
  print_line(std::string("done ") + webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view)));
  gtk_main_quit();
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, Probe* probe) {
  const std::string uri = webkit_web_view_get_uri(view);
  if (event == WEBKIT_LOAD_COMMITTED)
    print_line("committed " + uri);
  if (event != WEBKIT_LOAD_FINISHED || (!probe->until.empty() && uri != probe->until))
    return;
  print_main_response(view);
  const char* title = webkit_web_view_get_title(view);
  print_line(std::string("title ") + (title ? title : ""));
  WebKitBackForwardList* history = webkit_web_view_get_back_forward_list(view);
  print_line("history " +
             std::to_string(list_length(webkit_back_forward_list_get_back_list(history))) + " " +
             std::to_string(list_length(webkit_back_forward_list_get_forward_list(history))));
  if (probe->run.empty()) {
    print_line("done " + uri);
    gtk_main_quit();
    return;
  }
  webkit_web_view_call_async_javascript_function(view, probe->run.c_str(), -1, nullptr, nullptr,
                                                 nullptr, nullptr, on_run_finished, nullptr);
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, Probe*) {
  print_line(std::string("failed ") + uri + " " + error->message);
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  Probe probe;
  bool page_scripts = true;
  const char* start = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-page-scripts") == 0)
      page_scripts = false;
    else if (std::strcmp(argv[i], "--until") == 0 && i + 1 < argc)
      probe.until = argv[++i];
    else if (std::strcmp(argv[i], "--run") == 0 && i + 1 < argc)
      probe.run = argv[++i];
    else
      start = argv[i];
  }
  if (!start) {
    std::fprintf(stderr, "usage: %s [--no-page-scripts] [--until URI] [--run BODY] URI\n", argv[0]);
    return 2;
  }
  gtk_init(nullptr, nullptr);

  // The carried files come from the application context, as in the program.
  auto app_context = zelvora::assemble_context();
  if (!app_context.ok()) {
    std::fprintf(stderr, "%s\n", app_context.error().c_str());
    return 1;
  }
  auto context = zelvora::GRef<WebKitWebContext>::adopt(webkit_web_context_new_ephemeral());
  zelvora::register_app_scheme(context.get(), app_context.value().embedded_assets);
  auto view = zelvora::GRef<WebKitWebView>::ref_sink(
      WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context.get())));
  webkit_settings_set_enable_javascript_markup(webkit_web_view_get_settings(view.get()),
                                               page_scripts);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 640, 480);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view.get()));
  gtk_widget_show_all(window);

  zelvora::SignalConnection changed(view.get(), "load-changed", on_load_changed, &probe);
  zelvora::SignalConnection failed(view.get(), "load-failed", on_load_failed, &probe);
  webkit_web_view_load_uri(view.get(), start);
  gtk_main();
  gtk_widget_destroy(window);
  return 0;
}
