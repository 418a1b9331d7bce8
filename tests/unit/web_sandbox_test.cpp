/*
 * Tests the sandbox decision in three parts: decide_web_sandbox over SandboxFacts built from a
 * usable machine with one change each, read_sandbox_facts seeing a seccomp filter in a child
 * process, and probe_bubblewrap running a real or scripted bubblewrap. Each decision case checks
 * both the verdict and the exact reason text, which is empty whenever the sandbox is enabled.
 */
#include "shell/web_sandbox.h"

#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace zelvora {
namespace {

using Verdict = SandboxDecision::Verdict;

// A machine where the sandbox starts: both programs, a Debian kernel, an unprivileged user.
SandboxFacts usable() {
  SandboxFacts facts;
  facts.bubblewrap_runs = true;
  facts.dbus_proxy_runs = true;
  facts.max_user_namespaces = "63704";
  facts.unprivileged_userns_clone = "1";
  return facts;
}

// Starts from usable() and applies one change, so each case shows the effect of a single fact.
template <typename Change>
SandboxFacts usable_but(Change change) {
  SandboxFacts facts = usable();
  change(facts);
  return facts;
}

// A folder owned by user 1000 with its other fields at their defaults, which the cases treat as
// fit for the sandbox.
SandboxFolder open_folder(const std::string& path) {
  SandboxFolder folder;
  folder.path = path;
  folder.owner_uid = 1000;
  return folder;
}

// The same folder given to owner and made neither enterable nor writable.
SandboxFolder closed(const std::string& path, unsigned owner) {
  SandboxFolder folder = open_folder(path);
  folder.owner_uid = owner;
  folder.enterable = false;
  folder.writable = false;
  return folder;
}

// The usable machine as user 1000, with the folders and the display socket it starts with.
template <typename Change>
SandboxFacts with_folders(Change change) {
  SandboxFacts facts = usable();
  facts.user_uid = 1000;
  facts.data_dir = open_folder("/home/u/.local/share/ru.zelvora.desktop");
  facts.data_dir_parent = open_folder("/home/u/.local/share");
  facts.runtime_dir = open_folder("/run/user/1000");
  facts.display_socket = "/tmp/.X11-unix/X0";
  facts.display_socket_present = true;
  change(facts);
  return facts;
}

// One decision case: its name, the facts, and the verdict and reason expected.
struct RuleCase {
  const char* name;
  SandboxFacts facts;
  Verdict verdict;
  std::string reason;
};

TEST(WebSandboxRuleTest, DecidesFromTheSwitchesProgramsAndKernelSettings) {
  const std::string own_off = "turned off by ZELVORA_DISABLE_WEB_SANDBOX";
  const std::string no_bwrap = "bubblewrap is missing (/usr/bin/bwrap)";
  const std::string no_userns = "user namespaces are turned off (user.max_user_namespaces = 0)";
  const std::string no_clone =
      "unprivileged user namespaces are turned off (kernel.unprivileged_userns_clone = 0)";
  // Read together, the rows show that ZELVORA_DISABLE_WEB_SANDBOX with any value but empty or "0"
  // wins over every other fact, that WebKit's switch counts only as "1", and that each other fact
  // disables on its own, except the AppArmor restriction and a seccomp filter, which ask for a
  // probe.
  const RuleCase cases[] = {
      {"all in place", usable(), Verdict::kEnable, ""},
      {"settings this kernel lacks", usable_but([](SandboxFacts& f) {
         // Settings absent from the kernel count as allowing namespaces rather than as a refusal.
         f.max_user_namespaces.reset();
         f.unprivileged_userns_clone.reset();
       }),
       Verdict::kEnable, ""},
      {"own switch", usable_but([](SandboxFacts& f) { f.own_switch = "1"; }), Verdict::kDisable,
       own_off},
      {"own switch with any word", usable_but([](SandboxFacts& f) { f.own_switch = "yes"; }),
       Verdict::kDisable, own_off},
      {"own switch 0 leaves it on", usable_but([](SandboxFacts& f) { f.own_switch = "0"; }),
       Verdict::kEnable, ""},
      {"own switch empty leaves it on", usable_but([](SandboxFacts& f) { f.own_switch = ""; }),
       Verdict::kEnable, ""},
      {"own switch beats a missing bubblewrap", usable_but([](SandboxFacts& f) {
         // The switch is checked first, so its reason is the one given although bubblewrap is
         // missing too.
         f.own_switch = "1";
         f.bubblewrap_runs = false;
       }),
       Verdict::kDisable, own_off},
      {"WebKit's switch", usable_but([](SandboxFacts& f) { f.webkit_switch = "1"; }),
       Verdict::kDisable, "turned off by WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"},
      {"WebKit's switch other than 1", usable_but([](SandboxFacts& f) { f.webkit_switch = "0"; }),
       Verdict::kEnable, ""},
      {"no bubblewrap", usable_but([](SandboxFacts& f) { f.bubblewrap_runs = false; }),
       Verdict::kDisable, no_bwrap},
      {"no D-Bus proxy", usable_but([](SandboxFacts& f) { f.dbus_proxy_runs = false; }),
       Verdict::kDisable, "xdg-dbus-proxy is missing (/usr/bin/xdg-dbus-proxy)"},
      {"Flatpak needs neither", usable_but([](SandboxFacts& f) {
         // Inside Flatpak neither bubblewrap nor the D-Bus proxy is looked for.
         f.in_flatpak = true;
         f.bubblewrap_runs = false;
         f.dbus_proxy_runs = false;
       }),
       Verdict::kEnable, ""},
      {"no user namespaces", usable_but([](SandboxFacts& f) { f.max_user_namespaces = "0"; }),
       Verdict::kDisable, no_userns},
      {"no unprivileged clone",
       usable_but([](SandboxFacts& f) { f.unprivileged_userns_clone = "0"; }), Verdict::kDisable,
       no_clone},
      {"root needs no user namespace", usable_but([](SandboxFacts& f) {
         // A privileged process skips the namespace settings and the AppArmor restriction, all of
         // which would stop an unprivileged user here.
         f.privileged = true;
         f.max_user_namespaces = "0";
         f.unprivileged_userns_clone = "0";
         f.apparmor_restricts_userns = "1";
       }),
       Verdict::kEnable, ""},
      {"AppArmor restriction is probed",
       usable_but([](SandboxFacts& f) { f.apparmor_restricts_userns = "1"; }), Verdict::kProbe,
       "AppArmor restricts unprivileged user namespaces"},
      {"AppArmor without restriction",
       usable_but([](SandboxFacts& f) { f.apparmor_restricts_userns = "0"; }), Verdict::kEnable,
       ""},
      {"a seccomp filter is probed", usable_but([](SandboxFacts& f) { f.seccomp_filtered = true; }),
       Verdict::kProbe, "a seccomp filter may refuse namespaces"},
      {"a seccomp filter is probed for root too", usable_but([](SandboxFacts& f) {
         // Root is not excused from the seccomp probe, since a filter can refuse namespaces to it
         // too.
         f.privileged = true;
         f.seccomp_filtered = true;
       }),
       Verdict::kProbe, "a seccomp filter may refuse namespaces"},
      {"a known refusal needs no probe", usable_but([](SandboxFacts& f) {
         // When the settings already refuse namespaces the decision is final and the filter needs
         // no probe.
         f.seccomp_filtered = true;
         f.max_user_namespaces = "0";
       }),
       Verdict::kDisable, no_userns},
      {"folders and socket in order", with_folders([](SandboxFacts&) {}), Verdict::kEnable, ""},
      {"a read-only web data folder serves", with_folders([](SandboxFacts& f) {
         // Write access is required of neither the data folder nor its parent.
         f.data_dir->writable = false;
         f.data_dir_parent->writable = false;
       }),
       Verdict::kEnable, ""},
      {"a web data folder of another user, closed",
       with_folders([](SandboxFacts& f) { *f.data_dir = closed(f.data_dir->path, 0); }),
       Verdict::kDisable,
       "the web data folder /home/u/.local/share/ru.zelvora.desktop belongs "
       "to another user (uid 0)"},
      {"a web data folder of another user, open",
       with_folders([](SandboxFacts& f) { f.data_dir->owner_uid = 0; }), Verdict::kEnable, ""},
      {"a closed web data folder of the user's own",
       with_folders([](SandboxFacts& f) { *f.data_dir = closed(f.data_dir->path, 1000); }),
       Verdict::kDisable,
       "the web data folder /home/u/.local/share/ru.zelvora.desktop cannot be "
       "opened"},
      {"the folder holding it closed", with_folders([](SandboxFacts& f) {
         *f.data_dir_parent = closed("/home/u/.local/share", 0);
       }),
       Verdict::kDisable,
       "the folder /home/u/.local/share belongs to another user (uid 0), which "
       "holds the web data folder"},
      {"runtime folder full",
       with_folders([](SandboxFacts& f) { f.runtime_dir->has_room = false; }), Verdict::kDisable,
       "the runtime folder /run/user/1000 is full"},
      {"runtime folder not writable",
       with_folders([](SandboxFacts& f) { f.runtime_dir->writable = false; }), Verdict::kDisable,
       "the runtime folder /run/user/1000 is not writable"},
      {"display socket missing",
       with_folders([](SandboxFacts& f) { f.display_socket_present = false; }), Verdict::kDisable,
       "the display's socket /tmp/.X11-unix/X0 is missing"},
      {"a display without a socket file", with_folders([](SandboxFacts& f) {
         // With no socket path known there is nothing to check, so an absent socket does not
         // disable the sandbox.
         f.display_socket.reset();
         f.display_socket_present = false;
       }),
       Verdict::kEnable, ""},
      {"the switch beats a folder", with_folders([](SandboxFacts& f) {
         // The switch also comes before the folder checks, so a full runtime folder goes
         // unreported.
         f.own_switch = "1";
         f.runtime_dir->has_room = false;
       }),
       Verdict::kDisable, own_off},
      {"Flatpak binds none of them", with_folders([](SandboxFacts& f) {
         // In Flatpak the folder and socket checks are skipped, so a missing socket does not
         // matter.
         f.in_flatpak = true;
         f.display_socket_present = false;
       }),
       Verdict::kEnable, ""},
  };
  for (const RuleCase& c : cases) {
    SandboxDecision decision = decide_web_sandbox(c.facts);
    EXPECT_EQ(decision.verdict, c.verdict) << c.name;
    EXPECT_EQ(decision.reason, c.reason) << c.name;
  }
}

// Installs a filter that lets every call through, then exits 0 when the facts see a filter.
[[noreturn]] void exit_with_filtered_fact() {
  // A single BPF instruction returning SECCOMP_RET_ALLOW: the filter is present but refuses
  // nothing.
  sock_filter allow_all = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
  sock_fprog filter{1, &allow_all};
  // An unprivileged process may install a filter only after PR_SET_NO_NEW_PRIVS; exit code 2 keeps
  // a failed installation apart from 1, a filter not seen.
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0)
    std::exit(2);
  std::exit(read_sandbox_facts().seccomp_filtered ? 0 : 1);
}

