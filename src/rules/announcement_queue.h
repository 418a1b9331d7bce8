// What the window says for a page to a screen reader, and when. A page's live region may change
// many times a second while a reply streams in; the reader hears it once it has settled, in one
// line, and never more than a few times a second.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvora {

enum class Politeness { kPolite, kAssertive };

// Longer texts are cut: the rest stays readable in the page.
inline constexpr std::size_t kSpokenLimit = 300;

// The text as a reader should hear it: every run of whitespace and control characters folded
// to one space, trimmed; longer than `limit` characters, it is cut after its last sentence that
// fits, or after its last whole word with "…" when no sentence ends early enough.
std::string spoken_text(std::string_view text, std::size_t limit = kSpokenLimit);

// Announcements waiting to be said. Times are milliseconds on any steady clock, given by the
// caller. A polite text waits until the one said before has had time to be spoken; an
// assertive one goes first and waits for nothing but the gap; texts that come while one waits
// join it.
class AnnouncementQueue {
 public:
  static constexpr int64_t kGapMs = 350;
  // A reader speaks about fourteen characters a second.
  static constexpr int64_t kMsPerChar = 70;
  static constexpr int64_t kLongestSpeechMs = 8000;

  void add(std::string_view text, Politeness politeness, int64_t now);
  // The text to say now, if one is due; it leaves the queue.
  std::optional<std::string> take_due(int64_t now);
  // When something waiting falls due, if anything waits.
  std::optional<int64_t> next_due() const;

 private:
  std::string polite_;
  std::string assertive_;
  // No announcement before this; no polite one before the last is spoken.
  int64_t gap_until_ = 0;
  int64_t speaking_until_ = 0;
};

}  // namespace zelvora
