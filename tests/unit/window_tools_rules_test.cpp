/*
 * Table-driven unit tests for the window's rule functions: zoom stepping, parsing and display;
 * choosing spelling dictionaries; deciding which links may leave for the system browser; sizing
 * the window to the work area; the find bar's position label; and pacing notices. Each test feeds
 * its cases to one rule and compares the result, with the case's input streamed into the failure
 * message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/find_position.h"
#include "rules/link_target.h"
#include "rules/notice_pace.h"
#include "rules/spelling_languages.h"
#include "rules/window_fit.h"
#include "rules/zoom_level.h"

namespace zelvora {
namespace {

TEST(ZoomLevelTest, StepsStopAtTheEndsAndLevelsBetweenStepsGoToTheNextOne) {
  struct Case {
    double level;
    double in;
    double out;
  };
  // Levels between steps move to the neighbouring step: 1.3 goes in to 1.5 and out to 1.25, and
  // 1.1000001, just over 1.1, goes in to 1.25 and out to 1.0. At 3.0 zooming in stays put, and 0.3
  // goes to 0.5 both ways.
  const Case cases[] = {
      {1.0, 1.1, 0.9},  {0.5, 0.67, 0.5},       {3.0, 3.0, 2.5},
      {1.3, 1.5, 1.25}, {1.1000001, 1.25, 1.0}, {0.3, 0.5, 0.5},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(zoom_in_step(c.level), c.in) << c.level;
    EXPECT_DOUBLE_EQ(zoom_out_step(c.level), c.out) << c.level;
  }
}

TEST(ZoomLevelTest, ABadStateFileReadsAsTheDefault) {
  struct Case {
    const char* text;
    double level;
  };
  // A trailing newline is accepted, but any other trailing text, "nan", "inf", a comma as decimal
  // mark and values outside the range (0.1, 30, -1) all fall back to 1.0.
  const Case cases[] = {
      {"1.25", 1.25}, {"1.25\n", 1.25}, {"0.5", 0.5},  {"3", 3.0},   {"", 1.0},
      {"abc", 1.0},   {"1.25x", 1.0},   {"nan", 1.0},  {"inf", 1.0}, {"0.1", 1.0},
      {"30", 1.0},    {"-1", 1.0},      {"1,25", 1.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(parse_zoom_level(c.text), c.level) << '"' << c.text << '"';
}

TEST(ZoomLevelTest, ShownAsAWholePercentage) {
  EXPECT_EQ(zoom_percent(1.1), "110 %");
  EXPECT_EQ(zoom_percent(0.67), "67 %");
  // 1.0000001 shows as "100 %", so a tiny floating-point excess never appears as a fraction.
  EXPECT_EQ(zoom_percent(1.0000001), "100 %");
}

TEST(SpellingLanguagesTest, RussianAndEnglishFromWhatIsInstalled) {
  using Names = std::vector<std::string>;
  struct Case {
    Names installed;
    Names picked;
  };
  // Russian comes before English, and en_US wins over other English variants when present. Names
  // such as "rue" or "enx" that only begin with a language code are not taken.
  const Case cases[] = {
      {{"en_US", "ru_RU"}, {"ru_RU", "en_US"}},
      {{"en_GB", "en_US", "de_DE", "ru_RU"}, {"ru_RU", "en_US"}},
      {{"en_GB", "en_AU"}, {"en_AU"}},
      {{"ru"}, {"ru"}},
      {{"de_DE", "rue", "enx"}, {}},
      {{}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pick_spelling_languages(c.installed), c.picked);
}

TEST(LinkTargetTest, OnlyWebAddressesAndNeverTheProgramsOwnLinksWithATokenGoToTheBrowser) {
  // The program's own origins; a link to one of these carrying a token must stay inside the
  // window.
  const std::vector<std::string> own = {"http://127.0.0.1:4000/app/", "http://localhost:4000/"};
  struct Case {
    const char* uri;
    bool may_open;
  };
  // Scheme and host case does not matter, and a different port is not an own origin. A token is
  // found in the query or the fragment, in any letter case, percent-encoded, or as part of a
  // longer name such as access_token or zel_token. Schemes other than http and https, and
  // addresses with no host, are refused.
  const Case cases[] = {
      {"https://example.com/page", true},
      {"HTTP://Example.com/a?b=c#d", true},
      {"http://127.0.0.1:4000/", true},
      {"http://127.0.0.1:3080/c/new", true},
      // Another site's token is that site's business.
      {"https://example.com/reset?token=abc", true},
      // The account panel's "Админка" link and its kin.
      {"http://127.0.0.1:4000/admin#token=abc", false},
      {"http://localhost:4000/admin#token=abc", false},
      {"http://127.0.0.1:4000/admin?access_token=abc", false},
      {"http://127.0.0.1:4000/app/#/admin?Token=abc", false},
      {"http://127.0.0.1:4000/admin#tok%65n=abc", false},
      {"http://127.0.0.1:4000/admin?x=1&zel_token=abc", false},
      {"ftp://example.com/file", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"mailto:someone@example.com", false},
      {"zelvora://localhost/", false},
      {"about:blank", false},
      {"http://", false},
      {"not an address", false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(may_open_in_browser(c.uri, own), c.may_open) << c.uri;
}

TEST(WindowFitTest, TheWindowFitsTheWorkAreaAndKeepsItsMinimumWhereThereIsRoom) {
  const Size preferred{1280, 840};
  const Size minimum{980, 640};
  // The frame adds 30 to the height, so the inner height is bounded by the work area's height less
  // 30.
  const Size frame{0, 30};
  struct Case {
    const char* name;
    Size work_area;
    Size inner;
    Size min_inner;
  };
  // With 1366x740, 740 - 30 = 710 caps the height while the minimum 980x640 still fits. With
  // 700x450, inner is 700x420 and the minimum shrinks to match. A 0x0 area keeps the preferred
  // sizes, and 20 - 30 clamps the height to 1.
  const Case cases[] = {
      {"a large screen", {1920, 1170}, {1280, 840}, {980, 640}},
      {"just enough", {1280, 870}, {1280, 840}, {980, 640}},
      {"1366x768 less a panel", {1366, 740}, {1280, 710}, {980, 640}},
      {"1400x900 at scale 2", {700, 450}, {700, 420}, {700, 420}},
      {"1920x1080 at scale 2", {960, 540}, {960, 510}, {960, 510}},
      {"unknown", {0, 0}, {1280, 840}, {980, 640}},
      {"smaller than the frame", {100, 20}, {100, 1}, {100, 1}},
  };
  for (const Case& c : cases) {
    const WindowFit fit = fit_to_work_area(preferred, minimum, c.work_area, frame);
    EXPECT_EQ(fit.inner.width, c.inner.width) << c.name;
    EXPECT_EQ(fit.inner.height, c.inner.height) << c.name;
    EXPECT_EQ(fit.min_inner.width, c.min_inner.width) << c.name;
    EXPECT_EQ(fit.min_inner.height, c.min_inner.height) << c.name;
  }
}

TEST(FindPositionTest, CountsStepsFromWhereTheSearchBeganAndWrapsAtTheEnds) {
  // Each step: what was asked ('s' search, 'n' next, 'p' previous, '-' nothing), the engine's
  // answer (the count it reports, 0 for not found) and the label after it.
  struct Step {
    char asked;
    unsigned count;
    const char* label;
  };
  const std::vector<std::vector<Step>> cases = {
      {{'s', 3, "1 из 3"}, {'n', 1, "2 из 3"}, {'n', 1, "3 из 3"}, {'n', 1, "1 из 3"}},
      {{'s', 3, "1 из 3"}, {'p', 1, "3 из 3"}, {'p', 1, "2 из 3"}},
      {{'s', 0, "не найдено"}, {'s', 2, "1 из 2"}, {'s', 0, "не найдено"}},
      // A step from no match is a search of its own.
      {{'s', 0, "не найдено"}, {'n', 4, "1 из 4"}},
      {{'s', 3, "1 из 3"}, {'n', 1, "2 из 3"}, {'-', 1, "2 из 3"}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    FindPosition position;
    EXPECT_EQ(position.label(), "");
    for (const Step& step : cases[i]) {
      if (step.asked == 's')
        position.search();
      else if (step.asked == 'n')
        position.next();
      else if (step.asked == 'p')
        position.previous();
      // Every step, '-' included, is followed by the engine's answer, so '-' shows that an answer
      // with nothing asked leaves the label unchanged.
      if (step.count)
        position.found(step.count);
      else
        position.not_found();
      EXPECT_EQ(position.label(), step.label) << "case " << i << ", after '" << step.asked << "'";
    }
    // clear() resets to the same empty label as a new object.
    position.clear();
    EXPECT_EQ(position.label(), "");
  }
  // Two quick steps: each answer is to one of them, in turn.
  FindPosition position;
  position.search();
  position.found(3);
  // Both steps are asked before any answer arrives; the answers are applied in order, taking 1 of
  // 3 to 3 of 3 and then to 2 of 3.
  position.previous();
  position.previous();
  position.found(1);
  position.found(1);
  EXPECT_EQ(position.label(), "2 из 3");
}

TEST(NoticePaceTest, AtMostOnceInEachInterval) {
  // With an interval of 100, 1100 is let through because 100 has passed since 1000, and 1150 is
  // refused because the interval now counts from 1100.
  NoticePace pace(100);
  EXPECT_TRUE(pace.take(1000));
  EXPECT_FALSE(pace.take(1001));
  EXPECT_FALSE(pace.take(1099));
  EXPECT_TRUE(pace.take(1100));
  EXPECT_FALSE(pace.take(1150));
}

}  // namespace
}  // namespace zelvora
