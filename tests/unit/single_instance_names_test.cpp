#include <gtest/gtest.h>

#include "base/utf8.h"
#include "rules/single_instance_names.h"

namespace zelvora {
namespace {

TEST(SingleInstanceNames, FormedFromTheIdentifier) {
  struct Case {
    const char* identifier;
    const char* bus_name;
    const char* object_path;
  };
  const Case cases[] = {
      {"ru.zelvora.desktop", "ru.zelvora.desktop.SingleInstance",
       "/ru/zelvora/desktop/SingleInstance"},
      // The bus name keeps "-"; only the path turns it into "_".
      {"com.my-app.x", "com.my-app.x.SingleInstance", "/com/my_app/x/SingleInstance"},
      // An identifier that already starts with "/" gets no second one.
      {"/odd", "/odd.SingleInstance", "/odd/SingleInstance"},
  };
  for (const Case& c : cases) {
    const std::string bus_name = single_instance_bus_name(c.identifier);
    EXPECT_EQ(bus_name, c.bus_name) << c.identifier;
    EXPECT_EQ(single_instance_object_path(bus_name), c.object_path) << c.identifier;
  }
}

TEST(SingleInstanceNames, SessionBusAddress) {
  struct Case {
    std::optional<std::string> dbus_address;
    std::optional<std::string> runtime_dir;
    const char* expected;
  };
  const Case cases[] = {
      {"unix:path=/x/bus", "/run/user/7", "unix:path=/x/bus"},
      // Set but unusable is still the value to use: it is checked, not replaced.
      {"", "/run/user/7", ""},
      {std::nullopt, "/run/user/7", "unix:path=/run/user/7/bus"},
      {std::nullopt, "/tmp/a,b;c=d", "unix:path=/tmp/a%2Cb%3Bc%3Dd/bus"},
      {std::nullopt, std::nullopt, "unix:path=/run/user/1234/bus"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(session_bus_address(c.dbus_address, c.runtime_dir, 1234), c.expected)
        << c.dbus_address.value_or("(unset)") << " / " << c.runtime_dir.value_or("(unset)");
  }
}

TEST(SingleInstanceNames, InvalidBytesBecomeReplacementCharacters) {
  EXPECT_EQ(to_valid_utf8("caf\xc3\xa9"), "caf\xc3\xa9");
  EXPECT_EQ(to_valid_utf8("a\xff"
                          "b"),
            "a\xef\xbf\xbd"
            "b");
  EXPECT_EQ(to_valid_utf8(""), "");
}

}  // namespace
}  // namespace zelvora
