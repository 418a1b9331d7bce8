// The tray's menu: plain items with ids, reporting the chosen id.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/gobject_ptr.h"
#include "base/signal_connection.h"

namespace zelvora {

struct TrayMenuItem {
  std::string id;
  std::string text;
};

class TrayMenu {
 public:
  using ChoiceHandler = std::function<void(const std::string& id)>;

  // The items in order, enabled, with no accelerators, separators or submenus. GTK makes menus
  // and items or aborts, so there is no failure to report.
  static std::unique_ptr<TrayMenu> create(const std::vector<TrayMenuItem>& items,
                                          ChoiceHandler on_choice);

  ~TrayMenu();
  TrayMenu(const TrayMenu&) = delete;
  TrayMenu& operator=(const TrayMenu&) = delete;

  GtkMenu* gtk_menu() const { return menu_.get(); }

 private:
  struct Item {
    TrayMenu* menu;
    std::string id;
    SignalConnection activate;
  };
  static void on_activate(GtkMenuItem* widget, Item* item);

  explicit TrayMenu(ChoiceHandler on_choice) : on_choice_(std::move(on_choice)) {}

  ChoiceHandler on_choice_;
  GRef<GtkMenu> menu_;
  std::vector<std::unique_ptr<Item>> items_;
};

}  // namespace zelvora
