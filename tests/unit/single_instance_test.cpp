/*
 * These tests run single-instance registration against several buses: a private session bus from
 * GTestDBus, addresses that are malformed, unreachable or never answer, and a dbus-daemon whose
 * policy denies the name. Each test checks which outcome variant comes back. The first
 * registration becomes owner and a second one hands its argv and cwd to the owner's callback.
 * Invalid names or an owner without the object give a failure, and an unusable bus gives an
 * unprotected run with a warning. Received collects callback calls under a mutex, because they
 * arrive on a bus thread. The other helpers set the environment and build the faulty buses.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <mutex>
#include <thread>

#include "base/gobject_ptr.h"
#include "features/single_instance/single_instance.h"
#include "features/single_instance/single_instance_service.h"

namespace zelvora {
namespace {

// Only the start of each message is compared; the rest depends on the bus error.
constexpr const char* kForwardFailed = "failed to forward arguments to the running instance: ";
constexpr const char* kInvalidAddress = "single-instance: invalid D-Bus session address";
constexpr const char* kUnavailable = "single-instance: D-Bus session bus unavailable";

// rfind from position 0 can only match at the start, so this is a prefix test; an empty prefix
// always matches.
bool starts_with(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

// What the owner's callback saw, written on the bus thread.
struct Received {
  std::mutex mutex;
  std::vector<HandoffRequest> requests;
  std::thread::id thread;

  // The lambda captures this, so Received must outlive the registration that holds the callback.
  HandoffCallback callback() {
    return [this](const HandoffRequest& request) {
      std::lock_guard<std::mutex> lock(mutex);
      requests.push_back(request);
      thread = std::this_thread::get_id();
    };
  }
};

// Every registration gets a 300 ms bound, which limits how long the silent-socket case waits.
// Request and callback default to empty.
RegistrationOutcome register_as(const std::string& identifier, HandoffRequest request = {},
                                HandoffCallback callback = {}) {
  return register_single_instance(
      {identifier, std::move(request), std::move(callback), std::chrono::milliseconds(300)});
}

// A private session bus for each test; it is torn down with its daemon.
class SingleInstanceOnBus : public ::testing::Test {
 protected:
  // g_test_dbus_up starts a private daemon and sets DBUS_SESSION_BUS_ADDRESS to it, which both
  // registration and connect_to_test_bus then read.
  void SetUp() override {
    bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus_);
  }
  void TearDown() override {
    g_test_dbus_down(bus_);
    g_object_unref(bus_);
  }
  GTestDBus* bus_ = nullptr;
};

GDBusConnection* connect_to_test_bus() {
  GError* error = nullptr;
  // These flags make the connection a normal bus client with its own unique name, so it can
  // request names and call other peers.
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      g_getenv("DBUS_SESSION_BUS_ADDRESS"),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  EXPECT_NE(connection, nullptr) << error->message;
  return connection;
}

// The request holds invalid UTF-8 in argv and cwd; the owner receives each bad byte as U+FFFD (EF
// BF BD). The count is checked right after the second registration, so the handoff is expected to
// be recorded by then, on a thread other than the test's.
TEST_F(SingleInstanceOnBus, SecondLaunchHandsItsRequestToTheOwner) {
  Received received;
  auto first = register_as("ru.zelvora.test", {}, received.callback());
  ASSERT_TRUE(std::holds_alternative<OwnerOutcome>(first));

  HandoffRequest request{{"/usr/bin/zelvora", "--extra", "bad\xff"}, "/tmp/else\xfe"};
  auto second = register_as("ru.zelvora.test", request);
  ASSERT_TRUE(std::holds_alternative<HandedOffOutcome>(second))
      << std::get_if<FailedOutcome>(&second)->message;

  // Locked because the callback writes from the bus thread.
  std::lock_guard<std::mutex> lock(received.mutex);
  ASSERT_EQ(received.requests.size(), 1u);
  EXPECT_EQ(received.requests[0].argv,
            (std::vector<std::string>{"/usr/bin/zelvora", "--extra", "bad\xef\xbf\xbd"}));
  EXPECT_EQ(received.requests[0].cwd, "/tmp/else\xef\xbf\xbd");
  EXPECT_NE(received.thread, std::this_thread::get_id()) << "served on the caller's thread";
}

TEST_F(SingleInstanceOnBus, ReleasedNameGoesToTheNextLaunch) {
  auto first = register_as("ru.zelvora.test");
  ASSERT_TRUE(std::holds_alternative<OwnerOutcome>(first));
  // Resetting the owner's lock gives up the name, so the next registration becomes the owner.
  std::get<OwnerOutcome>(first).lock.reset();

  auto next = register_as("ru.zelvora.test");
  EXPECT_TRUE(std::holds_alternative<OwnerOutcome>(next));
}

// A plain connection takes the name but exports nothing. The next registration sees the name held
// and tries to hand off, and the error reply turns into a FailedOutcome prefixed with
// kForwardFailed.
TEST_F(SingleInstanceOnBus, OwnerThatDoesNotServeTheObjectFailsTheHandoff) {
  // A stranger holds the name but exports nothing, so the call gets an error reply.
  GDBusConnection* stranger = connect_to_test_bus();
  ASSERT_NE(stranger, nullptr);
  GVariant* reply = g_dbus_connection_call_sync(
      stranger, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", "ru.zelvora.test.SingleInstance", 4u), nullptr,
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  ASSERT_NE(reply, nullptr);
  g_variant_unref(reply);

  auto outcome = register_as("ru.zelvora.test", {{"zelvora"}, "/"});
  ASSERT_TRUE(std::holds_alternative<FailedOutcome>(outcome));
  EXPECT_TRUE(starts_with(std::get<FailedOutcome>(outcome).message, kForwardFailed))
      << std::get<FailedOutcome>(outcome).message;

  g_dbus_connection_close_sync(stranger, nullptr, nullptr);
  g_object_unref(stranger);
}

// Each call has either the wrong arguments (too few, swapped, none) or an unknown member. Every
// call must get an error reply, and the callback must never be reached.
TEST_F(SingleInstanceOnBus, CallsWithAWrongBodyOrMemberNeverReachTheCallback) {
  Received received;
  auto owner = register_as("ru.zelvora.test", {}, received.callback());
  ASSERT_TRUE(std::holds_alternative<OwnerOutcome>(owner));
  GDBusConnection* caller = connect_to_test_bus();
  struct Case {
    const char* method;
    const char* body;  // GVariant text
  };
  const Case cases[] = {
      {"ExecuteCallback", "('/',)"},
      {"ExecuteCallback", "('/', ['zelvora'])"},  // the right types in the wrong order
      {"ExecuteCallback", nullptr},
      {"Frobnicate", "(['zelvora'], '/')"},
  };
  for (const Case& c : cases) {
    GVariant* body = c.body ? g_variant_parse(nullptr, c.body, nullptr, nullptr, nullptr) : nullptr;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        caller, "ru.zelvora.test.SingleInstance", "/ru/zelvora/test/SingleInstance",
        "org.SingleInstance.DBus", c.method, body, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        &error);
    EXPECT_EQ(reply, nullptr) << c.method << " " << (c.body ? c.body : "()");
    if (error)
      g_error_free(error);
    if (body)
      g_variant_unref(body);
  }
  {
    std::lock_guard<std::mutex> lock(received.mutex);
    EXPECT_TRUE(received.requests.empty());
  }
  g_dbus_connection_close_sync(caller, nullptr, nullptr);
  g_object_unref(caller);
}

// An object with the same interface is first registered at the path with an empty vtable, so
// SingleInstanceService::start cannot export its own there and must return Failure.
TEST_F(SingleInstanceOnBus, ObjectThatCannotBeServedIsReported) {
  // Something else already serves the interface at the path on this connection.
  GDBusConnection* connection = connect_to_test_bus();
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
      "<node><interface name='org.SingleInstance.DBus'/></node>", nullptr);
  const GDBusInterfaceVTable vtable{};
  guint taken =
      g_dbus_connection_register_object(connection, "/ru/zelvora/test/SingleInstance",
                                        node->interfaces[0], &vtable, nullptr, nullptr, nullptr);
  ASSERT_NE(taken, 0u);

  auto started = SingleInstanceService::start(GRef<GDBusConnection>::ref(connection),
                                              "/ru/zelvora/test/SingleInstance", nullptr);
  EXPECT_TRUE(std::holds_alternative<SingleInstanceService::Failure>(started));

  g_dbus_connection_unregister_object(connection, taken);
  g_dbus_node_info_unref(node);
  g_dbus_connection_close_sync(connection, nullptr, nullptr);
  g_object_unref(connection);
}

// Empty, digit-led and empty-element names break the D-Bus bus name rules, and each must give
// FailedOutcome.
TEST(SingleInstanceIdentifier, InvalidBusNameFailsStartUp) {
  for (const char* identifier : {"", "9starts.with.digit", "two..dots"}) {
    auto outcome = register_as(identifier);
    EXPECT_TRUE(std::holds_alternative<FailedOutcome>(outcome)) << identifier;
  }
}

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  // Saves the old value, if any; a null value unsets the variable. The destructor puts back the
  // saved value or unsets it again. name_ is kept as a pointer, so the name must outlive the
  // object.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name))
      old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A unix socket that accepts connections into its backlog and never says a word.
class SilentSocket {
 public:
  // Binds a unix socket at <dir>/bus and listens without ever accepting. Clients connect into the
  // backlog, but the D-Bus handshake never gets a reply.
  SilentSocket() {
    char dir_template[] = "/tmp/zelvora-silent-XXXXXX";
    dir_ = mkdtemp(dir_template);
    path_ = dir_ + "/bus";
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // One byte is left free, and address{} already zeroed it, so the path stays terminated.
    path_.copy(address.sun_path, sizeof(address.sun_path) - 1);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(fd_, 4);
  }
  ~SilentSocket() {
    close(fd_);
    unlink(path_.c_str());
    rmdir(dir_.c_str());
  }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  std::string path_;
  int fd_ = -1;
};

// A malformed or empty address gives the invalid-address warning. An unreachable path, a runtime
// dir with no bus, or a socket that never answers gives the unavailable warning. In every case the
// outcome is unprotected, not failed.
TEST(SingleInstanceWithoutBus, RunsUnprotectedWithAWarning) {
  SilentSocket silent;
  const std::string silent_address = "unix:path=" + silent.dir() + "/bus";
  struct Case {
    std::optional<std::string> dbus_address;
    std::optional<std::string> runtime_dir;
    const char* warning;
  };
  const Case cases[] = {
      {"this is not an address", std::nullopt, kInvalidAddress},
      {"", std::nullopt, kInvalidAddress},
      {"unix:path=/nonexistent/zelvora/bus", std::nullopt, kUnavailable},
      // Nobody listens at XDG_RUNTIME_DIR/bus.
      {std::nullopt, "/nonexistent/zelvora", kUnavailable},
      // Accepts but never answers: given up after the bound.
      {silent_address, std::nullopt, kUnavailable},
  };
  // Both variables are set or unset per case, and restored when the ScopedEnv objects end at the
  // close of each iteration.
  for (const Case& c : cases) {
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS",
                      c.dbus_address ? c.dbus_address->c_str() : nullptr);
    ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime_dir ? c.runtime_dir->c_str() : nullptr);
    auto outcome = register_as("ru.zelvora.test");
    ASSERT_TRUE(std::holds_alternative<UnprotectedOutcome>(outcome))
        << c.dbus_address.value_or("(unset)");
    EXPECT_TRUE(starts_with(std::get<UnprotectedOutcome>(outcome).warning, c.warning))
        << std::get<UnprotectedOutcome>(outcome).warning;
  }
}

// A session bus whose policy lets nobody own the test's name.
class RefusingBus {
 public:
  // Writes a session config that listens in a new temp dir, allows all else and denies ownership
  // of the test's bus name. It then starts dbus-daemon forked, printing its address and pid on
  // separate lines. Unless both lines are read, address_ stays empty, which the test asserts
  // against.
  RefusingBus() {
    GCharPtr dir(g_dir_make_tmp("zelvora-refusing-bus-XXXXXX", nullptr));
    dir_ = dir.get();
    config_ = dir_ + "/bus.conf";
    const std::string config =
        "<busconfig><type>session</type><listen>unix:dir=" + dir_ +
        "</listen><auth>EXTERNAL</auth><policy context='default'>"
        "<allow send_destination='*' eavesdrop='true'/><allow eavesdrop='true'/>"
        "<allow own='*'/><deny own='ru.zelvora.test.SingleInstance'/></policy></busconfig>";
    g_file_set_contents(config_.c_str(), config.c_str(), -1, nullptr);
    const std::string command =
        "dbus-daemon --fork --print-address=1 --print-pid=1 --config-file=" + config_;
    gchar* out = nullptr;
    g_spawn_command_line_sync(command.c_str(), &out, nullptr, nullptr, nullptr);
    GCharPtr owned(out);
    GStrvPtr lines(g_strsplit(out ? out : "", "\n", 3));
    if (lines.get()[0] && lines.get()[1]) {
      address_ = lines.get()[0];
      pid_ = std::atoi(lines.get()[1]);
    }
  }
  // The daemon is signalled only if a pid was parsed; the temp dir is removed in either case.
  ~RefusingBus() {
    if (pid_ > 0)
      kill(pid_, SIGTERM);
    GCharPtr remove(g_strdup_printf("rm -rf '%s'", dir_.c_str()));
    g_spawn_command_line_sync(remove.get(), nullptr, nullptr, nullptr, nullptr);
  }
  const std::string& address() const { return address_; }

 private:
  std::string dir_, config_, address_;
  int pid_ = -1;
};

// The bus is reachable but refuses the name, which is reported as unavailable and leaves the
// program to run unprotected.
TEST(SingleInstanceOnRefusingBus, NameRefusedRunsUnprotected) {
  RefusingBus bus;
  ASSERT_FALSE(bus.address().empty());
  ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str());
  auto outcome = register_as("ru.zelvora.test");
  ASSERT_TRUE(std::holds_alternative<UnprotectedOutcome>(outcome));
  EXPECT_TRUE(starts_with(std::get<UnprotectedOutcome>(outcome).warning, kUnavailable))
      << std::get<UnprotectedOutcome>(outcome).warning;
}

}  // namespace
}  // namespace zelvora
