/*
 * Steps through a fixed table of levels, treating any level within kSameLevel of a step as that
 * step, and parses stored text with GLib's locale-independent number parser.
 */
#include "rules/zoom_level.h"

#include <glib.h>

#include <cmath>
#include <iterator>
#include <string>

namespace zelvora {
namespace {

constexpr double kSteps[] = {0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
// Levels read back from text or computed by the engine may differ from a step in the last digits.
constexpr double kSameLevel = 0.001;

}  // namespace

double zoom_in_step(double level) {
  for (double step : kSteps) {
    // For example, 1.1004 counts as 1.1, so zooming in gives 1.25; from 3.0 or above it returns
    // 3.0.
    if (step > level + kSameLevel)
      return step;
  }
  return kSteps[std::size(kSteps) - 1];
}

double zoom_out_step(double level) {
  for (auto step = std::rbegin(kSteps); step != std::rend(kSteps); ++step) {
    if (*step < level - kSameLevel)
      return *step;
  }
  return kSteps[0];
}

std::string zoom_percent(double level) {
  return std::to_string(std::lround(level * 100)) + " %";
}

double parse_zoom_level(std::string_view text) {
  std::string copy(text);
  const char* start = copy.c_str();
  char* end = nullptr;
  double level = g_ascii_strtod(start, &end);
  // Only trailing white space is allowed: any other trailing text, no number at all, NaN or
  // infinity gives the default.
  while (end && g_ascii_isspace(*end))
    ++end;
  if (end == start || *end != '\0' || !std::isfinite(level))
    return kDefaultZoom;
  if (level < kSteps[0] - kSameLevel || level > kSteps[std::size(kSteps) - 1] + kSameLevel)
    return kDefaultZoom;
  return level;
}

}  // namespace zelvora
