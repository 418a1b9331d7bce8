#include "shell/data_dir_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "base/trial_write.h"
#include "rules/data_dir_keeping.h"

namespace zelvora {

void warn_if_data_dir_cannot_keep(const std::string& dir) {
  struct stat info {};
  if (stat(dir.c_str(), &info) != 0)
    return;
  DataDirState state;
  state.owner_uid = info.st_uid;
  state.user_uid = geteuid();
  state.write_error = trial_write_error(dir);
  if (auto why = why_data_dir_cannot_keep(state))
    std::fprintf(stderr, "web data will not be kept: the folder %s %s\n", dir.c_str(),
                 why->c_str());
}

}  // namespace zelvora
