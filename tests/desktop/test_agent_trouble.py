"""The program as shipped with a stored session, starting while the agent page answers 500: a
fault proxy on the agent's fixed port spoils its page, the agent behind it stays well.

The shell page gives a frame whose agent page does not come up a new one every 3 seconds behind
its boot cover; once the agent answers, the frame and its account row come back without a
restart of the program. The proxy's log shows the page asking again and the agent page's report
shows where the window landed.
"""
import contextlib
import os
import secrets
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fault_proxy import FaultProxy, Status, free_port  # noqa: E402
from local_stand import LocalStand  # noqa: E402
from support import TITLE, StandSession  # noqa: E402

AGENT_PORT = 3080


class AgentBehindProxy:
    """The stand with its agent on a free port behind a FaultProxy on the agent's fixed port, and
    its gateway on its own fixed port. Hold harness.fixed_ports() around it."""

    def __enter__(self):
        # The two servers run apart: they share the key the agent uses to call the gateway.
        env = {"STAND_AGENT_KEY": secrets.token_hex(32)}
        agent_port = free_port()
        with contextlib.ExitStack() as started:
            only_agent = ["--only", "agent", "--agent-port", str(agent_port)]
            started.enter_context(LocalStand(args=only_agent, env=env))
            self.proxy = started.enter_context(FaultProxy(agent_port, AGENT_PORT))
            self.stand = started.enter_context(LocalStand(args=["--only", "gateway"], env=env))
            self._started = started.pop_all()
        return self

    def __exit__(self, *exc):
        return self._started.__exit__(*exc)

    def __getattr__(self, name):
        # The stand's own helpers (agent reports, say) work as on a plain LocalStand.
        return getattr(self.__dict__["stand"], name)


class AgentTroubleAtStartTest(StandSession, unittest.TestCase):
    def open_stand(self):
        return AgentBehindProxy()

    def test_an_agent_page_answering_500_comes_back_in_the_same_program(self):
        landed = self.sign_in_through_the_test_host()
        proxy = self.stand.proxy
        proxy.fail("/", Status(500, b'{"message":"agent exploded"}'))
        spoiled = proxy.count("/", "status")
        app = self.desktop.launch()
        item = self.watcher.registered_item(app)
        self.addCleanup(item.close)
        self.desktop.wait_for_window(TITLE, app=app)
        with self.quitting_on_failure(proxy, app, item):
            # Only a page that gives the failed frame up asks for the agent page again.
            proxy.wait_for_requests("/", spoiled + 3, "status", timeout=90)
            self.assertIsNone(self.newer_report(landed), "an agent page report from a 500")
            proxy.heal()
            self.wait_for_the_agent_frame(after=landed)
            self.assertTrue(app.running(), "the program ended on its way")
        self.quit(app, item)


if __name__ == "__main__":
    unittest.main()
