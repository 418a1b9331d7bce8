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
