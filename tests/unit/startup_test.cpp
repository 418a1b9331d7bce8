/*
 * Checks the startup pieces one by one: set_env_if_absent only fills in an unset variable,
 * run_on_thread runs work on a separate thread with a large stack, and assemble_context_or_exit
 * ends the process with status 101 on either of its failures. The assembled AppContext and the
 * carried resources must hold decodable icons and the integration script. The RgbaImage tests pin
 * down decode_png and to_pixbuf, including that a shared image is lent to the pixbuf rather than
 * copied and lives until the pixbuf's last reference goes.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/run.h"
#include "base/context_thread.h"
#include "base/environment.h"
#include "carried/resources.h"
#include "shell/pixbuf.h"

namespace zelvora {
namespace {

// Reads a whole file below ZELVORA_SOURCE_DIR as raw bytes; a file that cannot be opened yields an
// empty string, so the comparisons that use it fail instead of crashing.
std::string read_source_file(const std::string& relative) {
  std::ifstream file(std::string(ZELVORA_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(EnvDefaultTest, SetsOnlyAnAbsentVariable) {
  struct Case {
    const char* before;  // nullptr: absent
    const char* after;
  };
  // An absent variable gets the default, while a value of "0" and even an empty value count as
  // present and are left alone.
  const Case cases[] = {{nullptr, "1"}, {"0", "0"}, {"", ""}};
  for (const Case& c : cases) {
    if (c.before) {
      setenv("ZELVORA_TEST_VARIABLE", c.before, 1);
    } else {
      unsetenv("ZELVORA_TEST_VARIABLE");
    }
    ASSERT_TRUE(set_env_if_absent("ZELVORA_TEST_VARIABLE", "1").ok());
    const char* value = std::getenv("ZELVORA_TEST_VARIABLE");
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, c.after) << "started as " << (c.before ? c.before : "absent");
  }
  // Removes the variable so later tests in the same process start without it.
  unsetenv("ZELVORA_TEST_VARIABLE");
}

TEST(EnvDefaultTest, AVariableThatCannotBeSetIsNamedInTheError) {
  // setenv refuses a name containing '=', which forces the failure path.
  Status status = set_env_if_absent("BROKEN=NAME", "1");
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().find("BROKEN=NAME"), std::string::npos);
}

TEST(ContextThreadTest, RunsTheWorkOnAThreadWithTheRequestedStack) {
  std::size_t stack = 0;
  bool other_thread = false;
  const pthread_t caller = pthread_self();
  // The captured locals are read after the call returns, so this relies on run_on_thread waiting
  // for the work to finish; the result tests false when there is no error.
  auto error = run_on_thread(kContextThreadName, kContextThreadStack, [&] {
    other_thread = !pthread_equal(pthread_self(), caller);
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
  });
  ASSERT_FALSE(error) << *error;
  EXPECT_TRUE(other_thread);
  // The size is checked only as a lower bound of 8 MiB because pthread can report a stack larger
  // than the one asked for.
  EXPECT_GE(stack, std::size_t(8 * 1024 * 1024));
}

// Has the shape of assemble_context but always fails, so the exit path for a failed assembly can
// be reached.
Result<AppContext> failing_assembly() {
  return Failure{"the asset table is broken"};
}

TEST(ContextThreadDeathTest, EndsWithStatus101WhenTheThreadCannotStartOrTheAssemblyFails) {
  // Half of SIZE_MAX is a stack no system can allocate, so thread creation fails before any
  // assembly runs.
  const std::size_t impossible_stack = SIZE_MAX / 2;
  // EXPECT_EXIT runs each call in a child process and matches the regex against its stderr; the
  // second case expects the assembly's own message first, then the summary line.
  EXPECT_EXIT(assemble_context_or_exit(assemble_context, impossible_stack),
              ::testing::ExitedWithCode(101), "unable to create thread with 8MiB stack: .+");
  EXPECT_EXIT(assemble_context_or_exit(failing_assembly, kContextThreadStack),
              ::testing::ExitedWithCode(101),
              "the asset table is broken\n.*creating the application context failed");
}

TEST(AppContextTest, CarriesTheDefaultWindowIconDecodedFromThe32PixelPng) {
  Result<AppContext> context = assemble_context();
  ASSERT_TRUE(context.ok()) << context.error();
  const RgbaImage& icon = context.value().default_window_icon;
  EXPECT_EQ(icon.width, 32);
  EXPECT_EQ(icon.height, 32);
  // 32 × 32 pixels × 4 bytes per RGBA pixel gives 4096.
  ASSERT_EQ(icon.pixels.size(), 4096u);

  std::string png = read_source_file("icons/32x32.png");
  Result<RgbaImage> decoded = decode_png(png.data(), png.size());
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  // Decoding the source PNG again must give the very bytes the context carries.
  EXPECT_EQ(decoded.value().pixels, icon.pixels);
}

TEST(ResourcesTest, CarryTheIntegrationScriptAndA128PixelRgbaShellIcon) {
  EXPECT_EQ(integration_script(), read_source_file("integration/integration.js"));

  GBytesPtr png = shell_icon_png();
  gsize size = 0;
  const void* data = g_bytes_get_data(png.get(), &size);
  Result<RgbaImage> icon = decode_png(data, size);
  ASSERT_TRUE(icon.ok()) << icon.error();
  EXPECT_EQ(icon.value().width, 128);
  EXPECT_EQ(icon.value().height, 128);
  // 128 × 128 × 4 gives 65536 bytes.
  EXPECT_EQ(icon.value().pixels.size(), 65536u);
  // In a PNG the IHDR chunk starts at byte 12, so these 13 bytes check the stored width, height
  // and bit depth in the file itself; byte 25 is the colour type.
  EXPECT_EQ(std::string(static_cast<const char*>(data), 25).substr(12, 13),
            std::string("IHDR\0\0\0\x80\0\0\0\x80\x08", 13));
  EXPECT_EQ(static_cast<const unsigned char*>(data)[25], 6) << "colour type RGBA";
}

TEST(RgbaImageTest, RejectsWhatIsNotAnImage) {
  const char garbage[] = "definitely not a PNG";
  Result<RgbaImage> decoded = decode_png(garbage, sizeof garbage);
  ASSERT_FALSE(decoded.ok());
  EXPECT_NE(decoded.error().find("cannot decode PNG"), std::string::npos);

  // 15 bytes is one short of the 16 that 2 × 2 RGBA pixels need, so to_pixbuf must refuse it.
  RgbaImage short_of_pixels{2, 2, std::vector<std::uint8_t>(15)};
  EXPECT_FALSE(to_pixbuf(short_of_pixels).ok());
  RgbaImage two_by_two{2, 2, std::vector<std::uint8_t>(16, 7)};
  Result<GRef<GdkPixbuf>> pixbuf = to_pixbuf(two_by_two);
  ASSERT_TRUE(pixbuf.ok());
  EXPECT_TRUE(gdk_pixbuf_get_has_alpha(pixbuf.value().get()));
}

TEST(RgbaImageTest, SharedImageBacksThePixbufWithoutACopy) {
  auto image = std::make_shared<const RgbaImage>(RgbaImage{2, 2, std::vector<std::uint8_t>(16, 7)});
  // The weak pointer shows whether anything still owns the image after the test drops its own
  // reference.
  std::weak_ptr<const RgbaImage> watched = image;
  const std::uint8_t* pixels = image->pixels.data();
  Result<GRef<GdkPixbuf>> pixbuf = to_pixbuf(image);
  ASSERT_TRUE(pixbuf.ok());
  // From here the pixbuf is the only owner, so the pointer comparisons below prove it reads the
  // image's own buffer.
  image.reset();
  EXPECT_EQ(gdk_pixbuf_read_pixels(pixbuf.value().get()), pixels);
  // GTK reads a window icon's pixels this way: still no copy.
  EXPECT_EQ(gdk_pixbuf_get_pixels(pixbuf.value().get()), pixels);
  EXPECT_FALSE(watched.expired()) << "the pixbuf keeps the image";
  pixbuf.value().reset();
  EXPECT_TRUE(watched.expired()) << "and lets it go with the last pixbuf reference";

  // The shared overload checks the size as well.
  auto short_of_pixels =
      std::make_shared<const RgbaImage>(RgbaImage{2, 2, std::vector<std::uint8_t>(15)});
  EXPECT_FALSE(to_pixbuf(short_of_pixels).ok());
}

}  // namespace
}  // namespace zelvora
