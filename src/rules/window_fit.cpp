/*
 * Fits each axis on its own, capping the preferred and the minimum size at the work area less the
 * frame; a zero or negative work area leaves both as asked.
 */
#include "rules/window_fit.h"

#include <algorithm>

namespace zelvora {
namespace {

struct Side {
  int inner;
  int min_inner;
};

Side fit_side(int preferred, int minimum, int work_area, int frame) {
  if (work_area <= 0)
    return {preferred, minimum};
  // For example, a work area of 1000, a frame of 40, a preferred size of 1200 and a minimum of 800
  // give an inner size of 960 and a minimum of 800; room never drops below 1.
  const int room = std::max(1, work_area - std::max(0, frame));
  return {std::min(preferred, room), std::min(minimum, room)};
}

}  // namespace

WindowFit fit_to_work_area(Size preferred, Size minimum, Size work_area, Size frame) {
  const Side width = fit_side(preferred.width, minimum.width, work_area.width, frame.width);
  const Side height = fit_side(preferred.height, minimum.height, work_area.height, frame.height);
  return {{width.inner, height.inner}, {width.min_inner, height.min_inner}};
}

}  // namespace zelvora
