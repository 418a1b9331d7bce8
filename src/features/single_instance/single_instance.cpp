/*
 * Decides at start-up whether this process becomes the one running copy or hands its launch to the
 * copy already running, over the D-Bus session bus. register_single_instance checks the bus name
 * and object path made from the identifier, works out the session bus address, connects within a
 * time bound, exports the service object and only then asks the bus for the name without queueing.
 * Owning the name yields a BusInstanceLock that gives the name back when destroyed. If another
 * copy owns it, the service is torn down and a second connection forwards argv and the working
 * directory to the owner. Any bus trouble means an unprotected run, while bad names or a failed
 * forward fail start-up.
 */
#include "features/single_instance/single_instance.h"

#include <gio/gio.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "base/environment.h"
#include "base/gobject_ptr.h"
#include "base/utf8.h"
#include "features/single_instance/single_instance_connect.h"
#include "features/single_instance/single_instance_service.h"
#include "rules/single_instance_names.h"

namespace zelvora {

namespace {

// Name request flag and replies of the message bus.
constexpr guint32 kDoNotQueue = 4;
// The name request can only end in ownership, an existing owner or something else; every code
// other than these two is reported with its number further down.
constexpr guint32 kReplyPrimaryOwner = 1;
constexpr guint32 kReplyExists = 3;

constexpr const char* kInvalidAddress =
    "single-instance: invalid D-Bus session address, launching normally: ";
constexpr const char* kBusUnavailable =
    "single-instance: D-Bus session bus unavailable, launching normally: ";
constexpr const char* kForwardFailed = "failed to forward arguments to the running instance: ";

// getcwd fails with ERANGE while the buffer is too short, so the size doubles (256, 512, 1024,
// ...) until the path fits. Any other error, such as a removed directory, gives "" instead.
std::string working_directory() {
  std::string buffer(256, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE)
      return "";
    buffer.resize(buffer.size() * 2);
  }
  // getcwd writes a NUL-terminated path into the larger buffer, so cutting at the first NUL keeps
  // only the path.
  buffer.resize(buffer.find('\0'));
  return buffer;
}

// Lets go of the name over the connection that holds it; the answer is awaited and ignored.
void release_name(GDBusConnection* connection, const std::string& bus_name) {
  // No error slot is passed, so a failed release goes unreported; the reply is freed at once.
  GVariantPtr reply(g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "ReleaseName", g_variant_new("(s)", bus_name.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
      nullptr, nullptr));
}

// The destructor body runs before the members are destroyed, so the name is released while
// service_ still holds an open connection. After that the service unregisters its object and
// closes the connection.
class BusInstanceLock final : public InstanceLock {
 public:
  BusInstanceLock(std::unique_ptr<SingleInstanceService> service, std::string bus_name)
      : service_(std::move(service)), bus_name_(std::move(bus_name)) {}
  ~BusInstanceLock() override { release_name(service_->connection(), bus_name_); }

