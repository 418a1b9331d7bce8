// Says when the web data folder cannot keep what the web view stores there: a sign-in then
// lasts only as long as the program runs, and nothing else would tell the user why.
#pragma once

#include <string>

namespace zelvora {

// Checks the existing folder with a trial write; where it cannot keep data, writes one line
// "web data will not be kept: the folder <dir> <why>" on standard error. The program goes on.
void warn_if_data_dir_cannot_keep(const std::string& dir);

}  // namespace zelvora
