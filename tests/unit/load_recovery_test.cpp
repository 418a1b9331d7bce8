/*
 * Tests the rules that recover the shell page: how a failed load is classed, what counts as the
 * start address or an error status, the reload budget, the recovery pages' text and escaping, and
 * GatewayProbe against a real loopback listener. The probe tests drive the default main context in
 * short steps through run_until, with CountingListener as the listening gateway.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <string>
#include <vector>

#include "features/recovery/recovery_pages.h"
#include "rules/reload_budget.h"
#include "shell/gateway_probe.h"
#include "shell/load_recovery_policy.h"

namespace zelvora {
namespace {

using std::chrono::seconds;
// The start address; the recovery pages name its origin.
constexpr const char* kStart = "http://127.0.0.1:4000/app/";

// Connection, timeout and name-lookup failures mean the gateway did not answer, and a network
// failure after 20 redirects is a loop, though one after a single redirect is not. Cancellations
// at any redirect count, policy errors, other domains and a null error are left to the engine.
TEST(LoadRecoveryPolicyTest, ShellPageFailuresAreAnsweredByKind) {
  using Failure = ShellLoadFailure;
  struct Case {
    const char* name;
    GQuark domain;
    int code;
    int redirects;
    Failure answer;
  };
  const Case cases[] = {
      {"refused", G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, 0, Failure::kNoAnswer},
      {"timed out", G_IO_ERROR, G_IO_ERROR_TIMED_OUT, 0, Failure::kNoAnswer},
      {"cut", G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, 0, Failure::kNoAnswer},
      {"engine network failure", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, 0,
       Failure::kNoAnswer},
      {"engine transport failure", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, 1,
       Failure::kNoAnswer},
      {"unknown host", G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, 0, Failure::kNoAnswer},
      {"redirects without end", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, 20,
       Failure::kRedirectLoop},
      {"engine cancelled", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, 0,
       Failure::kLeftToEngine},
      {"cancelled while redirected", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, 20,
       Failure::kLeftToEngine},
      {"I/O cancelled", G_IO_ERROR, G_IO_ERROR_CANCELLED, 0, Failure::kLeftToEngine},
      {"policy", WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE,
       0, Failure::kLeftToEngine},
      {"not a network failure", WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_DESTINATION, 0,
       Failure::kLeftToEngine},
  };
  for (const Case& c : cases) {
    GError* error = g_error_new_literal(c.domain, c.code, "failed");
    EXPECT_EQ(classify_shell_load_failure(error, c.redirects), c.answer) << c.name;
    g_error_free(error);
  }
  EXPECT_EQ(classify_shell_load_failure(nullptr, 0), Failure::kLeftToEngine);
}

// Only the fragment may differ from the start address; another path, port or query does not match.
// Statuses from 400 up are errors, and 399 and below are not.
TEST(LoadRecoveryPolicyTest, TheStartAddressAndErrorStatuses) {
  EXPECT_TRUE(is_start_address(kStart, kStart));
  EXPECT_TRUE(is_start_address("http://127.0.0.1:4000/app/#x", kStart));
  EXPECT_FALSE(is_start_address("http://127.0.0.1:4000/admin", kStart));
  EXPECT_FALSE(is_start_address("http://127.0.0.1:4001/app/", kStart));
  EXPECT_FALSE(is_start_address("http://127.0.0.1:4000/app/?a=1", kStart));

  for (guint status : {200u, 204u, 301u, 304u, 399u})
    EXPECT_FALSE(is_error_status(status)) << status;
  for (guint status : {400u, 401u, 404u, 500u, 502u, 503u})
    EXPECT_TRUE(is_error_status(status)) << status;
}

// Trace: reloads at 0, 1 and 2 fill the window, so 3 and 59 are refused. At 60 the reload at 0 has
// left, and a second one at 60 is refused again because 1, 2 and 60 are in.
TEST(LoadRecoveryPolicyTest, AtMostThreeReloadsInAnySixtySeconds) {
  struct Step {
    int at_second;
    bool allowed;
  };
  // Three quick crashes use the budget; the oldest reload leaves it exactly 60 s later.
  const Step steps[] = {{0, true},   {1, true},   {2, true},   {3, false},  {59, false},
                        {60, true},  {60, false}, {61, true},  {62, true},  {121, true},
                        {300, true}, {300, true}, {300, true}, {300, false}};
  ReloadBudget budget;
  // A default time_point is the clock's epoch; only the gaps between steps matter.
  const ReloadBudget::Clock::time_point origin;
  for (const Step& step : steps) {
    EXPECT_EQ(budget.try_take(origin + seconds(step.at_second)), step.allowed)
        << "at " << step.at_second << " s";
  }
}

// The text of each paragraph of a page, in order.
std::vector<std::string> paragraphs(const std::string& page) {
  std::vector<std::string> found;
  // Each search resumes after the last opening tag. A paragraph without its closing tag runs to
  // the end of the page, since substr clamps the length.
  for (size_t at = page.find("<p>"); at != std::string::npos; at = page.find("<p>", at)) {
    at += 3;
    found.push_back(page.substr(at, page.find("</p>", at) - at));
  }
  return found;
}

// The down page names only the origin of the start address, links the whole address and leaves no
// template marker behind. The error page puts its reason after the origin, and characters of the
// address that would open markup are escaped.
TEST(RecoveryPagesTest, PagesNameTheGatewayAndEscapeTheAddress) {
  const std::string down = gateway_down_page(kStart);
  // What holds for every user first; how a checkout starts its demo stand only after that.
  const std::vector<std::string> lines = paragraphs(down);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("http://127.0.0.1:4000 не отвечает"), std::string::npos);
  EXPECT_NE(lines[0].find("каждые 3 секунды"), std::string::npos);
  EXPECT_EQ(lines[0].find("./start.sh"), std::string::npos);
  EXPECT_NE(lines[1].find("демо-стенд"), std::string::npos);
  EXPECT_NE(lines[1].find("./start.sh"), std::string::npos);
  EXPECT_NE(down.find(">Повторить<"), std::string::npos);
  EXPECT_NE(down.find("href=\"http://127.0.0.1:4000/app/\""), std::string::npos);
  EXPECT_EQ(down.find("{{"), std::string::npos);

  const std::string error = gateway_error_page(kStart, "ответил ошибкой HTTP 500");
  EXPECT_NE(paragraphs(error)[0].find("http://127.0.0.1:4000 ответил ошибкой HTTP 500. "),
            std::string::npos);
  EXPECT_NE(error.find("data-kind=\"gateway-error\""), std::string::npos);
  EXPECT_NE(error.find(">Повторить<"), std::string::npos);

  const std::string crashed = web_process_crashed_page(kStart);
  EXPECT_NE(crashed.find(">Перезагрузить<"), std::string::npos);

  const std::string odd = gateway_down_page("http://127.0.0.1:4000/app/?a=\"><script>");
  EXPECT_EQ(odd.find("<script>"), std::string::npos);
  EXPECT_NE(odd.find("&quot;&gt;&lt;script&gt;"), std::string::npos);

  // An address without a host is named whole.
  EXPECT_NE(gateway_down_page("data:text/html,x").find("data:text/html,x не отвечает"),
            std::string::npos);
}

// A loopback listener on a given port (0: any free one) that counts the connections it accepts.
class CountingListener {
 public:
  // Port 0 lets the system pick one; the effective address reports the port actually bound.
  explicit CountingListener(guint16 port)
      : service_(GRef<GSocketService>::adopt(g_socket_service_new())) {
    auto wanted =
        GRef<GSocketAddress>::adopt(g_inet_socket_address_new_from_string("127.0.0.1", port));
    GSocketAddress* effective = nullptr;
    GErrorSlot error;
    bool added = g_socket_listener_add_address(G_SOCKET_LISTENER(service_.get()), wanted.get(),
                                               G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr,
                                               &effective, error.out());
    EXPECT_TRUE(added) << error.message();
    if (effective) {
      port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(effective));
      g_object_unref(effective);
    }
    // The listener is passed as the handler's data, so it must outlive the started service; the
    // destructor stops and closes it.
    g_signal_connect(service_.get(), "incoming", G_CALLBACK(&CountingListener::on_incoming), this);
    g_socket_service_start(service_.get());
  }
  ~CountingListener() {
    g_socket_service_stop(service_.get());
    g_socket_listener_close(G_SOCKET_LISTENER(service_.get()));
  }

  guint16 port() const { return port_; }
  int accepted() const { return accepted_; }

 private:
  // Counts each accepted connection; nothing is read from it.
  static gboolean on_incoming(GSocketService*, GSocketConnection*, GObject*,
                              CountingListener* self) {
    ++self->accepted_;
    return FALSE;
  }
  GRef<GSocketService> service_;
  guint16 port_ = 0;
  int accepted_ = 0;
};

// Runs the default main context until `done` holds or `limit` passes; answers `done()`.
template <typename Done>
bool run_until(Done done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Iterates without blocking and sleeps 10 ms when nothing was dispatched, so waiting does not
  // spin. done is checked once more at the end, so success right at the deadline still counts.
  while (!done() && std::chrono::steady_clock::now() < deadline)
    if (!g_main_context_iteration(nullptr, FALSE))
      g_usleep(10000);
  return done();
}

TEST(GatewayProbeTest, KeepsKnockingPastRefusalsAndStopsAtTheFirstAnswer) {
  // A listener on port 0 is opened and closed to learn a port that was free, so the probe first
  // meets refusals there.
  guint16 port = 0;
  {
    CountingListener placeholder(0);
    port = placeholder.port();
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/app/";
  int answers = 0;
  GatewayProbe probe(url, 1, [&] { ++answers; });
  probe.start();
  // Nothing listens yet: the first attempts are refused, and probing goes on.
  EXPECT_FALSE(run_until([&] { return answers > 0; }, std::chrono::milliseconds(2500)));
  EXPECT_TRUE(probe.active());

  CountingListener gateway(port);
  EXPECT_TRUE(run_until([&] { return answers > 0; }, std::chrono::seconds(10)));
  // The accepted connection is waited for on its own, since the probe's answer and the listener's
  // count come from separate events.
  EXPECT_TRUE(run_until([&] { return gateway.accepted() > 0; }, std::chrono::seconds(5)));
  // One answer and one connection: the probe stops knocking after its first answer, as active()
  // confirms.
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(gateway.accepted(), 1);
  EXPECT_FALSE(probe.active());
}

TEST(GatewayProbeTest, AStoppedProbeDoesNotKnock) {
  // Stopping right after start must end any pending attempt: no connection reaches the listener
  // within 1.5 s and the callback never runs.
  CountingListener gateway(0);
  int answers = 0;
  GatewayProbe probe("http://127.0.0.1:" + std::to_string(gateway.port()) + "/app/", 1,
                     [&] { ++answers; });
  probe.start();
  probe.stop();
  EXPECT_FALSE(run_until([&] { return gateway.accepted() > 0; }, std::chrono::milliseconds(1500)));
  EXPECT_EQ(answers, 0);
}

}  // namespace
}  // namespace zelvora
