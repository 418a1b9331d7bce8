/*
 * Keeps up to kKept notes in arrival order; take() scans from the oldest and uses up the first
 * live note for the address.
 */
#include "rules/user_requests.h"

#include <utility>

namespace zelvora {

void UserRequests::note(std::string uri, int64_t now) {
  if (uri.empty())
    return;
  noted_.push_back({std::move(uri), now});
  // A seventeenth note pushes out the oldest one.
  if (noted_.size() > kKept)
    noted_.pop_front();
}

bool UserRequests::take(const std::string& uri, int64_t now) {
  for (auto it = noted_.begin(); it != noted_.end(); ++it) {
    if (it->uri == uri && now - it->at <= kLifetimeMicroseconds && now >= it->at) {
      noted_.erase(it);
      return true;
    }
  }
  return false;
}

}  // namespace zelvora
