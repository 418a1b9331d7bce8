/*
 * Builds a GtkMenu of labelled items and connects each item's activate signal to an Item record,
 * which on_activate uses to report that item's id to the menu's handler.
 */
#include "features/tray/tray_menu.h"

namespace zelvora {

std::unique_ptr<TrayMenu> TrayMenu::create(const std::vector<TrayMenuItem>& items,
                                           ChoiceHandler on_choice) {
  std::unique_ptr<TrayMenu> menu(new TrayMenu(std::move(on_choice)));
  // ref_sink takes over the floating reference, so the menu stays alive until the destructor.
  menu->menu_ = GRef<GtkMenu>::ref_sink(GTK_MENU(gtk_menu_new()));
  for (const TrayMenuItem& item : items) {
    GtkWidget* widget = gtk_menu_item_new_with_label(item.text.c_str());
    gtk_widget_set_sensitive(widget, TRUE);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu->menu_.get()), widget);
    // Each Item lives on the heap, so the pointer given to the signal stays valid as the vector
    // grows.
    auto binding = std::make_unique<Item>(Item{menu.get(), item.id, {}});
    binding->activate = SignalConnection(widget, "activate", on_activate, binding.get());
    menu->items_.push_back(std::move(binding));
  }
  gtk_widget_show_all(GTK_WIDGET(menu->menu_.get()));
  return menu;
}

TrayMenu::~TrayMenu() {
  items_.clear();
  // A menu lives in a popup window of GTK's own, which dropping our reference alone would leave.
  if (menu_)
    gtk_widget_destroy(GTK_WIDGET(menu_.get()));
}

void TrayMenu::on_activate(GtkMenuItem*, Item* item) {
  if (item->menu->on_choice_)
    item->menu->on_choice_(item->id);
}

}  // namespace zelvora