// Containers filter system calls and may refuse namespaces that way: such a process must be
// recognised, so that bubblewrap is tried before WebKit relies on it.
TEST(WebSandboxFactsTest, AProcessUnderASeccompFilterIsSeenAsFiltered) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // GLib may have started a thread
  // A seccomp filter cannot be removed, so it is installed only in the child process EXPECT_EXIT
  // forks.
  EXPECT_EXIT(exit_with_filtered_fact(), ::testing::ExitedWithCode(0), "");
}

// Gives each test a fresh temporary folder for scripts that play bubblewrap, removed with
// everything in it afterwards.
class BubblewrapProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zelvora-sandbox-test-XXXXXX";
    root_ = mkdtemp(pattern);
  }
  void TearDown() override { std::system(("rm -rf '" + root_ + "'").c_str()); }
  // Writes body as a /bin/sh script, makes it executable and returns its path.
  std::string script(const std::string& name, const std::string& body) {
    const std::string path = root_ + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0755);
    return path;
  }
  std::string root_;
};

TEST_F(BubblewrapProbeTest, TheInstalledBubblewrapStarts) {
  // Runs the bubblewrap installed at kBubblewrapPath, so it passes only where that program exists
  // and may create namespaces.
  Status probed = probe_bubblewrap(kBubblewrapPath);
  EXPECT_TRUE(probed.ok()) << probed.error();
}

