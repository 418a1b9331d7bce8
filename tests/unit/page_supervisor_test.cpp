// The owner of a window's page on a real web view (needs a display; the test layer provides a
// headless one), against a small "gateway" on a loopback port that can go down and come back.
#include "shell/page_supervisor.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "shell/load_recovery_policy.h"
#include "shell/web_view.h"

namespace zelvora {
namespace {

using std::chrono::seconds;
using State = PageSupervisor::State;

// The start page says it started from its script, so a script that does not load leaves it
// silent.
constexpr const char* kStartPage =
    "<!doctype html><title>start</title><script src=\"app.js\"></script>";
constexpr const char* kStartScript =
    "window.webkit.messageHandlers.zelvoraShell.postMessage('started');";

// The gateway: answers /app/ and its script, can stop listening and listen again on its port,
// and fails its script a number of times on request.
class Gateway {
 public:
  Gateway() : server_(GRef<SoupServer>::adopt(soup_server_new(nullptr, nullptr))) {
    soup_server_add_handler(server_.get(), nullptr, &Gateway::answer, this, nullptr);
    up();
    GSList* uris = soup_server_get_uris(server_.get());
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  ~Gateway() { soup_server_disconnect(server_.get()); }

  void up() {
    GErrorSlot error;
    ASSERT_TRUE(
        soup_server_listen_local(server_.get(), port_, SOUP_SERVER_LISTEN_IPV4_ONLY, error.out()))
        << error.message();
  }
  void down() { soup_server_disconnect(server_.get()); }

  std::string start_url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/app/"; }
  guint port() const { return port_; }
  void fail_script(int times) { script_failures_ = times; }
  int loads() const { return loads_; }
  int phish_asked() const { return phish_asked_; }

 private:
  static void answer(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                     gpointer data) {
    auto* self = static_cast<Gateway*>(data);
    const std::string at = path;
    std::string body;
    const char* type = "text/html";
    if (at == "/app/") {
      ++self->loads_;
      body = kStartPage;
    } else if (at == "/app/app.js" && self->script_failures_ > 0) {
      --self->script_failures_;
      soup_server_message_set_status(message, 500, nullptr);
      return;
    } else if (at == "/app/app.js") {
      body = kStartScript;
      type = "text/javascript";
    } else if (at == "/away") {
      // A page of the start origin that sends the window elsewhere.
      const std::string elsewhere = "http://localhost:" + std::to_string(self->port_) + "/phish";
      soup_server_message_set_redirect(message, 302, elsewhere.c_str());
      return;
    } else {
      if (at == "/phish")
        ++self->phish_asked_;
      body = "<!doctype html><title>elsewhere</title>";
    }
    soup_server_message_set_status(message, 200, nullptr);
    soup_server_message_set_response(message, type, SOUP_MEMORY_COPY, body.data(), body.size());
  }

  GRef<SoupServer> server_;
  guint port_ = 0;
  int loads_ = 0;
  int phish_asked_ = 0;
  int script_failures_ = 0;
};

// Runs the default main context until `done` holds or `limit` passes; answers `done()`.
bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < deadline)
    if (!g_main_context_iteration(nullptr, FALSE))
      g_usleep(10000);
  return done();
}

// Ends the view's web process the way a crash does.
void crash_web_processes() {
  DIR* proc = opendir("/proc");
  ASSERT_NE(proc, nullptr);
  while (dirent* entry = readdir(proc)) {
    const pid_t pid = std::atoi(entry->d_name);
    if (pid <= 0)
      continue;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos)
      continue;
    const std::string name = text.substr(open + 1, close - open - 1);
    const pid_t parent = std::atoi(text.c_str() + close + 4);
    if (parent == getpid() && name.rfind("WebKitWebProces", 0) == 0)
      kill(pid, SIGKILL);
  }
  closedir(proc);
}

class PageSupervisorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
      GTEST_SKIP() << "needs a display";
    gtk_init(nullptr, nullptr);
    context_ = GRef<WebKitWebContext>::adopt(webkit_web_context_new_ephemeral());
    view_ = create_web_view(context_.get(), {});
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_.get()));
    gtk_widget_show_all(window_);
    PageSupervisorSpec spec;
    spec.start_url = gateway_.start_url();
    spec.pages.gateway_down = [] { return std::string("<title>down</title>"); };
    spec.pages.gateway_error = [](const std::string&) {
      return std::string("<title>error</title>");
    };
    spec.pages.web_process_crashed = [] { return std::string("<title>crashed</title>"); };
    spec.started_handler = "zelvoraShell";
    spec.reader_restart_fragment = "restarted-for-reader";
    supervisor_ = std::make_unique<PageSupervisor>(view_.get(), std::move(spec));
  }
  void TearDown() override {
    supervisor_.reset();
    if (window_)
      gtk_widget_destroy(window_);
  }

  std::string title() const {
    const gchar* title = webkit_web_view_get_title(view_.get());
    return title ? title : "";
  }

  // The page on view once it is `expected` and the supervisor agrees; a blank window fails.
  void expect_shown(const std::string& expected, State state, seconds limit = seconds(30)) {
    EXPECT_TRUE(
        run_until([&] { return title() == expected && supervisor_->state() == state; }, limit))
        << "shows \"" << title() << "\", state " << static_cast<int>(supervisor_->state())
        << ", expected \"" << expected << "\", state " << static_cast<int>(state);
  }

  void start_up() {
    supervisor_->start();
    expect_shown("start", State::kStartUp);
  }

  // A reader registering listeners; the restart comes once they have settled.
  void reader_registers(const std::set<std::string>& events) {
    supervisor_->listeners_now(events, false);
  }

  void run_for(std::chrono::milliseconds time) {
    run_until([] { return false; }, time);
  }

  Gateway gateway_;
  GRef<WebKitWebContext> context_;
  GRef<WebKitWebView> view_;
  GtkWidget* window_ = nullptr;
  std::unique_ptr<PageSupervisor> supervisor_;
};

const std::set<std::string> kNone;
const std::set<std::string> kFocus = {"object:state-changed:focused"};
const std::set<std::string> kFocusAndText = {"object:state-changed:focused", "object:text-changed"};

// The window that stayed blank: the gateway down, its own page on view, a reader registers.
TEST_F(PageSupervisorTest, ALateReaderWhileTheOwnPageShowsWaitsForTheStartPage) {
  gateway_.down();
  reader_registers(kNone);
  supervisor_->start();
  expect_shown("down", State::kOwnPage);

  reader_registers(kFocus);
  run_for(std::chrono::milliseconds(2500));
  EXPECT_EQ(title(), "down");
  EXPECT_EQ(supervisor_->restarts(), 0);

  // The gateway comes back: the start page comes up in a process started for the reader.
  gateway_.up();
  expect_shown("start", State::kStartUp);
  EXPECT_EQ(supervisor_->restarts(), 1);
}

TEST_F(PageSupervisorTest, ARestartShowsTheSamePageOnlyForNewEventsAndWithinItsBudget) {
  reader_registers(kNone);
  start_up();
  struct Step {
    const char* what;
    std::set<std::string> events;
    int restarts;
  };
  const Step steps[] = {
      {"a reader registers", kFocus, 1},
      {"the same events again, or by a second reader", kFocus, 1},
      {"fewer events", kNone, 1},
      {"a new event type", kFocusAndText, 2},
  };
  for (const Step& step : steps) {
    const int loads = gateway_.loads();
    const bool restarts = step.restarts > supervisor_->restarts();
    reader_registers(step.events);
    if (restarts) {
      EXPECT_TRUE(run_until([&] { return gateway_.loads() > loads; }, seconds(20))) << step.what;
      // The page learns why it came again.
      EXPECT_TRUE(g_str_has_suffix(webkit_web_view_get_uri(view_.get()), "#restarted-for-reader"))
          << webkit_web_view_get_uri(view_.get());
    } else {
      run_for(std::chrono::milliseconds(2500));
    }
    expect_shown("start", State::kStartUp);
    EXPECT_EQ(supervisor_->restarts(), step.restarts) << step.what;
  }
  // Accessibility switched on: the web process started with none. Then the budget (three in
  // ten minutes) is spent, and the page stays as it is.
  supervisor_->listeners_now(kFocusAndText, true);
  EXPECT_TRUE(run_until([&] { return supervisor_->restarts() == 3; }, seconds(10)));
  expect_shown("start", State::kStartUp);
  supervisor_->listeners_now(kFocusAndText, true);
  run_for(std::chrono::milliseconds(2500));
  EXPECT_EQ(supervisor_->restarts(), 3);
  expect_shown("start", State::kStartUp);
}

