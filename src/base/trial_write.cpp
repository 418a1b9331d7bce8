#include "base/trial_write.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace zelvora {
namespace {

// A block, the least a stored record takes: a full file system refuses it at once.
constexpr std::size_t kTrialBytes = 4096;

}  // namespace

int trial_write_error(const std::string& folder) {
  const std::string name = folder + "/.zelvora-write-check-XXXXXX";
  std::vector<char> path(name.begin(), name.end());
  path.push_back('\0');
  const int fd = g_mkstemp_full(path.data(), O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0)
    return errno;
  const std::vector<char> block(kTrialBytes, 0);
  const ssize_t written = write(fd, block.data(), block.size());
  // A short write is a file system that ran out of room on the way.
  const int error = written == ssize_t(block.size()) ? 0 : written < 0 ? errno : ENOSPC;
  close(fd);
  g_unlink(path.data());
  return error;
}

}  // namespace zelvora
