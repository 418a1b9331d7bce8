/*
 * Checks the announcement rules through two pieces. spoken_text folds whitespace and cuts a text
 * to a character limit at a sentence or word end. AnnouncementQueue merges texts added within a
 * gap, lets assertive texts skip waiting for the previous one to be spoken, and reports when the
 * next text is due.
 */
#include "rules/announcement_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvora {
namespace {

TEST(AnnouncementQueueTest, TextIsFoldedAndCutAtASentence) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t limit;
    std::string said;
  };
  const std::string long_word(20, 'x');
  // Worked cut at limit 20: "Первое. Второе!" is 15 characters, and adding " Третье" reaches 22,
  // so the text ends after the exclamation mark. A dot between digits, as in 3.14, ends no
  // sentence, so that cut falls back to whole words plus an ellipsis.
  const Case cases[] = {
      {"whitespace folded", "  Ответ\n\n\tготов  ", 300, "Ответ готов"},
      {"control characters are spaces",
       "a\x01\x7f"
       "b",
       300, "a b"},
      {"short enough", "Первое. Второе.", 15, "Первое. Второе."},
      {"cut after the last sentence that fits", "Первое. Второе! Третье длинное.", 20,
       "Первое. Второе!"},
      {"a sentence ending at the limit", "Раз. Два. Три", 9, "Раз. Два."},
      {"a stop inside a word ends nothing", "Версия 3.14 вышла сегодня", 15, "Версия 3.14…"},
      {"no sentence: the last whole word", "один два три четыре", 11, "один два…"},
      {"one long word", long_word, 5, "xxxxx…"},
      {"counted in characters, not bytes", "ёёёё. жжжж", 6, "ёёёё."},
      {"nothing but space", " \n ", 300, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(spoken_text(c.text, c.limit), c.said) << c.name;
}

// One step of a walk through time: at `at` ms, a text is added (when `text` is set), then
// whatever falls due is taken.
struct Step {
  // Milliseconds on the queue's clock, passed both to add and to take_due.
  int64_t at;
  const char* text;
  Politeness politeness;
  const char* said;  // nullptr: nothing said at this step
};

// The walks imply 70 ms per character. The 25 characters of the long answer take 1750 ms, so
// polite "ещё" waits until then. Assertive "Ошибка" goes at the 350 ms gap, and its 6 characters
// (420 ms) hold "ещё" until 770.
TEST(AnnouncementQueueTest, StreamsMergeAssertiveGoesFirstAndTheRateHolds) {
  constexpr auto kPolite = Politeness::kPolite;
  constexpr auto kAssertive = Politeness::kAssertive;
  // "Один" takes 4 characters: spoken for 280 ms, within the gap of 350.
  struct Walk {
    const char* name;
    std::vector<Step> steps;
  };
  const Walk walks[] = {
      {"a polite text is said at once on a quiet queue", {{0, "Один", kPolite, "Один"}}},
      {"texts within the gap join and come after it",
       {{0, "Один", kPolite, "Один"},
        {100, "два", kPolite, nullptr},
        {200, "три", kPolite, nullptr},
        {349, nullptr, kPolite, nullptr},
        {350, nullptr, kPolite, "два три"}}},
      {"polite waits while the last is spoken",
       {{0, "Длинный ответ из двадцати", kPolite, "Длинный ответ из двадцати"},
        {400, "ещё", kPolite, nullptr},
        {1749, nullptr, kPolite, nullptr},
        {1750, nullptr, kPolite, "ещё"}}},
      {"assertive waits only for the gap, then the polite one follows",
       {{0, "Длинный ответ из двадцати", kPolite, "Длинный ответ из двадцати"},
        {100, "ещё", kPolite, nullptr},
        {200, "Ошибка", kAssertive, nullptr},
        {350, nullptr, kPolite, "Ошибка"},
        {700, nullptr, kPolite, nullptr},
        {770, nullptr, kPolite, "ещё"}}},
  };
  for (const Walk& walk : walks) {
    AnnouncementQueue queue;
    for (const Step& step : walk.steps) {
      if (step.text)
        queue.add(step.text, step.politeness, step.at);
      std::optional<std::string> said = queue.take_due(step.at);
      if (step.said)
        EXPECT_EQ(said.value_or("<nothing>"), step.said) << walk.name << " at " << step.at;
      else
        EXPECT_FALSE(said) << walk.name << " at " << step.at << ": " << *said;
    }
  }
}

TEST(AnnouncementQueueTest, WaitsOnlyWhileSomethingWaits) {
  AnnouncementQueue queue;
  EXPECT_FALSE(queue.next_due());
  queue.add("  \n", Politeness::kPolite, 0);
  EXPECT_FALSE(queue.next_due()) << "nothing to say is not an announcement";
  queue.add("Один", Politeness::kPolite, 0);
  EXPECT_EQ(queue.next_due(), 0);
  EXPECT_EQ(queue.take_due(0), "Один");
  EXPECT_FALSE(queue.next_due());
  queue.add("Два. " + std::string(400, 'b'), Politeness::kPolite, 10);
  // The last text was said at 0, so the merged one is due a gap later, not at its own time of 10.
  EXPECT_EQ(queue.next_due(), AnnouncementQueue::kGapMs);
  EXPECT_EQ(queue.take_due(AnnouncementQueue::kGapMs), "Два.") << "merged texts are cut as one";
}

}  // namespace
}  // namespace zelvora
