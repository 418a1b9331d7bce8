/*
 * Tests how a suggested download name is cut to one file name, and how UserRequests honours an
 * address noted as asked for by the user.
 */
#include <gtest/gtest.h>

#include "rules/download_name.h"
#include "rules/user_requests.h"

namespace zelvora {
namespace {

// Only the part after the last "/" or "\" is kept and control characters are removed; ".", ".."
// and an empty remainder become "download", while UTF-8 letters stay.
TEST(DownloadNameTest, TheNameStaysInTheChosenFolder) {
  struct Case {
    const char* suggested;
    const char* offered;
  };
  const Case cases[] = {
      {"report.txt", "report.txt"},
      {"../../.bashrc", ".bashrc"},
      {"/etc/passwd", "passwd"},
      {"a\\..\\b.sh", "b.sh"},
      {"..", "download"},
      {".", "download"},
      {"", "download"},
      {"dir/", "download"},
      {"bad\nname\x7f.txt", "badname.txt"},
      {"отчёт.pdf", "отчёт.pdf"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(safe_download_name(c.suggested), c.offered) << c.suggested;
}

// A noted address may be taken once until kLifetimeMicroseconds after noting, that moment
// included, and an empty one never. With kKept entries held, noting one more drops the oldest.
TEST(UserRequestsTest, AnAddressTheUserAskedForIsHonouredOnceWhileFresh) {
  constexpr int64_t kLife = UserRequests::kLifetimeMicroseconds;
  UserRequests asked;
  asked.note("http://a/file", 1000);
  EXPECT_FALSE(asked.take("http://a/other", 1000));
  EXPECT_TRUE(asked.take("http://a/file", 1000 + kLife));
  EXPECT_FALSE(asked.take("http://a/file", 1000 + kLife)) << "used up";

  asked.note("http://a/late", 0);
  EXPECT_FALSE(asked.take("http://a/late", kLife + 1)) << "expired";

  asked.note("", 0);
  EXPECT_FALSE(asked.take("", 0));

  for (size_t i = 0; i <= UserRequests::kKept; ++i)
    asked.note("http://a/" + std::to_string(i), 0);
  EXPECT_FALSE(asked.take("http://a/0", 0)) << "the oldest gives way";
  EXPECT_TRUE(asked.take("http://a/" + std::to_string(UserRequests::kKept), 0));
}

}  // namespace
}  // namespace zelvora
