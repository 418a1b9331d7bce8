// Says when the web data folder cannot keep what the web view stores there: a sign-in then
// lasts only as long as the program runs, and nothing else would tell the user why.
#pragma once

#include <string>

namespace zelvora {

// Checks the existing folder with a trial write, then what the engine writes the local storage
// of `start_url`'s origin into: its folder, and its files where they exist. The first that
// cannot keep data is named in one line on standard error, "web data will not be kept: the
// folder <dir> <why>" (or "the file <path> <why>"), and the answer is false. The program goes on.
bool check_web_data_keeping(const std::string& dir, const std::string& start_url);

}  // namespace zelvora
