/*
 * Rebuilds the web view's context menu each time the engine offers one. Each engine item goes
 * through replacement(), which keeps, relabels or drops it according to kKeptItems. In an editable
 * field, undo and redo are spliced in ahead of the first cut, copy or paste item. The menu is then
 * emptied and refilled in a fixed order: the open-in-browser item for a link, then the kept items
 * with their separators tidied, then the page items. The added items are GSimpleActions whose
 * activate handlers call back through ContextMenuActions or run an editing command on the view.
 */
#include "features/context_menu/context_menu.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace zelvora {
namespace {

// The engine's items that work here, with their Russian labels: its own translation lacks some.
// A spelling suggestion is the word itself, so it keeps the engine's label (nullptr).
struct KeptItem {
  // The engine's stock action that this entry matches; kept_item() searches the table by it.
  WebKitContextMenuAction action;
  const char* label;
};

// Any stock action absent from this table is dropped from the menu, so listing an engine item here
// is what lets it appear.
constexpr KeptItem kKeptItems[] = {
    {WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, nullptr},
    {WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND, "Нет вариантов"},
    {WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING, "Пропустить слово"},
    {WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING, "Добавить в словарь"},
    {WEBKIT_CONTEXT_MENU_ACTION_CUT, "Вырезать"},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY, "Копировать"},
    {WEBKIT_CONTEXT_MENU_ACTION_PASTE, "Вставить"},
    {WEBKIT_CONTEXT_MENU_ACTION_DELETE, "Удалить"},
    {WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, "Выделить всё"},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, "Копировать ссылку"},
    {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, "Сохранить ссылку как…"},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD, "Копировать изображение"},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD, "Копировать адрес изображения"},
    {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK, "Сохранить изображение как…"},
};

// Undo and redo, which the engine does not offer: the editing command, the label.
struct EditItem {
  // Used both as the action name and as the action's string target, so on_edit receives the
  // command to run.
  const char* command;
  const char* label;
};

constexpr EditItem kEditItems[] = {
    {WEBKIT_EDITING_COMMAND_UNDO, "Отменить"},
    {WEBKIT_EDITING_COMMAND_REDO, "Повторить"},
};

// A linear search over the fourteen entries, run once for each engine item in each menu. nullptr
// means the item is not kept.
const KeptItem* kept_item(WebKitContextMenuAction action) {
  for (const KeptItem& kept : kKeptItems) {
    if (kept.action == action)
      return &kept;
  }
  return nullptr;
}

using ItemRef = GRef<WebKitContextMenuItem>;

// An item with no GAction counts as enabled.
bool item_enabled(WebKitContextMenuItem* item) {
  GAction* action = webkit_context_menu_item_get_gaction(item);
  return !action || g_action_get_enabled(action);
}

// Only a GSimpleAction can be switched; any other kind of action is left as it is.
void set_item_enabled(WebKitContextMenuItem* item, bool enabled) {
  GAction* action = webkit_context_menu_item_get_gaction(item);
  if (G_IS_SIMPLE_ACTION(action))
    g_simple_action_set_enabled(G_SIMPLE_ACTION(action), enabled);
}

// The item to show in place of `item`, or none when it goes. A relabelled item is made anew
// from the engine's action, which knows nothing of whether it can act here: it takes that from
// the engine's own item.
ItemRef replacement(WebKitContextMenuItem* item) {
  // Separators are made fresh, and tidy_separators decides later which of them stay.
  if (webkit_context_menu_item_is_separator(item))
    return ItemRef::ref_sink(webkit_context_menu_item_new_separator());
  // Submenus are dropped whole, whatever they hold.
  if (webkit_context_menu_item_get_submenu(item))
    return {};
  const KeptItem* kept = kept_item(webkit_context_menu_item_get_stock_action(item));
  if (!kept)
    return {};
  // A null label keeps the engine's own item. The added reference keeps it alive after
  // webkit_context_menu_remove_all empties the menu.
  if (!kept->label)
    return ItemRef::ref(item);
  ItemRef relabelled = ItemRef::ref_sink(
      webkit_context_menu_item_new_from_stock_action_with_label(kept->action, kept->label));
  // Carries over the engine item's state: for example, copy stays disabled while nothing is
  // selected.
  set_item_enabled(relabelled.get(), item_enabled(item));
  return relabelled;
}

bool is_separator(const ItemRef& item) {
  return webkit_context_menu_item_is_separator(item.get());
}

