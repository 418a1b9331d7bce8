/*
 * Turns the folder's owner and the results of a trial write and read into the reason it cannot
 * keep data. Ownership is checked first, then the write error by errno, and only then the read
 * error.
 */
#include "rules/data_dir_keeping.h"

#include <cerrno>
#include <cstring>

namespace zelvora {

std::optional<std::string> why_data_dir_cannot_keep(const DataDirState& state) {
  if (state.owner_uid != state.user_uid)
    return "belongs to another user (uid " + std::to_string(state.owner_uid) + ")";
  switch (state.write_error) {
    case 0:
      // A read error is reported only when the trial write went through; any write error takes
      // precedence.
      if (state.read_error)
        return std::string("is not readable");
      return std::nullopt;
    case EROFS:
      return std::string("is read-only");
    case ENOSPC:
    case EDQUOT:
      return std::string("is full");
    case EACCES:
    case EPERM:
      return std::string("is not writable");
    default:
      return std::string("cannot be written: ") + std::strerror(state.write_error);
  }
}

}  // namespace zelvora
