"""End-to-end: commands that run for many seconds answer the page and leave
the window standing.

A reply delivered after a long command once tore down a JavaScript engine
the page bridge had kept from the incoming message, and the program died
with the reply. KELVARION_E2E_LONG_ROUNDS repeats the case for a local soak
run; CI runs it once.
"""

import os
import unittest

import kvdriver as kv
from ai_provider_standin import KEY, ProviderStandin

ROUNDS = int(os.environ.get("KELVARION_E2E_LONG_ROUNDS", "1"))
SLOW_ANSWER = 15.0


class LongCommandTest(unittest.TestCase):
    def setUp(self):
        self.display = kv.Display().__enter__()
        self.profile = kv.Profile()
        self.ai = ProviderStandin(answer="正常", delay=SLOW_ANSWER).__enter__()

    def tearDown(self):
        self.ai.__exit__(None, None, None)
        self.display.__exit__(None, None, None)
        self.profile.remove()

    def test_slow_provider_three_times_in_a_row_keeps_the_window(self):
        for _ in range(ROUNDS):
            with kv.Session(self.display, self.profile) as app:
                app.wait_for_page()
                pids = app.app_pids()
                app.invoke("set_deepseek_config", {"input": {
                    "apiKey": KEY, "baseUrl": self.ai.base_url, "model": "m",
                    "provider": "openai_compatible"}})
                for _ in range(3):
                    r = app.execute_async(
                        "const done = arguments[0];"
                        "window.__KELVARION__.invoke('test_deepseek_connection', {}).then("
                        "  (v) => done({ ok: true, value: v }), (e) => done({ ok: false, error: String(e) }));",
                        timeout=SLOW_ANSWER + 30)
                    self.assertEqual({"ok": True, "value": "连接成功，API 可用"}, r)
                # The window and its page outlive the replies.
                self.assertTrue(all(kv.process_alive(p) for p in pids))
                self.assertIsInstance(app.invoke("list_projects", {"includeArchived": False}), list)


if __name__ == "__main__":
    unittest.main()
