/*
 * Tests the tray in three layers: the dlopen-based indicator loader, TrayIconFolder, which writes
 * the icon as a PNG into a folder and removes it on destruction, and TrayIcon, driven through an
 * IndicatorApi whose calls record their arguments in the global stub. TrayIconTest resets that
 * stub before each test, and the tray's teardown is checked through a GObject weak pointer and the
 * folder's disappearance.
 */
#include <dlfcn.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <memory>

#include "features/tray/indicator_loader.h"
#include "features/tray/tray.h"
#include "features/tray/tray_icon.h"
#include "features/tray/tray_icon_folder.h"

namespace zelvora {
namespace {

TEST(IndicatorLoader, CheckAgreesWithLoadingAndLeavesNothingLoaded) {
  const char* library = "libayatana-appindicator3.so.1";
  // RTLD_NOLOAD returns a handle only for a library already in the process, so this records
  // whether unloading can be checked at all.
  bool loaded_before = dlopen(library, RTLD_NOW | RTLD_NOLOAD) != nullptr;
  EXPECT_TRUE(check_indicator_library({"libz.so.1", library}).ok());
  // If something else had already loaded the library, its staying loaded says nothing about the
  // check.
  if (!loaded_before) {
    EXPECT_EQ(dlopen(library, RTLD_NOW | RTLD_NOLOAD), nullptr) << "still loaded after the check";
  }
  // With no indicator library among the candidates the check fails and names the missing file.
  Status missing = check_indicator_library({"libzelvora-no-such-indicator.so.1", "libz.so.1"});
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("libzelvora-no-such-indicator.so.1"), std::string::npos)
      << missing.error();
}

TEST(IndicatorLoader, UsesTheFirstCandidateThatLoadsWithTheCalls) {
  // libz loads but is no indicator library: it is passed over like a missing file.
  auto api = load_indicator_library(
      {"libzelvora-no-such-indicator.so.1", "libz.so.1", "libayatana-appindicator3.so.1"});
  ASSERT_TRUE(api.ok()) << api.error();
  // The result records which candidate won, here the third.
  EXPECT_EQ(api.value().library, "libayatana-appindicator3.so.1");
  EXPECT_NE(api.value().new_with_path, nullptr);
}

TEST(IndicatorLoader, FailsWhenNothingLoads) {
  // An empty list and a list with nothing usable both fail with a non-empty message.
  const std::vector<std::string> lists[] = {{}, {"libzelvora-no-such-indicator.so.1", "libz.so.1"}};
  for (const auto& candidates : lists) {
    auto api = load_indicator_library(candidates);
    ASSERT_FALSE(api.ok());
    EXPECT_FALSE(api.error().empty());
  }
  auto api = load_indicator_library({"libzelvora-no-such-indicator.so.1"});
  EXPECT_NE(api.error().find("libzelvora-no-such-indicator.so.1"), std::string::npos)
      << api.error();
}

// Builds side × side RGBA pixels, each with red and alpha at 255 and the rest 0; side 4 gives 64
// bytes.
RgbaImage red_square(int side) {
  RgbaImage image{side, side, std::vector<std::uint8_t>(side * side * 4, 0)};
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    image.pixels[i] = 255;
    image.pixels[i + 3] = 255;
  }
  return image;
}

std::string parent_of(const std::string& path) {
  // GCharPtr frees the string g_path_get_dirname returns once it has been copied into the result.
  GCharPtr parent(g_path_get_dirname(path.c_str()));
  return parent.get();
}

// Gives each test its own empty runtime directory; g_rmdir removes only an empty directory, so
// whatever a test creates inside must be gone by TearDown.
class TrayIconFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GCharPtr dir(g_dir_make_tmp("zelvora-runtime-XXXXXX", nullptr));
    runtime_dir_ = dir.get();
  }
  void TearDown() override { g_rmdir(runtime_dir_.c_str()); }
  std::string runtime_dir_;
};

TEST_F(TrayIconFolderTest, HoldsTheIconAsPngUntilItGoes) {
  auto folder = TrayIconFolder::create(red_square(128), runtime_dir_);
  ASSERT_TRUE(folder.ok()) << folder.error();
  const std::string path = folder.value()->path();
  const std::string file = folder.value()->icon_file();
  EXPECT_EQ(parent_of(path), runtime_dir_);
  // The icon file sits directly inside the folder as main-tray.png.
  EXPECT_EQ(file, path + "/main-tray.png");

  GError* error = nullptr;
  GdkPixbuf* png = gdk_pixbuf_new_from_file(file.c_str(), &error);
  ASSERT_NE(png, nullptr) << error->message;
  EXPECT_EQ(gdk_pixbuf_get_width(png), 128);
  EXPECT_TRUE(gdk_pixbuf_get_has_alpha(png));
  // The first byte is the red channel of the first pixel, 255 for red_square.
  EXPECT_EQ(gdk_pixbuf_get_pixels(png)[0], 255);
  g_object_unref(png);

  // Destroying the folder object removes the folder and the PNG in it.
  folder.value().reset();
  EXPECT_FALSE(g_file_test(path.c_str(), G_FILE_TEST_EXISTS));
}

