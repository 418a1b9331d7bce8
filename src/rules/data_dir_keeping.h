// Whether the web data folder can keep what the web view stores there (the session among it).
#pragma once

#include <optional>
#include <string>

namespace zelvora {

// What is known of the folder, or of a file in it, once it exists.
struct DataDirState {
  unsigned owner_uid = 0;
  unsigned user_uid = 0;
  int write_error = 0;  // errno of a trial write into it; 0 when it went through
  int read_error = 0;   // errno of reading it (a file of mode 000); 0 when it can be read
};

// Why the folder or file cannot keep data, as the end of a sentence naming it ("is
// read-only"), or nothing when it can.
std::optional<std::string> why_data_dir_cannot_keep(const DataDirState& state);

}  // namespace zelvora
