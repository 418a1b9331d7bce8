// The main window: how it is found and how it is shaped.
#pragma once

#include "shell/window.h"

namespace zelvora {

inline constexpr const char* kMainWindowLabel = "main";
inline constexpr Size kMainWindowSize = {1280, 840};
inline constexpr Size kMainWindowMinSize = {980, 640};

}  // namespace zelvora
