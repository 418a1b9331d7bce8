#include "features/context_menu/context_menu.h"

#include <utility>
#include <vector>

#include "base/gobject_ptr.h"

namespace zelvora {
namespace {

// The engine's items that work here, with their Russian labels: its own translation lacks some.
// A spelling suggestion is the word itself, so it keeps the engine's label (nullptr).
struct KeptItem {
  WebKitContextMenuAction action;
  const char* label;
};

constexpr KeptItem kKeptItems[] = {
    {WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, nullptr},
    {WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND, "Нет вариантов"},
    {WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING, "Пропустить слово"},
    {WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING, "Добавить в словарь"},
    {WEBKIT_CONTEXT_MENU_ACTION_CUT, "Вырезать"},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY, "Копировать"},
    {WEBKIT_CONTEXT_MENU_ACTION_PASTE, "Вставить"},
    {WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, "Выделить всё"},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, "Копировать ссылку"},
    {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, "Сохранить ссылку как…"},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD, "Копировать изображение"},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD, "Копировать адрес изображения"},
    {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK, "Сохранить изображение как…"},
};

const KeptItem* kept_item(WebKitContextMenuAction action) {
  for (const KeptItem& kept : kKeptItems) {
    if (kept.action == action)
      return &kept;
  }
  return nullptr;
}

using ItemRef = GRef<WebKitContextMenuItem>;

// The item to show in place of `item`, or none when it goes.
ItemRef replacement(WebKitContextMenuItem* item) {
  if (webkit_context_menu_item_is_separator(item))
    return ItemRef::ref_sink(webkit_context_menu_item_new_separator());
  if (webkit_context_menu_item_get_submenu(item))
    return {};
  const KeptItem* kept = kept_item(webkit_context_menu_item_get_stock_action(item));
  if (!kept)
    return {};
  if (!kept->label)
    return ItemRef::ref(item);
  return ItemRef::ref_sink(
      webkit_context_menu_item_new_from_stock_action_with_label(kept->action, kept->label));
}

// No separator first, last or twice in a row.
std::vector<ItemRef> tidy_separators(std::vector<ItemRef> items) {
  std::vector<ItemRef> tidy;
  for (ItemRef& item : items) {
    const bool separator = webkit_context_menu_item_is_separator(item.get());
    if (separator && (tidy.empty() || webkit_context_menu_item_is_separator(tidy.back().get())))
      continue;
    tidy.push_back(std::move(item));
  }
  if (!tidy.empty() && webkit_context_menu_item_is_separator(tidy.back().get()))
    tidy.pop_back();
  return tidy;
}

void add_action_item(WebKitContextMenu* menu, const char* name, const char* label,
                     void (*handler)(GSimpleAction*, GVariant*, ContextMenu*), ContextMenu* self) {
  auto action = GRef<GSimpleAction>::adopt(g_simple_action_new(name, nullptr));
  g_signal_connect(action.get(), "activate", as_callback(handler), self);
  webkit_context_menu_append(
      menu, webkit_context_menu_item_new_from_gaction(G_ACTION(action.get()), label, nullptr));
}

}  // namespace

ContextMenu::ContextMenu(WebKitWebView* view, ContextMenuActions actions)
    : actions_(std::move(actions)),
      context_menu_(view, "context-menu", &ContextMenu::on_context_menu, this) {}

gboolean ContextMenu::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                      WebKitHitTestResult* hit, ContextMenu* self) {
  std::vector<ItemRef> items;
  for (GList* link = webkit_context_menu_get_items(menu); link; link = link->next) {
    if (ItemRef item = replacement(WEBKIT_CONTEXT_MENU_ITEM(link->data)))
      items.push_back(std::move(item));
  }
  webkit_context_menu_remove_all(menu);
  for (ItemRef& item : tidy_separators(std::move(items)))
    webkit_context_menu_append(menu, item.get());
  self->add_own_items(menu, hit);
  // An empty menu is not shown at all.
  return webkit_context_menu_get_n_items(menu) == 0;
}

// On the page itself, away from links, images, media and fields, where the engine offered only
// navigation.
void ContextMenu::add_own_items(WebKitContextMenu* menu, WebKitHitTestResult* hit) {
  const guint context = webkit_hit_test_result_get_context(hit);
  const guint specific =
      WEBKIT_HIT_TEST_RESULT_CONTEXT_LINK | WEBKIT_HIT_TEST_RESULT_CONTEXT_IMAGE |
      WEBKIT_HIT_TEST_RESULT_CONTEXT_MEDIA | WEBKIT_HIT_TEST_RESULT_CONTEXT_EDITABLE;
  if (context & specific)
    return;
  if (webkit_context_menu_get_n_items(menu) > 0)
    webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
  add_action_item(menu, "find", "Найти…", &ContextMenu::on_find, this);
  if (context & WEBKIT_HIT_TEST_RESULT_CONTEXT_SELECTION)
    return;
  add_action_item(menu, "reload", "Обновить", &ContextMenu::on_reload, this);
}

void ContextMenu::on_find(GSimpleAction*, GVariant*, ContextMenu* self) {
  self->actions_.find();
}

void ContextMenu::on_reload(GSimpleAction*, GVariant*, ContextMenu* self) {
  self->actions_.reload();
}

std::shared_ptr<ContextMenu> attach_context_menu(WebKitWebView* view, ContextMenuActions actions) {
  return std::make_shared<ContextMenu>(view, std::move(actions));
}

}  // namespace zelvora
