/*
 * Decides the web-process sandbox from SandboxFacts alone, running its checks in a fixed order:
 * the explicit switches, Flatpak, the two helper programs, the folders and the display socket,
 * then the namespace limits. The first check that trips returns the verdict with its reason.
 * kProbe comes only from AppArmor or a seccomp filter, which the facts cannot settle.
 */
#include "rules/web_sandbox_rule.h"

namespace zelvora {
namespace {

using Verdict = SandboxDecision::Verdict;

// Unset, empty and "0" count as off; any other text, "false" included, counts as on.
bool switched_on(const std::optional<std::string>& value) {
  return value && !value->empty() && *value != "0";
}

bool setting_is(const std::optional<std::string>& setting, const char* value) {
  return setting && *setting == value;
}

// Why the sandbox cannot use the folder, or nothing when it can.
std::optional<std::string> folder_problem(const std::optional<SandboxFolder>& folder,
                                          const std::string& what, unsigned user_uid,
                                          bool written_into) {
  if (!folder)
    return std::nullopt;
  const std::string named = what + " " + folder->path;
  // A folder that cannot be entered is blamed on its owner when that owner is not the user, as in
  // "the runtime folder /run/x belongs to another user (uid 1001)".
  if (!folder->enterable) {
    if (folder->owner_uid != user_uid)
      return named + " belongs to another user (uid " + std::to_string(folder->owner_uid) + ")";
    return named + " cannot be opened";
  }
  // Writability and room are checked only for folders written into, and here only the runtime
  // folder is.
  if (written_into && !folder->writable)
    return named + " is not writable";
  if (written_into && !folder->has_room)
    return named + " is full";
  return std::nullopt;
}

std::optional<std::string> start_up_problem(const SandboxFacts& facts) {
  // The parent is checked before the data folder, so when the parent is closed it is named as the
  // cause rather than the folder inside it.
  if (auto problem = folder_problem(facts.data_dir_parent, "the folder", facts.user_uid, false))
    return *problem + ", which holds the web data folder";
  if (auto problem = folder_problem(facts.data_dir, "the web data folder", facts.user_uid, false))
    return problem;
  if (auto problem = folder_problem(facts.runtime_dir, "the runtime folder", facts.user_uid, true))
    return problem;
  if (facts.display_socket && !facts.display_socket_present)
    return "the display's socket " + *facts.display_socket + " is missing";
  return std::nullopt;
}

}  // namespace

SandboxDecision decide_web_sandbox(const SandboxFacts& facts) {
  // The switches come before everything else, so they disable the sandbox even inside Flatpak.
  if (switched_on(facts.own_switch))
    return {Verdict::kDisable, std::string("turned off by ") + kSandboxSwitch};
  if (setting_is(facts.webkit_switch, "1"))
    return {Verdict::kDisable, std::string("turned off by ") + kWebKitSandboxSwitch};
  // Inside Flatpak neither the helper programs nor the folders are checked.
  if (facts.in_flatpak)
    return {Verdict::kEnable, ""};
  if (!facts.bubblewrap_runs)
    return {Verdict::kDisable, std::string("bubblewrap is missing (") + kBubblewrapPath + ")"};
  if (!facts.dbus_proxy_runs)
    return {Verdict::kDisable, std::string("xdg-dbus-proxy is missing (") + kDbusProxyPath + ")"};
  if (auto problem = start_up_problem(facts))
    return {Verdict::kDisable, *problem};
  // Only an unprivileged bubblewrap needs a user namespace of its own.
  if (!facts.privileged) {
    if (setting_is(facts.max_user_namespaces, "0"))
      return {Verdict::kDisable, "user namespaces are turned off (user.max_user_namespaces = 0)"};
    if (setting_is(facts.unprivileged_userns_clone, "0"))
      return {Verdict::kDisable,
              "unprivileged user namespaces are turned off "
              "(kernel.unprivileged_userns_clone = 0)"};
    if (setting_is(facts.apparmor_restricts_userns, "1"))
      return {Verdict::kProbe, "AppArmor restricts unprivileged user namespaces"};
  }
  // A seccomp filter calls for a probe whether or not bubblewrap is privileged.
  if (facts.seccomp_filtered)
    return {Verdict::kProbe, "a seccomp filter may refuse namespaces"};
  return {Verdict::kEnable, ""};
}

}  // namespace zelvora
