/*
 * Picks at most one installed spelling dictionary per wanted language, Russian then English: the
 * preferred regional name when installed, else the alphabetically first name of that language.
 */
#include "rules/spelling_languages.h"

#include <algorithm>
#include <string_view>

namespace zelvora {
namespace {

struct Wanted {
  std::string_view language;
  std::string_view preferred;
};

// Russian first: the users write in Russian with English terms mixed in.
constexpr Wanted kWanted[] = {{"ru", "ru_RU"}, {"en", "en_US"}};

bool is_of_language(const std::string& name, std::string_view language) {
  // The prefix must end at the end of the name or at "_" or "-", so "ru" matches "ru" and "ru-RU"
  // but not "rue".
  if (name.compare(0, language.size(), language) != 0)
    return false;
  return name.size() == language.size() || name[language.size()] == '_' ||
         name[language.size()] == '-';
}

}  // namespace

std::vector<std::string> pick_spelling_languages(std::vector<std::string> installed) {
  // Sorting makes the fallback deterministic: with "ru_UA" and "ru_BY" installed, "ru_BY" is
  // picked.
  std::sort(installed.begin(), installed.end());
  std::vector<std::string> picked;
  for (const Wanted& wanted : kWanted) {
    auto preferred = std::find(installed.begin(), installed.end(), wanted.preferred);
    if (preferred != installed.end()) {
      picked.push_back(*preferred);
      continue;
    }
    auto first = std::find_if(installed.begin(), installed.end(), [&](const std::string& name) {
      return is_of_language(name, wanted.language);
    });
    if (first != installed.end())
      picked.push_back(*first);
  }
  return picked;
}

}  // namespace zelvora
