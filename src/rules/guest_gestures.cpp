/*
 * Decides whether a page may print or show a dialog, from caller-given microsecond times, and
 * counts each page's dialogs since the last load.
 */
#include "rules/guest_gestures.h"

namespace zelvora {
namespace {

// Zero means never, and a `since` later than `now` counts as outside the window.
bool within(int64_t since, int64_t now, int64_t limit) {
  return since > 0 && now >= since && now - since <= limit;
}

}  // namespace

bool print_allowed(int64_t last_input, int64_t now) {
  return within(last_input, now, kPrintAfterInputMicroseconds);
}

std::string dialog_asker(const std::optional<DialogReport>& report, const std::string& message,
                         int64_t now) {
  if (!report || !within(report->at, now, kDialogReportMicroseconds))
    return "";
  // A report without text matches any message; a report with different text belongs to another
  // dialog.
  if (report->text && *report->text != message)
    return "";
  return report->host;
}

std::string dialog_heading(const std::string& host) {
  if (host.empty())
    return "Страница в окне сообщает:";
  return "Страница " + host + " сообщает:";
}

DialogStops::Next DialogStops::next(const std::string& page) {
  if (stopped_.count(page))
    return Next::kAnswerAtOnce;
  // Counts before comparing, so a page's second dialog is the first one that offers the stop.
  return ++shown_[page] > 1 ? Next::kShowWithStop : Next::kShow;
}

void DialogStops::stop(const std::string& page) {
  stopped_.insert(page);
}

void DialogStops::clear() {
  shown_.clear();
  stopped_.clear();
}

}  // namespace zelvora
