// Spell checking in every editable field of the window's pages, in Russian and English at once,
// with the dictionaries found installed. Turned on once the first page has loaded, so it never
// delays start-up; with no dictionary nothing changes and nothing is said.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "base/gobject_ptr.h"
#include "base/signal_connection.h"

namespace zelvora {

// Dictionary names ("ru_RU") of the hunspell dictionaries installed in `folders`.
std::vector<std::string> installed_dictionaries(const std::vector<std::string>& folders);

class SpellingAfterFirstLoad {
 public:
  explicit SpellingAfterFirstLoad(WebKitWebView* view);
  SpellingAfterFirstLoad(const SpellingAfterFirstLoad&) = delete;
  SpellingAfterFirstLoad& operator=(const SpellingAfterFirstLoad&) = delete;

 private:
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event,
                              SpellingAfterFirstLoad* self);
  static gboolean on_idle(gpointer self);

  GRef<WebKitWebView> view_;
  SignalConnection load_changed_;
  OwnedSource idle_;
};

std::shared_ptr<SpellingAfterFirstLoad> attach_spelling(WebKitWebView* view);

}  // namespace zelvora