// No separator first, last or twice in a row.
std::vector<ItemRef> tidy_separators(std::vector<ItemRef> items) {
  // Example: [separator, Copy, separator, separator, Paste, separator] becomes [Copy, separator,
  // Paste]. The leading and doubled separators are skipped in the loop, and the trailing one is
  // popped below.
  std::vector<ItemRef> tidy;
  for (ItemRef& item : items) {
    if (is_separator(item) && (tidy.empty() || is_separator(tidy.back())))
      continue;
    tidy.push_back(std::move(item));
  }
  if (!tidy.empty() && is_separator(tidy.back()))
    tidy.pop_back();
  return tidy;
}

// Makes a one-off GSimpleAction named `name`, typed by the target when one is given, and wraps it
// in a menu item. Activating the item calls `handler` with `self` and the target.
template <typename Handler>
ItemRef action_item(const char* name, const char* label, Handler handler, ContextMenu* self,
                    GVariant* target = nullptr) {
  const GVariantType* type = target ? g_variant_get_type(target) : nullptr;
  auto action = GRef<GSimpleAction>::adopt(g_simple_action_new(name, type));
  g_signal_connect(action.get(), "activate", as_callback(handler), self);
  return ItemRef::ref_sink(
      webkit_context_menu_item_new_from_gaction(G_ACTION(action.get()), label, target));
}

void append(WebKitContextMenu* menu, const ItemRef& item) {
  webkit_context_menu_append(menu, item.get());
}

void append_separator(WebKitContextMenu* menu) {
  // Adds a separator only after some item, so link and page items never open the menu with one.
  if (webkit_context_menu_get_n_items(menu) > 0)
    webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
}

// Reply to webkit_web_view_can_execute_editing_command. `data` carries the reference taken when
// asking and releases it here. An error makes finish return FALSE, so the action stays disabled.
void on_can_edit(GObject* view, GAsyncResult* result, gpointer data) {
  GRef<GSimpleAction> action = GRef<GSimpleAction>::adopt(G_SIMPLE_ACTION(data));
  const gboolean can =
      webkit_web_view_can_execute_editing_command_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  g_simple_action_set_enabled(action.get(), can);
}

// Marks where undo and redo go: just before the first cut, copy or paste item.
bool is_editing_item(const ItemRef& item) {
  switch (webkit_context_menu_item_get_stock_action(item.get())) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The signal connection passes this object as `self` to on_context_menu.
ContextMenu::ContextMenu(WebKitWebView* view, ContextMenuActions actions)
    : view_(GRef<WebKitWebView>::ref(view)),
      actions_(std::move(actions)),
      context_menu_(view, "context-menu", &ContextMenu::on_context_menu, this) {}

gboolean ContextMenu::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                      WebKitHitTestResult* hit, ContextMenu* self) {
  std::vector<ItemRef> items;
  for (GList* link = webkit_context_menu_get_items(menu); link; link = link->next) {
    if (ItemRef item = replacement(WEBKIT_CONTEXT_MENU_ITEM(link->data)))
      items.push_back(std::move(item));
  }
  // Example: the engine gives [Cut, Copy, Paste, separator, Select all]. Undo, redo and a
  // separator go in before Cut. With no editing item, find_if returns end(), so they go last, and
  // tidy_separators then drops the trailing separator.
  if (webkit_hit_test_result_context_is_editable(hit)) {
    // Undo and redo lead the editing items; whether they can act is known a moment later.
    auto editing = std::find_if(items.begin(), items.end(), is_editing_item);
    std::vector<ItemRef> edits;
    for (const EditItem& edit : kEditItems) {
      // Each item its own action: the menu keeps its actions by name.
      ItemRef item = action_item(edit.command, edit.label, &ContextMenu::on_edit, self,
                                 g_variant_new_string(edit.command));
      GAction* action = webkit_context_menu_item_get_gaction(item.get());
      g_simple_action_set_enabled(G_SIMPLE_ACTION(action), FALSE);
      // Each action starts disabled and is enabled only if the engine answers that the command can
      // run now. The extra reference keeps the action alive until on_can_edit.
      webkit_web_view_can_execute_editing_command(self->view_.get(), edit.command, nullptr,
                                                  on_can_edit, g_object_ref(action));
      edits.push_back(std::move(item));
    }
    edits.push_back(ItemRef::ref_sink(webkit_context_menu_item_new_separator()));
    // `items` is not changed between find_if and this line, so `editing` is still a valid
    // position.
    items.insert(editing, edits.begin(), edits.end());
  }
  // The kept items already hold their own references, so emptying the menu does not lose them.
  webkit_context_menu_remove_all(menu);
  // The order is fixed: link items, then the kept items, then the page items. append_separator
  // puts a separator between groups only when something comes before it.
  self->add_link_items(menu, hit);
  for (ItemRef& item : tidy_separators(std::move(items)))
    append(menu, item);
  self->add_page_items(menu, hit);
  // An empty menu is not shown at all.
  return webkit_context_menu_get_n_items(menu) == 0;
}

