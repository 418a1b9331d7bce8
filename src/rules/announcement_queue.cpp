#include "rules/announcement_queue.h"

#include <glib.h>

#include <algorithm>

namespace zelvora {
namespace {

constexpr std::string_view kEllipsis = "…";

bool ends_sentence(gunichar c) {
  return c == '.' || c == '!' || c == '?' || c == 0x2026;  // … too
}

void append_joined(std::string& to, const std::string& text) {
  if (text.empty())
    return;
  if (!to.empty())
    to += ' ';
  to += text;
}

}  // namespace

std::string spoken_text(std::string_view text, std::size_t limit) {
  std::string folded;
  std::size_t chars = 0;
  // Byte lengths of `folded` up to the last sentence and the last whole word so far.
  std::size_t sentence_end = 0;
  std::size_t word_end = 0;
  bool space = false;
  bool after_stop = false;
  auto cut = [&] {
    if (sentence_end > 0)
      return folded.substr(0, sentence_end);
    return folded.substr(0, word_end > 0 ? word_end : folded.size()) + std::string(kEllipsis);
  };
  const char* p = text.data();
  const char* end = text.data() + text.size();
  while (p < end) {
    gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2))
      break;  // the text is valid UTF-8 where it comes from: nothing after a broken byte is read
    const char* next = g_utf8_next_char(p);
    if (g_unichar_isspace(c) || g_unichar_iscntrl(c)) {
      space = !folded.empty();
      p = next;
      continue;
    }
    if (space) {
      // A stop counts as a sentence's end only before a space: not in "3.14" or "example.ru".
      if (after_stop)
        sentence_end = folded.size();
      word_end = folded.size();
      if (chars + 1 > limit)
        return cut();
      folded += ' ';
      ++chars;
      space = false;
    }
    if (chars + 1 > limit)
      return cut();
    folded.append(p, next - p);
    ++chars;
    after_stop = ends_sentence(c);
    p = next;
  }
  return folded;
}

void AnnouncementQueue::add(std::string_view text, Politeness politeness, int64_t) {
  std::string folded = spoken_text(text, std::string_view::npos);
  append_joined(politeness == Politeness::kAssertive ? assertive_ : polite_, folded);
}

std::optional<int64_t> AnnouncementQueue::next_due() const {
  if (!assertive_.empty())
    return gap_until_;
  if (!polite_.empty())
    return std::max(gap_until_, speaking_until_);
  return std::nullopt;
}

std::optional<std::string> AnnouncementQueue::take_due(int64_t now) {
  std::optional<int64_t> due = next_due();
  if (!due || now < *due)
    return std::nullopt;
  std::string& waiting = assertive_.empty() ? polite_ : assertive_;
  std::string said = spoken_text(waiting);
  waiting.clear();
  const auto length = static_cast<int64_t>(g_utf8_strlen(said.c_str(), -1));
  gap_until_ = now + kGapMs;
  speaking_until_ = now + std::min(kLongestSpeechMs, length * kMsPerChar);
  return said;
}

}  // namespace zelvora
