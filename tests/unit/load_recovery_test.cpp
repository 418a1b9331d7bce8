#include <gio/gio.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <string>

#include "load_recovery_policy.h"
#include "recovery_pages.h"

namespace zelvora {
namespace {

using std::chrono::seconds;
constexpr const char* kStart = "http://127.0.0.1:4000/app/";

TEST(LoadRecoveryPolicyTest, OnlyNetworkFailuresOfTheStartAddressCount) {
  struct Case {
    const char* name;
    const char* failed_uri;
    GQuark domain;
    int code;
    bool counts;
  };
  const Case cases[] = {
      {"refused", kStart, G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, true},
      {"timed out", kStart, G_IO_ERROR, G_IO_ERROR_TIMED_OUT, true},
      {"engine network failure", kStart, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, true},
      {"unknown host", kStart, G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, true},
      {"with a fragment", "http://127.0.0.1:4000/app/#x", G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED,
       true},
      {"engine cancelled", kStart, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, false},
      {"I/O cancelled", kStart, G_IO_ERROR, G_IO_ERROR_CANCELLED, false},
      {"policy", kStart, WEBKIT_POLICY_ERROR,
       WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, false},
      {"another page", "http://127.0.0.1:4000/admin", G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED,
       false},
      {"another port", "http://127.0.0.1:4001/app/", G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED,
       false},
  };
  for (const Case& c : cases) {
    GError* error = g_error_new_literal(c.domain, c.code, "failed");
    EXPECT_EQ(is_unreachable_start(c.failed_uri, kStart, error), c.counts) << c.name;
    g_error_free(error);
  }
  EXPECT_FALSE(is_unreachable_start(kStart, kStart, nullptr));
}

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
  const ReloadBudget::Clock::time_point origin;
  for (const Step& step : steps) {
    EXPECT_EQ(budget.try_take(origin + seconds(step.at_second)), step.allowed)
        << "at " << step.at_second << " s";
  }
}

TEST(RecoveryPagesTest, PagesNameTheGatewayAndEscapeTheAddress) {
  const std::string down = gateway_down_page(kStart);
  EXPECT_NE(down.find("http://127.0.0.1:4000 не отвечает"), std::string::npos);
  EXPECT_NE(down.find("./start.sh"), std::string::npos);
  EXPECT_NE(down.find(">Повторить<"), std::string::npos);
  EXPECT_NE(down.find("href=\"http://127.0.0.1:4000/app/\""), std::string::npos);
  EXPECT_EQ(down.find("{{"), std::string::npos);

  const std::string crashed = web_process_crashed_page(kStart);
  EXPECT_NE(crashed.find(">Перезагрузить<"), std::string::npos);

  const std::string odd = gateway_down_page("http://127.0.0.1:4000/app/?a=\"><script>");
  EXPECT_EQ(odd.find("<script>"), std::string::npos);
  EXPECT_NE(odd.find("&quot;&gt;&lt;script&gt;"), std::string::npos);
}

}  // namespace
}  // namespace zelvora
