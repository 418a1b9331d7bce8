/*
 * Tests how the web data folder's path is chosen from XDG_DATA_HOME, HOME and the password
 * database's home, and that ensure_private_dir creates or tightens that folder to mode 0700
 * without touching its contents or another user's folder; a file in its place fails, and
 * create_web_context passes that failure on.
 */
#include "rules/web_data_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "shell/web_context.h"

namespace zelvora {
namespace {

struct DirCase {
  const char* name;
  DataDirInputs inputs;
  std::optional<std::string> expected;
};

TEST(WebDataDirTest, ResolvesFromTheEnvironmentAndPasswordDatabase) {
  // Each input is XDG_DATA_HOME, HOME, then the password database's home. An absolute
  // XDG_DATA_HOME wins, with a trailing slash dropped; anything else falls to HOME/.local/share,
  // an empty or unset HOME to the password database's home, and with none usable there is no path
  // at all.
  const DirCase cases[] = {
      {"absolute XDG_DATA_HOME", {"/tmp/x", "/home/u", "/pw"}, "/tmp/x/ru.zelvora.desktop"},
      {"absolute with slash", {"/tmp/x/", "/home/u", "/pw"}, "/tmp/x/ru.zelvora.desktop"},
      {"relative XDG_DATA_HOME",
       {"data", "/home/u", "/pw"},
       "/home/u/.local/share/ru.zelvora.desktop"},
      {"empty XDG_DATA_HOME", {"", "/home/u", "/pw"}, "/home/u/.local/share/ru.zelvora.desktop"},
      {"unset XDG_DATA_HOME",
       {nullptr, "/home/u", "/pw"},
       "/home/u/.local/share/ru.zelvora.desktop"},
      {"empty HOME", {nullptr, "", "/pw"}, "/pw/.local/share/ru.zelvora.desktop"},
      {"unset HOME", {nullptr, nullptr, "/pw"}, "/pw/.local/share/ru.zelvora.desktop"},
      {"no home at all", {"relative", "", nullptr}, std::nullopt},
  };
  for (const DirCase& c : cases) {
    EXPECT_EQ(resolve_web_data_dir(c.inputs, "ru.zelvora.desktop"), c.expected) << c.name;
  }
}

class PrivateDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zelvora-dir-test-XXXXXX";
    root_ = mkdtemp(pattern);
  }
  // rm -rf removes the whole tree, including folders made 0700 and the files in them.
  void TearDown() override { std::system(("rm -rf '" + root_ + "'").c_str()); }
  static mode_t mode_of(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    // 07777 keeps the permission bits together with setuid, setgid and sticky, so a stray special
    // bit also fails the 0700 checks.
    return info.st_mode & 07777;
  }
  std::string root_;
};

TEST_F(PrivateDirTest, CreatesMissingParentsPrivateToTheUser) {
  mode_t old_umask = umask(0);  // even a permissive umask must not open the folder up
  Status created = ensure_private_dir(root_ + "/a/b/ru.zelvora.desktop");
  umask(old_umask);
  ASSERT_TRUE(created.ok()) << created.error();
  // Intermediate parents are made private too, not only the last folder.
  EXPECT_EQ(mode_of(root_ + "/a"), 0700u);
  EXPECT_EQ(mode_of(root_ + "/a/b/ru.zelvora.desktop"), 0700u);
}

TEST_F(PrivateDirTest, AnExistingFolderOfTheUserIsMadePrivateAndKeepsItsFiles) {
  // Made wider by hand or by an older copy; the local storage in it is readable by all.
  for (mode_t mode : {0755u, 0750u, 0705u, 0777u, 0700u}) {
    const std::string dir = root_ + "/existing-" + std::to_string(mode);
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(chmod(dir.c_str(), mode), 0);
    std::ofstream(dir + "/cookies") << "kept";
    ASSERT_TRUE(ensure_private_dir(dir).ok());
    // std::oct prints the starting mode in octal, as it is written above.
    EXPECT_EQ(mode_of(dir), 0700u) << std::oct << mode;
    std::ifstream cookies(dir + "/cookies");
    std::string content;
    cookies >> content;
    EXPECT_EQ(content, "kept");
  }
}

TEST_F(PrivateDirTest, AnotherUsersFolderKeepsItsMode) {
  // Only root can hand a folder to another user with chown.
  if (geteuid() != 0)
    GTEST_SKIP() << "giving a folder to another user needs root";
  const std::string dir = root_ + "/theirs";
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  ASSERT_EQ(chown(dir.c_str(), 4242, 4242), 0);
  // A folder owned by someone else is not an error; it is left as it is.
  ASSERT_TRUE(ensure_private_dir(dir).ok());
  EXPECT_EQ(mode_of(dir), 0755u);
}

TEST_F(PrivateDirTest, AFileInTheWayFailsWithThePath) {
  const std::string blocked = root_ + "/ru.zelvora.desktop";
  std::ofstream(blocked) << "not a folder";
  Status created = ensure_private_dir(blocked);
  ASSERT_FALSE(created.ok());
  EXPECT_NE(created.error().find(blocked), std::string::npos) << created.error();

  // The web context, which creates the folder, passes the failure on.
  auto context = create_web_context(blocked + "/below");
  ASSERT_FALSE(context.ok());
  EXPECT_NE(context.error().find("cannot create the web data directory"), std::string::npos);
}

}  // namespace
}  // namespace zelvora
