#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <thread>

#include "single_instance.h"

namespace zelvora {
namespace {

constexpr const char* kForwardFailed = "failed to forward arguments to the running instance: ";
constexpr const char* kInvalidAddress = "single-instance: invalid D-Bus session address";
constexpr const char* kUnavailable = "single-instance: D-Bus session bus unavailable";

bool starts_with(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

// What the owner's callback saw, written on the bus thread.
struct Received {
  std::mutex mutex;
  std::vector<HandoffRequest> requests;
  std::thread::id thread;

  HandoffCallback callback() {
    return [this](const HandoffRequest& request) {
      std::lock_guard<std::mutex> lock(mutex);
      requests.push_back(request);
      thread = std::this_thread::get_id();
    };
  }
};

RegistrationOutcome register_as(const std::string& identifier, HandoffRequest request = {},
                                HandoffCallback callback = {}) {
  return register_single_instance(
      {identifier, std::move(request), std::move(callback), std::chrono::milliseconds(300)});
}

// A private session bus for each test; it is torn down with its daemon.
class SingleInstanceOnBus : public ::testing::Test {
 protected:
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

TEST_F(SingleInstanceOnBus, SecondLaunchHandsItsRequestToTheOwner) {
  Received received;
  auto first = register_as("ru.zelvora.test", {}, received.callback());
  ASSERT_TRUE(std::holds_alternative<OwnerOutcome>(first));

  HandoffRequest request{{"/usr/bin/zelvora", "--extra", "bad\xff"}, "/tmp/else\xfe"};
  auto second = register_as("ru.zelvora.test", request);
  ASSERT_TRUE(std::holds_alternative<HandedOffOutcome>(second))
      << std::get_if<FailedOutcome>(&second)->message;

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
  std::get<OwnerOutcome>(first).lock.reset();

  auto next = register_as("ru.zelvora.test");
  EXPECT_TRUE(std::holds_alternative<OwnerOutcome>(next));
}

TEST_F(SingleInstanceOnBus, OwnerThatDoesNotServeTheObjectFailsTheHandoff) {
  // A stranger holds the name but exports nothing, so the call gets an error reply.
  GError* error = nullptr;
  GDBusConnection* stranger = g_dbus_connection_new_for_address_sync(
      g_getenv("DBUS_SESSION_BUS_ADDRESS"),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  ASSERT_NE(stranger, nullptr) << error->message;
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

TEST(SingleInstanceIdentifier, InvalidBusNameFailsStartUp) {
  for (const char* identifier : {"", "9starts.with.digit", "two..dots"}) {
    auto outcome = register_as(identifier);
    EXPECT_TRUE(std::holds_alternative<FailedOutcome>(outcome)) << identifier;
  }
}

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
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
  SilentSocket() {
    char dir_template[] = "/tmp/zelvora-silent-XXXXXX";
    dir_ = mkdtemp(dir_template);
    path_ = dir_ + "/bus";
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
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

}  // namespace
}  // namespace zelvora
