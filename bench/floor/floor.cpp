// The floor: the least a WebKitGTK 4.1 program can be while it shows what zelvora shows.
// One window with one web view set up as the product's (see floor_view.h), and nothing else:
// no tray icon, no single-instance handoff, no embedded-content scheme. The benchmark compares
// zelvora's start-up time and memory with this program's.
//   zelvora_floor [spelling]
// "spelling" turns the engine's spell checking on at once with the two dictionaries the product
// uses, to hold the product's memory against a bare window that has them too.
#include <cstdio>
#include <cstring>

#include "floor_view.h"

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  auto view = zelvora::bench::create_product_like_view();
  if (!view.ok()) {
    std::fprintf(stderr, "floor: %s\n", view.error().c_str());
    return 1;
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Zelvora floor");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 840);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view.value().get()));
  if (argc > 1 && std::strcmp(argv[1], "spelling") == 0) {
    WebKitWebContext* context = webkit_web_view_get_context(view.value().get());
    const gchar* languages[] = {"ru_RU", "en_US", nullptr};
    webkit_web_context_set_spell_checking_languages(context, languages);
    webkit_web_context_set_spell_checking_enabled(context, TRUE);
  }
  gtk_widget_show_all(window);
  zelvora::bench::load_start_page(view.value().get());
  gtk_main();
  return 0;
}
