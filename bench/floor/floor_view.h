// The web view the way zelvora sets it up, for the bench programs beside it.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "base/gobject_ptr.h"
#include "base/result.h"

namespace zelvora::bench {

// The same data directory, integration script, cookie policy, new-window and permission
// refusal as the product's main window, and the same web sandbox rule (its switch included).
Result<GRef<WebKitWebView>> create_product_like_view();

// Loads the product's start address.
void load_start_page(WebKitWebView* view);

}  // namespace zelvora::bench
