/*
 * Turns on the web context's spell checking once the view's first page has finished loading.
 * installed_dictionaries lists dictionaries that have both a .dic and a matching .aff file.
 * enable_spelling passes the languages chosen from them as a NULL-terminated name array.
 * SpellingAfterFirstLoad listens for load-changed, disconnects at the first finished load and
 * queues a low-priority idle source that turns spelling on once.
 */
#include "features/spelling/spelling.h"

#include "rules/spelling_languages.h"

namespace zelvora {
namespace {

// Where Debian's hunspell dictionaries are, which the engine's spell checker reads.
const std::vector<std::string> kDictionaryFolders = {"/usr/share/hunspell", "/usr/share/myspell"};

bool has_suffix(const std::string& name, const char* suffix) {
  return g_str_has_suffix(name.c_str(), suffix);
}

// With no usable dictionary, the context is left exactly as it was.
void enable_spelling(WebKitWebContext* context) {
  std::vector<std::string> languages =
      pick_spelling_languages(installed_dictionaries(kDictionaryFolders));
  if (languages.empty())
    return;
  // The pointers point into `languages`, which stays alive until the WebKit calls below return.
  std::vector<const gchar*> names;
  for (const std::string& language : languages)
    names.push_back(language.c_str());
  // WebKit reads the language list up to this null terminator.
  names.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(context, names.data());
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

}  // namespace

std::vector<std::string> installed_dictionaries(const std::vector<std::string>& folders) {
  std::vector<std::string> found;
  for (const std::string& folder : folders) {
    GPtr<GDir, g_dir_close> dir(g_dir_open(folder.c_str(), 0, nullptr));
    if (!dir)
      continue;
    while (const gchar* entry = g_dir_read_name(dir.get())) {
      std::string file(entry);
      if (!has_suffix(file, ".dic"))
        continue;
      // "ru_RU.dic" minus its four-character suffix gives "ru_RU". A name installed in both
      // folders is listed twice.
      std::string name = file.substr(0, file.size() - 4);
      // A dictionary is its word list with its affix rules.
      GCharPtr rules(g_build_filename(folder.c_str(), (name + ".aff").c_str(), nullptr));
      if (g_file_test(rules.get(), G_FILE_TEST_EXISTS))
        found.push_back(name);
    }
  }
  return found;
}

SpellingAfterFirstLoad::SpellingAfterFirstLoad(WebKitWebView* view)
    : view_(GRef<WebKitWebView>::ref(view)),
      load_changed_(view, "load-changed", &SpellingAfterFirstLoad::on_load_changed, this) {}

void SpellingAfterFirstLoad::on_load_changed(WebKitWebView*, WebKitLoadEvent event,
                                             SpellingAfterFirstLoad* self) {
  if (event != WEBKIT_LOAD_FINISHED)
    return;
  // Disconnecting here means later loads and reloads never queue the idle step again.
  self->load_changed_.disconnect();
  // Once the page has had its turn to paint.
  GSource* idle = g_idle_source_new();
  // At low priority the idle source runs only after normal-priority work, such as drawing the
  // loaded page.
  g_source_set_priority(idle, G_PRIORITY_LOW);
  self->idle_ = attach_timer(idle, &SpellingAfterFirstLoad::on_idle, self);
}

gboolean SpellingAfterFirstLoad::on_idle(gpointer data) {
  auto* self = static_cast<SpellingAfterFirstLoad*>(data);
  enable_spelling(webkit_web_view_get_context(self->view_.get()));
  // Returning G_SOURCE_REMOVE makes the idle step run only once.
  return G_SOURCE_REMOVE;
}

std::shared_ptr<SpellingAfterFirstLoad> attach_spelling(WebKitWebView* view) {
  return std::make_shared<SpellingAfterFirstLoad>(view);
}

}  // namespace zelvora
