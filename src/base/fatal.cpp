/*
 * Writes one prefixed line to standard error and flushes it, so the text is out before fatal exits
 * with status 101.
 */
#include "base/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zelvora {

void report_fatal(std::string_view message) {
  std::string line = "zelvora: fatal: ";
  line.append(message);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void fatal(std::string_view message) {
  report_fatal(message);
  std::exit(kFatalExitStatus);
}

}  // namespace zelvora