 private:
  std::unique_ptr<SingleInstanceService> service_;
  std::string bus_name_;
};

// `code` is empty when the call itself failed, and `error` then holds its message.
struct NameReply {
  std::optional<guint32> code;
  std::string error;
};

NameReply request_name(GDBusConnection* connection, const std::string& bus_name) {
  GErrorSlot error;
  // With the reply type given as "(u)", a reply of any other shape comes back as an error rather
  // than as a value, so the g_variant_get below reads a well-formed reply.
  GVariantPtr reply(g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", bus_name.c_str(), kDoNotQueue), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, error.out()));
  if (!reply)
    return {std::nullopt, error.message()};
  guint32 code = 0;
  g_variant_get(reply.get(), "(u)", &code);
  return {code, ""};
}

// A D-Bus string must be valid UTF-8, while argv entries and paths are raw bytes. Each one
// therefore goes through to_valid_utf8 before being packed as "(ass)".
GVariant* request_parameters(const HandoffRequest& request) {
  GVariantBuilder argv;
  g_variant_builder_init(&argv, G_VARIANT_TYPE("as"));
  for (const std::string& arg : request.argv) {
    g_variant_builder_add(&argv, "s", to_valid_utf8(arg).c_str());
  }
  return g_variant_new("(ass)", &argv, to_valid_utf8(request.cwd).c_str());
}

// Opens a fresh connection, because the one that carried the name request was closed when the
// service was reset. The handoff counts as done once the owner's method returns without error.
RegistrationOutcome hand_off(const std::string& address, const std::string& bus_name,
                             const std::string& object_path, const HandoffRequest& request,
                             std::chrono::milliseconds connect_bound) {
  auto connected = connect_to_bus(address, connect_bound);
  if (auto* failure = std::get_if<BusConnectFailure>(&connected)) {
    return FailedOutcome{failure->message};
  }
  auto& connection = std::get<GRef<GDBusConnection>>(connected);
  GErrorSlot error;
  // No timeout of our own: the bus's default applies.
  GVariantPtr reply(g_dbus_connection_call_sync(
      connection.get(), bus_name.c_str(), object_path.c_str(), kSingleInstanceInterface,
      kSingleInstanceMethod, request_parameters(request), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
      nullptr, error.out()));
  if (!reply)
    return FailedOutcome{kForwardFailed + std::string(error.message())};
  return HandedOffOutcome{};
}

}  // namespace

// argv[0] is included, so the running copy receives the whole vector exactly as this process got
// it.
HandoffRequest current_handoff_request(int argc, char** argv) {
  HandoffRequest request;
  for (int i = 0; i < argc; ++i)
    request.argv.emplace_back(argv[i]);
  request.cwd = working_directory();
  return request;
}

RegistrationOutcome register_single_instance(RegistrationOptions options) {
  const std::string bus_name = single_instance_bus_name(options.identifier);
  const std::string object_path = single_instance_object_path(bus_name);
  // g_dbus_is_name also accepts unique names such as ":1.5", which cannot be requested, so those
  // are turned away here.
  if (!g_dbus_is_name(bus_name.c_str()) || g_dbus_is_unique_name(bus_name.c_str())) {
    return FailedOutcome{"invalid D-Bus bus name: " + bus_name};
  }
  if (!g_variant_is_object_path(object_path.c_str())) {
    return FailedOutcome{"invalid D-Bus object path: " + object_path};
  }

  // The address is worked out from the two environment values and the uid. Problems with it are
  // not fatal: they lead to an unprotected run.
  const std::string address = session_bus_address(environment_value("DBUS_SESSION_BUS_ADDRESS"),
                                                  environment_value("XDG_RUNTIME_DIR"), getuid());
  if (!g_dbus_is_address(address.c_str())) {
    return UnprotectedOutcome{kInvalidAddress + ("\"" + address + "\" is not a D-Bus address")};
  }
  GErrorSlot address_error;
  if (!g_dbus_is_supported_address(address.c_str(), address_error.out())) {
    return UnprotectedOutcome{kInvalidAddress + std::string(address_error.message())};
  }

  // An unreachable or silent bus means no protection, not a failed start.
  auto connected = connect_to_bus(address, options.connect_bound);
  if (auto* failure = std::get_if<BusConnectFailure>(&connected)) {
    return UnprotectedOutcome{kBusUnavailable + failure->message};
  }
  // Export first, so that a call arriving as soon as the name is ours finds the object.
  auto started = SingleInstanceService::start(std::move(std::get<GRef<GDBusConnection>>(connected)),
                                              object_path, std::move(options.callback));
  if (auto* failure = std::get_if<SingleInstanceService::Failure>(&started)) {
    return UnprotectedOutcome{kBusUnavailable + failure->message};
  }
  auto service = std::move(std::get<std::unique_ptr<SingleInstanceService>>(started));

  const NameReply reply = request_name(service->connection(), bus_name);
  // Comparing the optional with a number is false when it is empty, so a failed call skips both
  // checks and reaches the `!reply.code` branch.
  if (reply.code == kReplyPrimaryOwner) {
    return OwnerOutcome{std::make_unique<BusInstanceLock>(std::move(service), bus_name)};
  }
  if (reply.code == kReplyExists) {
    // Resetting unregisters the object and closes this connection before the forward, so this copy
    // no longer serves anything.
    service.reset();
    return hand_off(address, bus_name, object_path, options.request, options.connect_bound);
  }
  if (!reply.code)
    return UnprotectedOutcome{kBusUnavailable + reply.error};
  // For example, a bus that reports this connection already owning the name ends up here.
  return UnprotectedOutcome{std::string(kBusUnavailable) +
                            "the bus answered the name request with " +
                            std::to_string(*reply.code)};
}

}  // namespace zelvora
