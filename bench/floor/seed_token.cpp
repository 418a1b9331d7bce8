// Stores a session token in a web data directory the way the shell page does after a sign-in,
// so that the benchmark can start zelvora and the floor already signed in.
//   zelvora_seed_token TOKEN   (the directory comes from XDG_DATA_HOME or HOME, as in zelvora)
#include <cstdio>
#include <string>

#include "floor_view.h"

namespace {

struct Seeding {
  std::string token;
  int status = 1;
};

void on_stored(GObject* view, GAsyncResult* result, gpointer data) {
  auto* seeding = static_cast<Seeding*>(data);
  zelvora::GErrorSlot error;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view),
                                                                          result, error.out());
  if (value) {
    seeding->status = 0;
    g_object_unref(value);
  } else {
    std::fprintf(stderr, "seed: %s\n", error.message());
  }
  gtk_main_quit();
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED)
    return;
  auto* seeding = static_cast<Seeding*>(data);
  // The token travels as an argument, never spliced into the script's text.
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "token", "s", seeding->token.c_str());
  webkit_web_view_call_async_javascript_function(
      view, "localStorage.setItem('zel_token', token); return true;", -1,
      g_variant_dict_end(&arguments), nullptr, nullptr, nullptr, on_stored, data);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: zelvora_seed_token TOKEN\n");
    return 2;
  }
  Seeding seeding{argv[1]};
  auto view = zelvora::bench::create_product_like_view();
  if (!view.ok()) {
    std::fprintf(stderr, "seed: %s\n", view.error().c_str());
    return 1;
  }
  GtkWidget* window = gtk_offscreen_window_new();
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view.value().get()));
  gtk_widget_show_all(window);
  g_signal_connect(view.value().get(), "load-changed", G_CALLBACK(on_load_changed), &seeding);
  zelvora::bench::load_start_page(view.value().get());
  gtk_main();
  gtk_widget_destroy(window);
  return seeding.status;
}
