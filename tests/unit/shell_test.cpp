// The shell with real GTK windows: needs a display (the test layer provides a headless one).
#include "shell/application.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace zelvora {
namespace {

// Queues work on the default main context as a one-shot idle source: the callable is moved to the
// heap, run once (the callback returns G_SOURCE_REMOVE) and then deleted by the destroy notify. A
// handler can use it to act on a later loop iteration instead of inside the signal it is handling.
void post(std::function<void()> work) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(work)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// A Component that records its life in a shared log: "<name> init" (with " with display" if GDK
// already has a default display), and "<name> released" when destroyed. It returns a fixed
// ComponentInit and can run a hook during init. The tests compare the log to learn the order of
// init, setup, posted work and release.
class RecordingComponent : public Component {
 public:
  RecordingComponent(std::vector<std::string>& log, std::string name, ComponentInit answer,
                     std::function<void(Application&)> during_init = nullptr)
      : log_(log), name_(std::move(name)), answer_(answer), during_init_(during_init) {}
  ~RecordingComponent() override { log_.push_back(name_ + " released"); }
  ComponentInit init(Application& app) override {
    log_.push_back(name_ + (gdk_display_get_default() ? " init with display" : " init"));
    if (during_init_)
      during_init_(app);
    return answer_;
  }

 private:
  // Held by reference, so the log must outlive the component; the fixture owns it and the tests
  // read it only after the Application is gone or has released its components.
  std::vector<std::string>& log_;
  std::string name_;
  ComponentInit answer_;
  std::function<void(Application&)> during_init_;
};

class ShellTest : public ::testing::Test {
 protected:
  // GTEST_SKIP returns from SetUp, leaving data_dir_ empty so TearDown removes nothing. Otherwise
  // each test gets its own temporary directory, and the web data goes under it.
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
      GTEST_SKIP() << "needs a display";
    char pattern[] = "/tmp/zelvora-shell-test-XXXXXX";
    data_dir_ = mkdtemp(pattern);
    // One pixel, so exactly four RGBA bytes.
    parts_.default_window_icon = RgbaImage{1, 1, {1, 2, 3, 255}};
    parts_.web_data_dir = data_dir_ + "/web";
  }
  void TearDown() override {
    if (!data_dir_.empty())
      std::system(("rm -rf '" + data_dir_ + "'").c_str());
  }
  // The label is repeated in the title, so "main" gives "Probe main", which the window test reads
  // back from GTK.
  static WindowSpec blank_window(const std::string& label) {
    WindowSpec spec;
    spec.label = label;
    spec.url = "about:blank";
    spec.title = "Probe " + label;
    spec.inner_size = {400, 300};
    spec.min_inner_size = {200, 100};
    return spec;
  }

  std::string data_dir_;
  ShellParts parts_;
  std::vector<std::string> log_;
};

// In both cases the second component is never initialised and setup never runs. Components are
// released in reverse order of adding, before run returns ("returned" comes last). handed_off
// gives status 0; failed("no bus") gives 101 and a message prefixed with "running the application
// failed: ".
TEST_F(ShellTest, ComponentOutcomesDecideWhetherTheLoopEverRuns) {
  struct Case {
    ComponentInit answer;
    int status;
    std::string fatal_message;
  };
  const Case cases[] = {
      {ComponentInit::handed_off(), 0, ""},
      {ComponentInit::failed("no bus"), 101, "running the application failed: no bus"},
  };
  for (const Case& c : cases) {
    // Cleared per case, so each expectation sees only that case's entries.
    log_.clear();
    {
      Application app;
      app.add_component(std::make_unique<RecordingComponent>(log_, "first", c.answer));
      app.add_component(
          std::make_unique<RecordingComponent>(log_, "second", ComponentInit::proceed()));
      app.on_setup([&](Application&) {
        log_.push_back("setup");
        return Status(Ok{});
      });
      RunOutcome outcome = app.run(parts_, "shell_test");
      EXPECT_EQ(outcome.status, c.status);
      EXPECT_EQ(outcome.fatal_message.value_or(""), c.fatal_message);
      log_.push_back("returned");
    }
    const std::vector<std::string> expected = {"first init with display", "second released",
                                               "first released", "returned"};
    EXPECT_EQ(log_, expected);
  }
}

