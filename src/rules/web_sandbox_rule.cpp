#include "rules/web_sandbox_rule.h"

namespace zelvora {
namespace {

using Verdict = SandboxDecision::Verdict;

bool switched_on(const std::optional<std::string>& value) {
  return value && !value->empty() && *value != "0";
}

bool setting_is(const std::optional<std::string>& setting, const char* value) {
  return setting && *setting == value;
}

}  // namespace

SandboxDecision decide_web_sandbox(const SandboxFacts& facts) {
  if (switched_on(facts.own_switch))
    return {Verdict::kDisable, std::string("turned off by ") + kSandboxSwitch};
  if (setting_is(facts.webkit_switch, "1"))
    return {Verdict::kDisable, std::string("turned off by ") + kWebKitSandboxSwitch};
  if (facts.in_flatpak)
    return {Verdict::kEnable, ""};
  if (!facts.bubblewrap_runs)
    return {Verdict::kDisable, std::string("bubblewrap is missing (") + kBubblewrapPath + ")"};
  if (!facts.dbus_proxy_runs)
    return {Verdict::kDisable, std::string("xdg-dbus-proxy is missing (") + kDbusProxyPath + ")"};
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
  if (facts.seccomp_filtered)
    return {Verdict::kProbe, "a seccomp filter may refuse namespaces"};
  return {Verdict::kEnable, ""};
}

}  // namespace zelvora
