// Which installed spelling dictionaries the window checks with: Russian and English at once.
#pragma once

#include <string>
#include <vector>

namespace zelvora {

// `installed` holds dictionary names as their files carry them ("ru_RU", "en_US", "en_GB").
// For each language the program's users write in, the preferred name when installed, else the
// first of that language in name order; a language with no dictionary is left out.
std::vector<std::string> pick_spelling_languages(std::vector<std::string> installed);

}  // namespace zelvora