TEST_F(TrayIconFolderTest, FallsBackToTheTemporaryDirectory) {
  // An unset, an empty and a relative runtime directory all fall back to g_get_tmp_dir; each
  // folder is removed when folder leaves scope at the end of its iteration.
  for (const std::optional<std::string>& runtime :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>("relative/dir")}) {
    auto folder = TrayIconFolder::create(red_square(4), runtime);
    ASSERT_TRUE(folder.ok()) << folder.error();
    EXPECT_EQ(parent_of(folder.value()->path()), g_get_tmp_dir()) << runtime.value_or("(unset)");
  }
}

TEST_F(TrayIconFolderTest, UnusableRuntimeDirectoryIsAnError) {
  // An absolute runtime directory that does not exist is an error, not a reason to fall back.
  auto folder = TrayIconFolder::create(red_square(4), runtime_dir_ + "/missing");
  ASSERT_FALSE(folder.ok());
  EXPECT_NE(folder.error().find("tray icon folder"), std::string::npos) << folder.error();
}

// An indicator library stand-in: records what the tray asked of it.
struct StubIndicator {
  // Makes new_with_path return nullptr, as a library that cannot create the indicator would.
  bool refuse = false;
  std::string id, icon_name, folder;
  int category = -1;
  int status = -1;
  GtkMenu* menu = nullptr;
  GObject* object = nullptr;  // cleared when the tray drops the indicator
};
// The api's lambdas capture nothing, so what they record has to live in a global.
StubIndicator stub;

IndicatorApi stub_api() {
  IndicatorApi api;
  api.new_with_path = [](const gchar* id, const gchar* icon_name, int category,
                         const gchar* folder) -> GObject* {
    // The arguments are recorded before the refusal, so a refused call still reveals the folder it
    // was given.
    stub.id = id;
    stub.icon_name = icon_name;
    stub.category = category;
    stub.folder = folder;
    if (stub.refuse)
      return nullptr;
    stub.object = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
    // The weak pointer sets stub.object to nullptr when the object's last reference goes, which is
    // how the tray's teardown is checked.
    g_object_add_weak_pointer(stub.object, reinterpret_cast<gpointer*>(&stub.object));
    return stub.object;
  };
  api.set_status = [](GObject*, int status) { stub.status = status; };
  api.set_menu = [](GObject*, GtkMenu* menu) { stub.menu = menu; };
  return api;
}

class TrayIconTest : public TrayIconFolderTest {
 protected:
  void SetUp() override {
    // Without a display GTK cannot initialise and the menu cannot be built.
    if (!gtk_init_check(nullptr, nullptr))
      GTEST_SKIP() << "needs a display for the menu";
    TrayIconFolderTest::SetUp();
    stub = StubIndicator();
  }

  Result<std::unique_ptr<TrayIcon>> create() {
    auto menu = TrayMenu::create({{"open", "Open"}}, nullptr);
    // The menu pointer is taken before the menu is moved into the tray, to compare with what
    // set_menu received.
    menu_ = menu->gtk_menu();
    TrayIconSpec spec;
    spec.id = "main-tray";
    spec.icon = red_square(16);
    return TrayIcon::create(stub_api(), std::move(spec), std::move(menu), runtime_dir_);
  }

  GtkMenu* menu_ = nullptr;
};

TEST_F(TrayIconTest, ShowsTheIconFromItsFolderAndTakesItAllAway) {
  auto tray = create();
  ASSERT_TRUE(tray.ok()) << tray.error();
  EXPECT_EQ(stub.id, "main-tray");
  EXPECT_EQ(stub.icon_name, "main-tray");
  // The indicator gets the folder and the icon name without extension, and the folder holds that
  // name as a PNG.
  EXPECT_EQ(parent_of(stub.folder), runtime_dir_);
  EXPECT_TRUE(g_file_test((stub.folder + "/main-tray.png").c_str(), G_FILE_TEST_IS_REGULAR));
  EXPECT_EQ(stub.category, IndicatorApi::kCategoryApplicationStatus);
  EXPECT_EQ(stub.status, IndicatorApi::kStatusActive);
  EXPECT_EQ(stub.menu, menu_);

  // Destroying the tray must release the indicator and remove the icon folder.
  tray.value().reset();
  EXPECT_EQ(stub.object, nullptr) << "the indicator outlived the tray icon";
  EXPECT_FALSE(g_file_test(stub.folder.c_str(), G_FILE_TEST_EXISTS));
}

TEST_F(TrayIconTest, IndicatorNotCreatedIsAnErrorAndLeavesNoFolder) {
  stub.refuse = true;
  auto tray = create();
  ASSERT_FALSE(tray.ok());
  // The folder written before the refusal must have been removed again.
  EXPECT_FALSE(g_file_test(stub.folder.c_str(), G_FILE_TEST_EXISTS));
}

}  // namespace
}  // namespace zelvora