// The component's init posts work from another thread before the loop runs. With a working setup
// the work runs after "setup" and its exit(3) becomes the status. When setup fails, the run ends
// with 101 and the setup message, the posted work never runs, and the component is still released.
TEST_F(ShellTest, SetupRunsOnceBeforeWorkPostedFromOtherThreadsAndFailureIsFatal) {
  for (bool setup_fails : {false, true}) {
    log_.clear();
    Application app;
    // Work posted from another thread before the loop starts must wait for the setup step.
    app.add_component(std::make_unique<RecordingComponent>(
        log_, "component", ComponentInit::proceed(), [this](Application& app) {
          // The thread is joined inside init, so the work is already queued when setup starts. The
          // expected order therefore depends on Application holding posted work until setup is
          // done, not on timing.
          std::thread([&] {
            app.run_on_main([this, &app] {
              log_.push_back("posted");
              app.exit(3);
            });
          }).join();
        }));
    app.on_setup([&](Application&) -> Status {
      log_.push_back("setup");
      if (setup_fails)
        return Failure{"boom"};
      return Ok{};
    });
    RunOutcome outcome = app.run(parts_, "shell_test");
    if (setup_fails) {
      EXPECT_EQ(outcome.status, 101);
      EXPECT_EQ(outcome.fatal_message.value_or(""),
                "Failed to setup app: error encountered during setup hook: boom");
      EXPECT_EQ(log_, (std::vector<std::string>{"component init with display", "setup",
                                                "component released"}));
    } else {
      EXPECT_EQ(outcome.status, 3);
      EXPECT_FALSE(outcome.fatal_message);
      EXPECT_EQ(log_, (std::vector<std::string>{"component init with display", "setup", "posted",
                                                "component released"}));
    }
  }
}

// A created window is also found by its label; an unknown label gives nullptr, and a second window
// with the same label is refused. hide and show return true and change the GTK visibility.
TEST_F(ShellTest, WindowsAreFoundByLabelAndTheirOperationsReportSuccess) {
  Application app;
  app.on_setup([&](Application& app) -> Status {
    Result<Window*> created = app.create_window(blank_window("main"));
    if (!created.ok())
      return Failure{created.error()};
    Window* window = app.window("main");
    EXPECT_EQ(window, created.value());
    EXPECT_EQ(app.window("other"), nullptr);
    EXPECT_FALSE(app.create_window(blank_window("main")).ok()) << "labels are unique";

    GtkWidget* widget = GTK_WIDGET(window->gtk_window());
    EXPECT_STREQ(gtk_window_get_title(window->gtk_window()), "Probe main");
    EXPECT_TRUE(window->hide());
    EXPECT_FALSE(gtk_widget_get_visible(widget));
    EXPECT_TRUE(window->show());
    EXPECT_TRUE(gtk_widget_get_visible(widget));
    EXPECT_TRUE(window->unminimize());
    EXPECT_TRUE(window->focus());
    // Calling exit from inside setup still ends the run with status 0 and no fatal message.
    app.exit(0);
    return Ok{};
  });
  RunOutcome outcome = app.run(parts_, "shell_test");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_FALSE(outcome.fatal_message);
}

