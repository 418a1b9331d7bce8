// The program as shipped on another start page (as zelvora_start_page_host), which also writes
// every context menu it would show on standard output instead of showing it, one line a menu:
//   menu <context>: <label> | <label> | ...
// <context> is the hit test's context flags (link, image, editable, selection, document), a
// separator is "-", and an item that cannot act now is in brackets: "[Вырезать]". Usage:
// zelvora_menu_probe_host URL SCRIPT_FILE
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

#include "app/run.h"
#include "base/signal_connection.h"
#include "features/main_window/main_window.h"
#include "start_page_args.h"

namespace {

std::string context_of(WebKitHitTestResult* hit) {
  std::string context;
  auto add = [&context](bool has, const char* name) {
    if (has)
      context += context.empty() ? name : std::string(",") + name;
  };
  add(webkit_hit_test_result_context_is_link(hit), "link");
  add(webkit_hit_test_result_context_is_image(hit), "image");
  add(webkit_hit_test_result_context_is_editable(hit), "editable");
  add(webkit_hit_test_result_context_is_selection(hit), "selection");
  return context.empty() ? "document" : context;
}

std::string label_of(WebKitContextMenuItem* item) {
  if (webkit_context_menu_item_is_separator(item))
    return "-";
  // The label is only readable through the item's older action object.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GtkAction* action = webkit_context_menu_item_get_action(item);
  const gchar* label = action ? gtk_action_get_label(action) : nullptr;
  G_GNUC_END_IGNORE_DEPRECATIONS
  GAction* gaction = webkit_context_menu_item_get_gaction(item);
  const std::string text = label ? label : "?";
  return !gaction || g_action_get_enabled(gaction) ? text : "[" + text + "]";
}

// Runs after the program's own handler, so it sees the menu as the user would.
gboolean print_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                    gpointer) {
  std::string line = "menu " + context_of(hit) + ":";
  const char* between = " ";
  for (GList* link = webkit_context_menu_get_items(menu); link; link = link->next) {
    line += between + label_of(WEBKIT_CONTEXT_MENU_ITEM(link->data));
    between = " | ";
  }
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  static const zelvora::StartPage page = start_page_from_args(argc, argv);
  char* program_only[] = {argv[0], nullptr};
  zelvora::run_with_setup(1, program_only, [](zelvora::Application& app) -> zelvora::Status {
    zelvora::Status set_up = zelvora::setup_app(app, page);
    if (!set_up.ok())
      return set_up;
    zelvora::Window* window = app.window(zelvora::kMainWindowLabel);
    zelvora::connect_for_life(window->web_view(), "context-menu", print_menu);
    return set_up;
  });
}