TEST_F(BubblewrapProbeTest, ARefusalCarriesTheFirstLineBubblewrapSaid) {
  // Only the first line of stderr goes into the error; the second line is there to show the rest
  // is dropped.
  const std::string refusing =
      script("bwrap",
             "echo 'bwrap: No permissions to create new namespace' >&2\necho more >&2\n"
             "exit 1");
  Status probed = probe_bubblewrap(refusing.c_str());
  ASSERT_FALSE(probed.ok());
  EXPECT_EQ(probed.error(),
            "bubblewrap cannot start: bwrap: No permissions to create new namespace");
}

TEST_F(BubblewrapProbeTest, ASilentFailureAndAMissingProgramAreFailuresToo) {
  // The script kills itself with SIGKILL, so it ends by signal and prints nothing, and the error
  // then says only that it failed.
  const std::string silent = script("silent", "kill -9 $$");
  Status killed = probe_bubblewrap(silent.c_str());
  ASSERT_FALSE(killed.ok());
  EXPECT_EQ(killed.error(), "bubblewrap cannot start: it failed");

  // A path with no program behind it fails with the same prefix; the rest of the message is not
  // fixed here.
  Status missing = probe_bubblewrap((root_ + "/none").c_str());
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("bubblewrap cannot start: "), std::string::npos);
}

}  // namespace
}  // namespace zelvora
