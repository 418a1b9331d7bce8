// What a page inside the window may do only on the user's word: print, and show dialogs that the
// user has not stopped. Pure decisions on times and names; the callers bring the clock.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace zelvora {

// A page's print() prints only this soon after a key or button the user pressed in the page.
inline constexpr int64_t kPrintAfterInputMicroseconds = 1000 * 1000;

// `last_input` is when the user last pressed a key or button in the page, 0 for never.
bool print_allowed(int64_t last_input, int64_t now);

// The program's own script, in the asking frame, reports the frame's host (and the dialog's
// text, where it could read it) just before the page's dialog call.
struct DialogReport {
  std::string host;
  std::optional<std::string> text;
  int64_t at = 0;
};

// A report counts only for the dialog right after it.
inline constexpr int64_t kDialogReportMicroseconds = 1000 * 1000;

// The host a dialog with `message`, asked for at `now`, is shown as coming from: the report's,
// when it came just before and (if it says) for this very text; otherwise none, "".
std::string dialog_asker(const std::optional<DialogReport>& report, const std::string& message,
                         int64_t now);

// The line above the page's text: which site's page speaks.
std::string dialog_heading(const std::string& host);

// Dialogs of each page (a host, "" for one the program could not name) since the window's page
// was last loaded: from the second on the user may stop them, and a stopped page's dialogs are
// answered at once.
class DialogStops {
 public:
  enum class Next { kShow, kShowWithStop, kAnswerAtOnce };

  // What to do with a dialog of `page` that asks now; it counts as shown unless answered.
  Next next(const std::string& page);
  void stop(const std::string& page);
  // The window's page loaded again.
  void clear();

 private:
  std::map<std::string, int> shown_;
  std::set<std::string> stopped_;
};

}  // namespace zelvora
