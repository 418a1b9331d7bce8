/*
 * Reads facts about the process, the kernel, the folders and the display socket, and hands them to
 * decide_web_sandbox. An undecided verdict is settled by actually starting bubblewrap once. Enable
 * turns WebKit's sandbox on; disable only prints the reason and leaves the context unchanged.
 * Facts that cannot be read stay empty instead of failing.
 */
#include "shell/web_sandbox.h"

#include <gdk/gdk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/environment.h"
#include "base/gobject_ptr.h"
#include "base/trial_write.h"
#include "rules/display_name.h"

namespace zelvora {
namespace {

// A file that cannot be read gives nothing. The text is cut at its first NUL byte.
std::optional<std::string> file_text(const char* path) {
  gchar* raw = nullptr;
  if (!g_file_get_contents(path, &raw, nullptr, nullptr))
    return std::nullopt;
  GCharPtr contents(raw);
  return std::string(contents.get());
}

// The first line of a small text file such as a /proc/sys setting, or nothing without the file.
std::optional<std::string> first_line(const char* path) {
  std::optional<std::string> text = file_text(path);
  // Without a newline, find returns npos and the min clamps it to the size, so nothing is erased.
  // For example, "1\n" becomes "1".
  if (text)
    text->erase(std::min(text->find('\n'), text->size()));
  return text;
}

bool runs(const char* program) {
  // This only checks that the path is executable by this process; nothing is started.
  return access(program, X_OK) == 0;
}

bool setuid_program(const char* program) {
  struct stat info {};
  return stat(program, &info) == 0 && (info.st_mode & S_ISUID) != 0;
}

// "Seccomp: 2" in the process status: a filter is installed.
bool seccomp_filtered() {
  // The leading newline keeps the match at the start of a line. atoi skips the whitespace after
  // the colon, so only a field whose value reads 2 counts.
  const std::string field = "\nSeccomp:";
  std::optional<std::string> status = file_text("/proc/self/status");
  std::size_t found = status ? status->find(field) : std::string::npos;
  return found != std::string::npos && std::atoi(status->c_str() + found + field.size()) == 2;
}

// What the sandbox needs of a folder; nothing when it cannot be found (WebKit then makes it, or
// the program has failed before, for a web data folder it could not make).
std::optional<SandboxFolder> folder_facts(const std::string& path, bool check_room) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0)
    return std::nullopt;
  SandboxFolder folder;
  folder.path = path;
  folder.owner_uid = info.st_uid;
  folder.enterable = access(path.c_str(), R_OK | X_OK) == 0;
  folder.writable = access(path.c_str(), W_OK) == 0;
  // Only a writable folder gets a trial write. Only ENOSPC or EDQUOT mark it as full; any other
  // error leaves has_room unchanged.
  if (check_room && folder.writable) {
    const int error = trial_write_error(path);
    folder.has_room = error != ENOSPC && error != EDQUOT;
  }
  return folder;
}

DisplayKind kind_of(GdkDisplay* display) {
  // The kind is chosen by the display's GObject type name, so any backend not named here is
  // kOther.
  const std::string type = G_OBJECT_TYPE_NAME(display);
  if (type == "GdkX11Display")
    return DisplayKind::kX11;
  if (type == "GdkWaylandDisplay")
    return DisplayKind::kWayland;
  return DisplayKind::kOther;
}

}  // namespace

SandboxFacts read_sandbox_facts(const std::optional<std::string>& data_dir) {
  SandboxFacts facts;
  facts.own_switch = environment_value(kSandboxSwitch);
  facts.webkit_switch = environment_value(kWebKitSandboxSwitch);
  facts.in_flatpak = access("/.flatpak-info", F_OK) == 0;
  facts.bubblewrap_runs = runs(kBubblewrapPath);
  facts.dbus_proxy_runs = runs(kDbusProxyPath);
  // Running as root and a setuid bubblewrap both count as privileged.
  facts.privileged = geteuid() == 0 || setuid_program(kBubblewrapPath);
  facts.max_user_namespaces = first_line("/proc/sys/user/max_user_namespaces");
  facts.unprivileged_userns_clone = first_line("/proc/sys/kernel/unprivileged_userns_clone");
  facts.apparmor_restricts_userns =
      first_line("/proc/sys/kernel/apparmor_restrict_unprivileged_userns");
  facts.seccomp_filtered = seccomp_filtered();

  facts.user_uid = geteuid();
  if (data_dir) {
    // The data folders are checked without a trial write; only the runtime folder below gets one.
    facts.data_dir = folder_facts(*data_dir, false);
    GCharPtr parent(g_path_get_dirname(data_dir->c_str()));
    facts.data_dir_parent = folder_facts(parent.get(), false);
  }
  const std::string runtime_dir = g_get_user_runtime_dir();
  facts.runtime_dir = folder_facts(runtime_dir, true);
  // Without a default display, both display socket facts stay empty.
  if (GdkDisplay* display = gdk_display_get_default()) {
    facts.display_socket =
        display_socket_file(kind_of(display), gdk_display_get_name(display), runtime_dir);
    // The socket counts as present only when a path was derived and a file exists there.
    facts.display_socket_present =
        facts.display_socket && access(facts.display_socket->c_str(), F_OK) == 0;
  }
  return facts;
}

Status probe_bubblewrap(const char* bubblewrap) {
  // The probe gives bubblewrap all new namespaces, a read-only root, and fresh /proc and /dev, and
  // runs `true` in them.
  const char* argv[] = {bubblewrap,
                        "--unshare-all",
                        "--die-with-parent",
                        "--ro-bind",
                        "/",
                        "/",
                        "--proc",
                        "/proc",
                        "--dev",
                        "/dev",
                        "true",
                        nullptr};
  gchar* raw_errors = nullptr;
  gint wait_status = 0;
  GErrorSlot error;
  // Standard output is discarded and standard error is captured. If bubblewrap cannot be spawned
  // at all, GLib's message is reported.
  if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL,
                    nullptr, nullptr, nullptr, &raw_errors, &wait_status, error.out()))
    return Failure{std::string("bubblewrap cannot start: ") + error.message()};
  GCharPtr errors(raw_errors);
  // Any non-zero exit or death by signal fails, reporting only the first line of what bubblewrap
  // wrote, or "it failed" if it wrote nothing.
  if (g_spawn_check_wait_status(wait_status, nullptr))
    return Ok{};
  std::string said(errors.get());
  said = said.substr(0, said.find('\n'));
  return Failure{"bubblewrap cannot start: " + (said.empty() ? "it failed" : said)};
}

void enable_web_sandbox_where_possible(WebKitWebContext* context,
                                       const std::optional<std::string>& data_dir) {
  SandboxDecision decision = decide_web_sandbox(read_sandbox_facts(data_dir));
  if (decision.verdict == SandboxDecision::Verdict::kProbe) {
    Status probed = probe_bubblewrap(kBubblewrapPath);
    // The probe replaces the undecided verdict. A failed probe's message becomes the reason that
    // gets printed.
    decision = probed.ok() ? SandboxDecision{SandboxDecision::Verdict::kEnable, ""}
                           : SandboxDecision{SandboxDecision::Verdict::kDisable, probed.error()};
  }
  if (decision.verdict == SandboxDecision::Verdict::kEnable) {
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    return;
  }
  // Every verdict other than enable ends here. The context keeps its default setting and the
  // program goes on without the sandbox.
  std::fprintf(stderr, "web sandbox unavailable: %s\n", decision.reason.c_str());
}

}  // namespace zelvora
