/*
 * Rate-limits a notice; a refused take leaves the last showing time unchanged.
 */
#include "rules/notice_pace.h"

namespace zelvora {

bool NoticePace::take(int64_t now) {
  if (shown_at_ && now - *shown_at_ < interval_)
    return false;
  shown_at_ = now;
  return true;
}

}  // namespace zelvora
