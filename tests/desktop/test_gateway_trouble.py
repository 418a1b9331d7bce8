"""The program as shipped with a stored session, starting while the gateway fails its account
calls: a fault proxy on the gateway's fixed port spoils "/me", the stand behind it stays well.

The session is the gateway's to end: any failure that is not its refusal keeps the stored token,
the page asks again every 3 seconds, and once the gateway answers the window lands on the agent
frame without a new sign-in. The program allows no automation, so the proxy's log shows the
page asking again and the agent page's report shows where the window landed.
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fault_proxy import Cut, FaultyStand, Huge, RedirectLoop, Silent  # noqa: E402
from support import TITLE, StandSession  # noqa: E402

MB = 1024 * 1024

# Only the fault differs: faults that WebKit's own network stack meets before the page does.
# An error status and an unparsable 200 reach the page as any engine hands them over; the
# browser layer covers those (tests/browser/hostile-gateway.test.mjs). Silence lasts past the
# page's 15 s limit for an answer.
FAULTS = [
    ("a connection closed without an answer", Cut()),
    ("a redirect loop", RedirectLoop()),
    ("8 MB of '[' with status 200", Huge(8 * MB, declared=False)),
    ("no answer at all", Silent()),
]


class GatewayTroubleAtStartTest(StandSession, unittest.TestCase):
    def open_stand(self):
        return FaultyStand()

    def test_a_failing_gateway_at_start_keeps_the_session_until_it_answers(self):
        landed = self.sign_in_through_the_test_host()
        proxy = self.stand.proxy
        for name, fault in FAULTS:
            with self.subTest(name):
                proxy.fail("/me", fault)
                spoiled = proxy.count("/me", fault.name)
                app = self.desktop.launch()
                item = self.watcher.registered_item(app)
                self.addCleanup(item.close)
                self.desktop.wait_for_window(TITLE, app=app)

                with self.quitting_on_failure(proxy, app, item):
                    # A page that had signed out would not ask again.
                    proxy.wait_for_requests("/me", spoiled + 2, fault.name, timeout=60)
                    self.assertIsNone(self.newer_report(landed), "the agent frame without /me")
                    proxy.heal()
                    landed = self.wait_for_the_agent_frame(after=landed)
                self.quit(app, item)


if __name__ == "__main__":
    unittest.main()
