// The page zoom levels the window steps through, and the stored level read back.
#pragma once

#include <string>
#include <string_view>

namespace zelvora {

inline constexpr double kDefaultZoom = 1.0;

// The next larger or smaller step from `level`, staying at the ends (50 % and 300 %). A level
// between two steps goes to the nearest step in that direction.
double zoom_in_step(double level);
double zoom_out_step(double level);

// The level as the window shows it: "110 %".
std::string zoom_percent(double level);

// The level kept in the state file: a number between the ends, else the default.
double parse_zoom_level(std::string_view text);

}  // namespace zelvora
