/*
 * Checks how why_data_dir_cannot_keep turns the folder's owner, the current user and the error
 * numbers recorded for the folder into nothing when data can be kept, or a phrase saying why not.
 */
#include "rules/data_dir_keeping.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace zelvora {
namespace {

// Ownership is judged first, so another owner wins over any error. Then comes the write error:
// ENOSPC and EDQUOT mean full, EACCES and EPERM mean not writable, and any other gives its system
// text. The read error counts only when writing worked.
TEST(DataDirKeepingTest, SaysWhyTheFolderCannotKeepData) {
  struct Case {
    const char* name;
    DataDirState state;
    std::optional<std::string> why;
  };
  const Case cases[] = {
      {"the user's and writable", {1000, 1000, 0}, std::nullopt},
      {"another user's, even writable", {0, 1000, 0}, "belongs to another user (uid 0)"},
      {"another user's and not writable",
       {1001, 1000, EACCES},
       "belongs to another user (uid 1001)"},
      {"read-only mount", {1000, 1000, EROFS}, "is read-only"},
      {"no space", {1000, 1000, ENOSPC}, "is full"},
      {"over quota", {1000, 1000, EDQUOT}, "is full"},
      {"no write permission", {1000, 1000, EACCES}, "is not writable"},
      {"immutable", {1000, 1000, EPERM}, "is not writable"},
      {"anything else", {1000, 1000, EIO}, "cannot be written: Input/output error"},
      {"a file of mode 000", {1000, 1000, EACCES, EACCES}, "is not writable"},
      {"readable by nobody, writable", {1000, 1000, 0, EACCES}, "is not readable"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(why_data_dir_cannot_keep(c.state), c.why) << c.name;
}

}  // namespace
}  // namespace zelvora
