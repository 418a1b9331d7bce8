/*
 * Tests the gesture and dialog rules for guest pages: printing only right after user input, naming
 * the page that reported a dialog, and DialogStops, which counts dialogs per page until cleared.
 */
#include "rules/guest_gestures.h"

#include <gtest/gtest.h>

namespace zelvora {
namespace {

// Times in these cases are in microseconds.
constexpr int64_t kSecond = 1000 * 1000;

// Printing is allowed when now minus the last input lies between zero and one second inclusive.
// From 49 s to 50 s is exactly one second and passes, one microsecond earlier fails, and an input
// stamped after now fails.
TEST(GuestGesturesTest, PrintOnlyJustAfterTheUsersInput) {
  struct Case {
    const char* what;
    int64_t last_input;
    int64_t now;
    bool allowed;
  };
  const Case cases[] = {
      {"no input ever", 0, 50 * kSecond, false},
      {"a key just now", 50 * kSecond, 50 * kSecond + 2000, true},
      {"a click a second ago", 49 * kSecond, 50 * kSecond, true},
      {"a click a little more than a second ago", 49 * kSecond - 1, 50 * kSecond, false},
      {"an input after the print, from another clock", 51 * kSecond, 50 * kSecond, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(print_allowed(c.last_input, c.now), c.allowed) << c.what;
}

// A report names the asker only when it is recent and its text matches the message or it carries
// none. Half a second after passes, while more than a second after does not. Otherwise the asker
// is empty and the heading turns generic.
TEST(GuestGesturesTest, ADialogIsNamedOnlyByAReportJustBeforeItForItsText) {
  const DialogReport agent{"127.0.0.1:3080", std::string("Сеанс истёк"), 10 * kSecond};
  const DialogReport without_text{"127.0.0.1:3080", std::nullopt, 10 * kSecond};
  struct Case {
    const char* what;
    std::optional<DialogReport> report;
    const char* message;
    int64_t now;
    const char* asker;
  };
  const Case cases[] = {
      {"no report", std::nullopt, "Сеанс истёк", 10 * kSecond, ""},
      {"its report", agent, "Сеанс истёк", 10 * kSecond + 500, "127.0.0.1:3080"},
      {"a report of another text", agent, "Введите пароль", 10 * kSecond + 500, ""},
      {"a stale report", agent, "Сеанс истёк", 11 * kSecond + 1, ""},
      {"a report without the text", without_text, "anything", 10 * kSecond + 500, "127.0.0.1:3080"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dialog_asker(c.report, c.message, c.now), c.asker) << c.what;

  EXPECT_EQ(dialog_heading("127.0.0.1:3080"), "Страница 127.0.0.1:3080 сообщает:");
  EXPECT_EQ(dialog_heading(""), "Страница в окне сообщает:");
}

// The first dialog from a page shows plainly and later ones offer a stop. After stop, each dialog
// is answered at once, and clear forgets counts and stops for all pages.
TEST(GuestGesturesTest, APagesDialogsCanBeStoppedUntilTheWindowsPageLoadsAgain) {
  using Next = DialogStops::Next;
  DialogStops stops;
  EXPECT_EQ(stops.next("a:1"), Next::kShow);
  EXPECT_EQ(stops.next("b:2"), Next::kShow) << "each page counts its own";
  EXPECT_EQ(stops.next("a:1"), Next::kShowWithStop);
  EXPECT_EQ(stops.next(""), Next::kShow) << "an unnamed page is a page too";
  EXPECT_EQ(stops.next(""), Next::kShowWithStop);

  stops.stop("a:1");
  EXPECT_EQ(stops.next("a:1"), Next::kAnswerAtOnce);
  EXPECT_EQ(stops.next("a:1"), Next::kAnswerAtOnce);
  EXPECT_EQ(stops.next("b:2"), Next::kShowWithStop);

  stops.clear();
  EXPECT_EQ(stops.next("a:1"), Next::kShow);
}

}  // namespace
}  // namespace zelvora
