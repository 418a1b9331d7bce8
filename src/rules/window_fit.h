// How large a window opens on the screen it is on.
#pragma once

namespace zelvora {

struct Size {
  int width = 0;
  int height = 0;
};

struct WindowFit {
  Size inner;
  Size min_inner;
};

// The inner size and the smallest inner size of a window on a work area (the screen less its
// panels), both in the desktop's logical pixels: the preferred size where it fits beside the
// window's frame, else the largest that fits; the minimum gives way only where the work area is
// smaller than it. An unknown work area (zero) keeps both as asked.
WindowFit fit_to_work_area(Size preferred, Size minimum, Size work_area, Size frame);

}  // namespace zelvora
