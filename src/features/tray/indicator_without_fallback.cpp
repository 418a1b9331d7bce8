/*
 * Builds the tray indicator with the library's own constructor, or, on a display that is not X11,
 * as an instance of a subclass registered at run time whose fallback and unfallback functions do
 * nothing. The subclass takes the parent's class and instance sizes from the type system and
 * overwrites only the two function slots, so the rest of the parent's class set-up is kept.
 */
#include "features/tray/indicator_without_fallback.h"

#include <gdk/gdkx.h>

namespace zelvora {
namespace {

constexpr const char* kTypeName = "ZelvoraIndicatorWithoutFallback";

// The library's documented class structure up to the two overridable functions.
struct IndicatorClass {
  GObjectClass parent_class;
  void (*signal_slots[8])();  // seven signal slots and one reserved slot
  GtkStatusIcon* (*fallback)(GObject* indicator);
  void (*unfallback)(GObject* indicator, GtkStatusIcon* status_icon);
};

GtkStatusIcon* make_no_status_icon(GObject*) {
  return nullptr;
}

void drop_no_status_icon(GObject*, GtkStatusIcon*) {}

void init_class(gpointer klass, gpointer) {
  auto* indicator_class = static_cast<IndicatorClass*>(klass);
  indicator_class->fallback = make_no_status_icon;
  indicator_class->unfallback = drop_no_status_icon;
}

// Registered once per process; the type system keeps it by name.
GType without_fallback_type(GType parent) {
  if (GType known = g_type_from_name(kTypeName))
    return known;
  GTypeQuery query;
  g_type_query(parent, &query);
  // A parent class smaller than this layout would put the two slots past its end, so the subclass
  // is not made and the library's own constructor is used instead.
  if (query.class_size < sizeof(IndicatorClass))
    return G_TYPE_INVALID;
  return g_type_register_static_simple(parent, kTypeName, query.class_size, init_class,
                                       query.instance_size, nullptr, GTypeFlags(0));
}

}  // namespace

GObject* new_indicator(const IndicatorApi& api, const char* id, const char* icon_name,
                       const char* icon_theme_path) {
  GdkDisplay* display = gdk_display_get_default();
  // With no default display, or with an X11 one, the type stays invalid and the library's own
  // constructor runs.
  GType type = display && !GDK_IS_X11_DISPLAY(display) ? without_fallback_type(api.get_type())
                                                       : G_TYPE_INVALID;
  if (type == G_TYPE_INVALID)
    return api.new_with_path(id, icon_name, IndicatorApi::kCategoryApplicationStatus,
                             icon_theme_path);
  return G_OBJECT(g_object_new(type, "id", id, "category", "ApplicationStatus", "icon-name",
                               icon_name, "icon-theme-path", icon_theme_path, nullptr));
}

}  // namespace zelvora
