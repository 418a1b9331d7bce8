// Whether WebKit's web-process sandbox can start here, decided from facts that cost no process.
// It must be known before the first web process: WebKit ends the whole program when bubblewrap or
// its D-Bus proxy fails to start.
#pragma once

#include <optional>
#include <string>

namespace zelvora {

// WebKit starts its sandbox with these fixed programs.
inline constexpr const char* kBubblewrapPath = "/usr/bin/bwrap";
inline constexpr const char* kDbusProxyPath = "/usr/bin/xdg-dbus-proxy";

// Setting this (to anything but "" or "0") runs web content without the sandbox on purpose.
inline constexpr const char* kSandboxSwitch = "ZELVORA_DISABLE_WEB_SANDBOX";
// WebKit's own switch: with "1" it never sandboxes, whatever the program asks.
inline constexpr const char* kWebKitSandboxSwitch = "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS";

// A folder the sandbox binds into web processes or makes its sockets in, as found.
struct SandboxFolder {
  std::string path;
  unsigned owner_uid = 0;
  bool enterable = true;  // the user may open it and look inside
  bool writable = true;   // the user may write into it
  bool has_room = true;   // a trial write went through
};

// What the rule reads. Kernel settings hold the text of their /proc/sys file, or nothing when
// this kernel has no such setting.
struct SandboxFacts {
  std::optional<std::string> own_switch;
  std::optional<std::string> webkit_switch;
  bool in_flatpak = false;  // Flatpak's own sandbox serves instead of bubblewrap
  bool bubblewrap_runs = false;
  bool dbus_proxy_runs = false;
  // Root, or a setuid bubblewrap: namespaces come without an unprivileged user namespace.
  bool privileged = false;
  std::optional<std::string> max_user_namespaces;        // user.max_user_namespaces
  std::optional<std::string> unprivileged_userns_clone;  // kernel.unprivileged_userns_clone
  std::optional<std::string> apparmor_restricts_userns;  // kernel.apparmor_restrict_...
  bool seccomp_filtered = false;  // a container's filter may refuse namespaces
  // What WebKit starts the sandbox with: when one is missing or not the user's, its launcher
  // fails and takes the whole program down.
  unsigned user_uid = 0;
  // The web data folder, when there is one, and the folder holding it: bound into the web
  // processes, so they must open; a read-only one serves.
  std::optional<SandboxFolder> data_dir;
  std::optional<SandboxFolder> data_dir_parent;
  std::optional<SandboxFolder> runtime_dir;   // where the D-Bus proxy writes its sockets
  std::optional<std::string> display_socket;  // the display's socket, when it has a file
  bool display_socket_present = true;
};

struct SandboxDecision {
  enum class Verdict {
    kEnable,
    kDisable,
    // The facts cannot tell (a security module or a filter may refuse namespaces): only
    // starting bubblewrap once can.
    kProbe,
  };
  Verdict verdict;
  std::string reason;  // why it is disabled or must be probed; empty when enabled
};

SandboxDecision decide_web_sandbox(const SandboxFacts& facts);

}  // namespace zelvora
