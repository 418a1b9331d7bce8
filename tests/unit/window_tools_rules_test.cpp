#include <gtest/gtest.h>

#include "rules/spelling_languages.h"
#include "rules/zoom_level.h"

namespace zelvora {
namespace {

TEST(ZoomLevelTest, StepsStopAtTheEndsAndLevelsBetweenStepsGoToTheNextOne) {
  struct Case {
    double level;
    double in;
    double out;
  };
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
  const Case cases[] = {
      {"1.25", 1.25}, {"1.25\n", 1.25}, {"0.5", 0.5},  {"3", 3.0},   {"", 1.0},
      {"abc", 1.0},   {"1.25x", 1.0},   {"nan", 1.0},  {"inf", 1.0}, {"0.1", 1.0},
      {"30", 1.0},    {"-1", 1.0},      {"1,25", 1.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(parse_zoom_level(c.text), c.level) << '"' << c.text << '"';
}

TEST(SpellingLanguagesTest, RussianAndEnglishFromWhatIsInstalled) {
  using Names = std::vector<std::string>;
  struct Case {
    Names installed;
    Names picked;
  };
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

}  // namespace
}  // namespace zelvora