// A link opens in the desktop's browser on the user's word, ahead of the engine's link items.
void ContextMenu::add_link_items(WebKitContextMenu* menu, WebKitHitTestResult* hit) {
  if (!webkit_hit_test_result_context_is_link(hit))
    return;
  const gchar* uri = webkit_hit_test_result_get_link_uri(hit);
  // With no predicate set, or when the predicate refuses the uri, the link gets no browser item.
  if (!uri || !actions_.may_open_in_browser || !actions_.may_open_in_browser(uri))
    return;
  append(menu, action_item("open-in-browser", "Открыть в браузере",
                           &ContextMenu::on_open_in_browser, this, g_variant_new_string(uri)));
  append_separator(menu);
}

// On the page itself, away from links, images, media and fields, where the engine offered only
// navigation.
void ContextMenu::add_page_items(WebKitContextMenu* menu, WebKitHitTestResult* hit) {
  const guint context = webkit_hit_test_result_get_context(hit);
  const guint specific =
      WEBKIT_HIT_TEST_RESULT_CONTEXT_LINK | WEBKIT_HIT_TEST_RESULT_CONTEXT_IMAGE |
      WEBKIT_HIT_TEST_RESULT_CONTEXT_MEDIA | WEBKIT_HIT_TEST_RESULT_CONTEXT_EDITABLE;
  // When any of these contexts is present, no page items are added; they appear only on the plain
  // page or on selected text.
  if (context & specific)
    return;
  append_separator(menu);
  // With a selection, only find is added: there are no history items and no reload.
  if (!(context & WEBKIT_HIT_TEST_RESULT_CONTEXT_SELECTION))
    add_history_items(menu, hit);
  append(menu, action_item("find", "Найти…", &ContextMenu::on_find, this));
  if (context & WEBKIT_HIT_TEST_RESULT_CONTEXT_SELECTION)
    return;
  append(menu, action_item("reload", "Обновить", &ContextMenu::on_reload, this));
}

void ContextMenu::add_history_items(WebKitContextMenu* menu, WebKitHitTestResult*) {
  // An unset predicate counts as false.
  const bool back = actions_.can_go_back && actions_.can_go_back();
  const bool away = actions_.away_from_agent && actions_.away_from_agent();
  if (back)
    append(menu, action_item("back", "Назад", &ContextMenu::on_back, this));
  if (away) {
    append(menu, action_item("return-to-agent", "Вернуться к агенту",
                             &ContextMenu::on_return_to_agent, this));
  }
  // Separates the history items from find, but only when at least one was added.
  if (back || away)
    append_separator(menu);
}

void ContextMenu::on_find(GSimpleAction*, GVariant*, ContextMenu* self) {
  self->actions_.find();
}

void ContextMenu::on_reload(GSimpleAction*, GVariant*, ContextMenu* self) {
  self->actions_.reload();
}

void ContextMenu::on_back(GSimpleAction*, GVariant*, ContextMenu* self) {
  self->actions_.go_back();
}

void ContextMenu::on_return_to_agent(GSimpleAction*, GVariant*, ContextMenu* self) {
  self->actions_.return_to_agent();
}

void ContextMenu::on_open_in_browser(GSimpleAction*, GVariant* uri, ContextMenu* self) {
  // The uri arrives as the action's target, set when the item was made in add_link_items.
  self->actions_.open_in_browser(g_variant_get_string(uri, nullptr));
}

void ContextMenu::on_edit(GSimpleAction*, GVariant* command, ContextMenu* self) {
  // The command string is the item's target, the same one used as the action name.
  webkit_web_view_execute_editing_command(self->view_.get(),
                                          g_variant_get_string(command, nullptr));
}

std::shared_ptr<ContextMenu> attach_context_menu(WebKitWebView* view, ContextMenuActions actions) {
  return std::make_shared<ContextMenu>(view, std::move(actions));
}

}  // namespace zelvora
