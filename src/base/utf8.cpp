/*
 * Copies g_utf8_make_valid's result into a std::string; an empty string when GLib returns null.
 */
#include "base/utf8.h"

#include <glib.h>

#include "base/gobject_ptr.h"

namespace zelvora {

std::string to_valid_utf8(std::string_view bytes) {
  GCharPtr valid(g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size())));
  return valid ? std::string(valid.get()) : std::string();
}

}  // namespace zelvora