TEST_F(PageSupervisorTest, TheGatewayGoingAwayDuringARestartAndComingBack) {
  reader_registers(kNone);
  start_up();
  gateway_.down();
  reader_registers(kFocus);
  expect_shown("down", State::kOwnPage);
  EXPECT_EQ(supervisor_->restarts(), 1);
  gateway_.up();
  expect_shown("start", State::kStartUp);
}

TEST_F(PageSupervisorTest, ACrashWhileTheOwnPageShowsShowsItAgain) {
  gateway_.down();
  supervisor_->start();
  expect_shown("down", State::kOwnPage);
  crash_web_processes();
  ASSERT_TRUE(run_until([&] { return title().empty(); }, seconds(10)));
  expect_shown("down", State::kOwnPage);
  gateway_.up();
  expect_shown("start", State::kStartUp);
}

TEST_F(PageSupervisorTest, AStartPageWhoseScriptFailsIsLoadedAgainFromTheNetwork) {
  // The failed answer is not what the reload gets: it bypasses the cache.
  gateway_.fail_script(1);
  supervisor_->start();
  EXPECT_TRUE(run_until([&] { return title() == "start"; }, seconds(30)));
  EXPECT_EQ(supervisor_->state(), State::kStartStarting);
  // Fifteen seconds without the sign: the own page, then the start page again.
  expect_shown("error", State::kOwnPage, seconds(40));
  expect_shown("start", State::kStartUp);
}

// The engine itself keeps a frame of another origin from moving the window without a click;
// what is refused here is any main-frame answer from another origin ("localhost" is not
// "127.0.0.1"), whoever asked for it.
TEST_F(PageSupervisorTest, TheTopDocumentStaysTheStartPage) {
  start_up();
  const std::string start_uri = webkit_web_view_get_uri(view_.get());
  const std::string port = std::to_string(gateway_.port());
  const std::string cases[] = {
      "location.href = 'http://localhost:" + port + "/phish';",
      // A link to "_top", followed as a click would.
      "const a = document.createElement('a'); a.target = '_top';"
      "a.href = 'http://localhost:" +
          port + "/phish'; document.body.append(a); a.click();",
      // A page of the start origin redirecting to another.
      "location.href = 'http://127.0.0.1:" + port + "/away';",
  };
  for (const std::string& action : cases) {
    const int asked = gateway_.phish_asked();
    webkit_web_view_evaluate_javascript(view_.get(), action.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
    EXPECT_TRUE(run_until([&] { return gateway_.phish_asked() > asked; }, seconds(20))) << action;
    EXPECT_TRUE(run_until([&] { return !webkit_web_view_is_loading(view_.get()); }, seconds(20)));
    EXPECT_EQ(webkit_web_view_get_uri(view_.get()), start_uri) << action;
    expect_shown("start", State::kStartUp);
  }
}

// Documents that come without an answer to refuse, and failing addresses that are not the
// gateway's: the first give way to the start page, the second leave it on view and never bring
// the program's own page.
TEST_F(PageSupervisorTest, ABlankOrFailingTopDocumentLeavesTheStartPageOnView) {
  start_up();
  struct Case {
    const char* action;
    bool loads_start_again;
  };
  const Case cases[] = {
      {"location.href = 'about:blank';", true},
      // Nothing listens on port 1: refused at once.
      {"location.href = 'http://127.0.0.1:1/';", false},
  };
  for (const Case& c : cases) {
    const int loads = gateway_.loads();
    webkit_web_view_evaluate_javascript(view_.get(), c.action, -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
    if (c.loads_start_again) {
      EXPECT_TRUE(run_until([&] { return gateway_.loads() > loads; }, seconds(20))) << c.action;
    } else {
      // Past the gateway probe's 3 s: no own page came, and nothing loaded again.
      run_for(std::chrono::milliseconds(4000));
      EXPECT_EQ(gateway_.loads(), loads) << c.action;
    }
    expect_shown("start", State::kStartUp);
    EXPECT_TRUE(is_start_address(webkit_web_view_get_uri(view_.get()), gateway_.start_url()))
        << c.action << ": " << webkit_web_view_get_uri(view_.get());
  }
}

}  // namespace
}  // namespace zelvora
