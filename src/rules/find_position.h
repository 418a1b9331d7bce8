// Where the find bar stands among the matches on the page, and what it says about it. The engine
// tells only how many matches there are; the current one is counted here from where the search
// began, one step at a time, wrapping at the ends as the search does.
#pragma once

#include <string>

namespace zelvora {

class FindPosition {
 public:
  // What the next answer of the engine is to: a new search, or a step from the current match.
  void search() { asked_ = Asked::kSearch; }
  void next() { asked_ = Asked::kNext; }
  void previous() { asked_ = Asked::kPrevious; }

  // The engine found a match. After a search `count` is how many the page holds; a step's
  // answer counts only what it found, and the count of the search stands.
  void found(unsigned count);
  // The engine found nothing, or the search was cleared.
  void not_found();
  void clear();

  bool has_match() const;
  // "2 из 6", "не найдено", or nothing before the first answer.
  std::string label() const;

 private:
  enum class Asked { kNothing, kSearch, kNext, kPrevious };
  enum class Answer { kNone, kFound, kNotFound };

  Asked asked_ = Asked::kSearch;
  Answer answer_ = Answer::kNone;
  unsigned current_ = 0;
  unsigned count_ = 0;
};

}  // namespace zelvora
