// One press of Tab, given to a web view as the keyboard gives it.
#pragma once

#include <webkit2/webkit2.h>

namespace zelvora {

// The engine moves the focus as for the user's own Tab. A page in a frame of another origin
// may not move the focus by script until the user has pressed a key there; this press is one.
void press_tab(WebKitWebView* view);

}  // namespace zelvora