// The hook checks that no toplevel exists yet when it is called. Two windows are then made, and
// both views must use the same context, prepared exactly once.
TEST_F(ShellTest, TheProductPreparesTheSharedWebContextOnceBeforeAnyViewUsesIt) {
  std::vector<WebKitWebContext*> prepared;
  parts_.prepare_web_context = [&](WebKitWebContext* context) {
    GList* toplevels = gtk_window_list_toplevels();
    EXPECT_EQ(toplevels, nullptr) << "prepared before any window exists";
    g_list_free(toplevels);
    prepared.push_back(context);
  };
  Application app;
  app.on_setup([&](Application& app) -> Status {
    for (const char* label : {"first", "second"}) {
      Result<Window*> created = app.create_window(blank_window(label));
      EXPECT_TRUE(created.ok());
      if (created.ok()) {
        // at(0) throws instead of reading past the end if the hook never ran.
        EXPECT_EQ(webkit_web_view_get_context(created.value()->web_view()), prepared.at(0));
      }
    }
    EXPECT_EQ(prepared.size(), 1u);
    app.exit(0);
    return Ok{};
  });
  EXPECT_EQ(app.run(parts_, "shell_test").status, 0);
  EXPECT_EQ(prepared.size(), 1u);
}

// data_dir_/file is made a regular file, so the directory data_dir_/file/below cannot be created.
// create_window must fail with no window registered and no GTK toplevel made. Setup passes the
// failure on, giving status 101.
TEST_F(ShellTest, AWebDataDirectoryThatCannotBeCreatedFailsTheWindowBeforeItExists) {
  ShellParts blocked = parts_;
  blocked.web_data_dir = data_dir_ + "/file/below";
  std::system(("touch '" + data_dir_ + "/file'").c_str());
  Application app;
  app.on_setup([&](Application& app) -> Status {
    Result<Window*> created = app.create_window(blank_window("main"));
    EXPECT_FALSE(created.ok());
    EXPECT_EQ(app.window("main"), nullptr);
    GList* toplevels = gtk_window_list_toplevels();
    EXPECT_EQ(toplevels, nullptr) << "no window is made";
    g_list_free(toplevels);
    return created.ok() ? Status(Ok{}) : Failure{created.error()};
  });
  RunOutcome outcome = app.run(blocked, "shell_test");
  EXPECT_EQ(outcome.status, 101);
  EXPECT_NE(outcome.fatal_message.value_or("").find("cannot create the web data directory"),
            std::string::npos);
}

TEST_F(ShellTest, APreventedCloseKeepsTheWindowAndTheLastCloseEndsTheRunWithStatus0) {
  Application app;
  int close_requests = 0;
  app.on_window_event([&](Window& window, WindowEvent& event) {
    if (event.kind() == WindowEvent::Kind::kDestroyed) {
      log_.push_back("destroyed " + window.label());
      return;
    }
    // The first request is refused and a second close is posted; the second request is let
    // through, so the window is destroyed.
    if (++close_requests == 1) {
      event.prevent_close();
      log_.push_back("close prevented");
      // Still there: ask again, and this time let it close.
      post([&app] { gtk_window_close(app.window("main")->gtk_window()); });
    } else {
      log_.push_back("close allowed");
    }
  });
  // A null shared_ptr with a deleter still owns a control block, so the deleter runs when
  // Application drops it. The log shows this happens after the last window is destroyed.
  app.keep(std::shared_ptr<void>(nullptr, [this](void*) { log_.push_back("resource released"); }));
  app.on_setup([&](Application& app) -> Status {
    Result<Window*> created = app.create_window(blank_window("main"));
    if (!created.ok())
      return Failure{created.error()};
    // This close goes through the handler above, is prevented, and the window stays, so the run
    // goes on.
    gtk_window_close(created.value()->gtk_window());
    return Ok{};
  });
  RunOutcome outcome = app.run(parts_, "shell_test");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_FALSE(outcome.fatal_message);
  EXPECT_EQ(log_, (std::vector<std::string>{"close prevented", "close allowed", "destroyed main",
                                            "resource released"}));
}

TEST_F(ShellTest, AnExitRequestedFromAnotherThreadEndsTheLoopWithItsStatus) {
  Application app;
  std::thread requester;
  app.on_setup([&](Application& app) {
    // The thread refers to app, so it is joined after run returns, while app is still in scope.
    requester = std::thread([&app] { app.exit(7); });
    return Status(Ok{});
  });
  RunOutcome outcome = app.run(parts_, "shell_test");
  requester.join();
  EXPECT_EQ(outcome.status, 7);
}

}  // namespace
}  // namespace zelvora
