// The addresses the user asked for with a click or a key, which may become downloads: a
// download of any other address was started by the page alone.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace zelvora {

class UserRequests {
 public:
  // A request is honoured for this long after the user asked: the time a slow answer may take.
  static constexpr int64_t kLifetimeMicroseconds = 120 * 1000 * 1000;
  static constexpr size_t kKept = 16;

  void note(std::string uri, int64_t now);
  // True once for an address noted within the lifetime; the note is then used up, so a page
  // cannot fetch the same address again as a second download.
  bool take(const std::string& uri, int64_t now);

 private:
  struct Noted {
    std::string uri;
    int64_t at;
  };
  std::deque<Noted> noted_;
};

}  // namespace zelvora
