"""End-to-end: the account's services on the real program against the
account-service stand-in on loopback: the devices list with this
installation marked and a second device revoked, the official AI's quota,
a period review answered by the official AI, and the sign-in handed over
from the web site through a kelvarion:// link, with the program running and
with it closed. The program finds the stand-in through the session file's
server address, written before the first start."""

import json
import os
import shutil
import subprocess
import unittest

import kvdriver as kv
from account_standin import StandinAppTest

SHOTS = os.environ.get("KELVARION_E2E_SHOTS", "")
PASSWORD = "correct horse battery staple"
USED_LINK_ERROR = "API 错误 [INVALID_TRANSFER_TOKEN] transfer token unknown or used"
SIGN_IN_FAILED = {"en": ("Sign-in failed", "Close"), "zh-CN": ("登录失败", "关闭")}


class LinkedSession(kv.Session):
    """A driven copy of the program started with a link among its arguments."""

    def __init__(self, display, profile, link):
        super().__init__(display, profile)
        self.link = link

    def __enter__(self):
        port = kv.free_port()
        self.driver = subprocess.Popen([kv.DRIVER, f"--port={port}"], env=self.profile.env(self.display),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.url = f"http://127.0.0.1:{port}"
        kv.wait_until(self._driver_up, 10, what="WebKitWebDriver")
        caps = {"capabilities": {"alwaysMatch": {
            "browserName": kv.APP_NAME,
            "webkitgtk:browserOptions": {"binary": self.binary, "args": ["--automation", self.link]},
        }}}
        try:
            self.id = self._request("POST", "/session", caps, timeout=self.create_timeout)["sessionId"]
        except Exception:
            self._stop_driver()
            raise
        return self


class QorServicesTest(StandinAppTest):
    def setUp(self):
        super().setUp()
        self.procs = []

    def tearDown(self):
        for p in self.procs:
            if p.poll() is None:
                p.terminate()
                p.wait(20)
        super().tearDown()

    # -- helpers ------------------------------------------------------------
    def start(self):
        app = super().start()
        self.addCleanup(app.close)
        return app

    def start_with_link(self, url):
        """A driven copy started with the link, as the desktop entry starts
        the program. (A driven copy never forwards nor takes links handed
        over, so the hand-over itself is tried with copies started directly.)"""
        app = LinkedSession(self.display, self.profile, url).__enter__()
        self.addCleanup(app.close)
        app.wait_for_page()
        return app

    def remember_website_sign_in(self):
        """As if the user had just started the web-site sign-in from this
        program and closed it: the page keeps the time in its storage."""
        app = self.start()
        app.execute("localStorage.setItem('kv-website-signin-at', String(Date.now())); return true;")
        self.stop(app)

    def open_link(self, url):
        """The link as the desktop opens it: xdg-open where it is installed,
        else the program started with the link, as its desktop entry does."""
        env = self.profile.env(self.display)
        if shutil.which("xdg-open"):
            done = subprocess.run(["xdg-open", url], env=env, timeout=30)
            self.assertEqual(done.returncode, 0)
        else:
            second = kv.start_direct(self.display, self.profile, [url])
            self.assertEqual(second.wait(30), 0)

    def sign_up(self, app, email):
        app.invoke("qor_register", {"email": email, "password": PASSWORD, "e2e": False})
        app.invoke("qor_verify", {"email": email, "code": self.standin.verification_code(email)})
        app.invoke("qor_login", {"email": email, "password": PASSWORD})

    def status(self, app):
        return app.invoke("qor_status")

    def open_tab(self, app, tab):
        app.execute("location.hash = '#/profile'; return true;")
        app.find(f"[data-testid=tab-{tab}]", timeout=20)
        app.click(f"[data-testid=tab-{tab}]")

    def saved_email(self):
        try:
            with open(self.session_file) as f:
                return json.load(f).get("email")
        except (OSError, ValueError):
            return None

    def overlay_phase(self, app):
        return app.execute(
            "const o = document.querySelector('[data-testid=signin-overlay]');"
            "if (!o) return 'none';"
            "if (o.querySelector('[data-testid=signin-accept]')) return 'confirm:' + o.textContent;"
            "if (o.querySelector('[data-testid=signin-error]')) return 'failed:' + o.textContent;"
            "return 'busy';")

    def wait_phase(self, app, prefix, what):
        return kv.wait_until(lambda: (lambda p: p if p.startswith(prefix) else None)(self.overlay_phase(app)),
                             30, what=what)

    # -- cases --------------------------------------------------------------
    def test_devices_quota_and_an_official_review(self):
        app = self.start()
        self.sign_up(app, "ada@example.test")
        own_id = self.status(app)["deviceId"]
        self.assertTrue(own_id)

        # Ada signs in on a second computer too.
        auth_key = self.standin.state()["accounts"]["ada@example.test"]["auth_key"]
        self.standin.call("POST", "/auth/login", {"email": "ada@example.test", "auth_key": auth_key,
                                                  "device_id": "laptop-2", "device_name": "laptop · Fedora",
                                                  "platform": "desktop"})

        self.open_tab(app, "devices")
        kv.wait_until(lambda: app.execute(
            "return document.querySelectorAll('[data-testid=device-row]').length === 2;"), 20,
            what="two devices listed")
        rows = app.execute(
            "return [...document.querySelectorAll('[data-testid=device-row]')].map(r => ({"
            "  text: r.textContent,"
            "  current: !!r.querySelector('[data-testid=current-badge]'),"
            "  revocable: !!r.querySelector('[data-testid=device-revoke]')}));")
        current = [r for r in rows if r["current"]]
        self.assertEqual(len(current), 1, rows)
        self.assertFalse(current[0]["revocable"])
        other = [r for r in rows if not r["current"]][0]
        self.assertIn("laptop · Fedora", other["text"])
        self.assertTrue(other["revocable"])

        app.click("[data-testid=device-revoke]")
        app.find("[role=dialog]")
        app.execute("const b = [...document.querySelectorAll('[role=dialog] button')]; b[b.length - 1].click();"
                    "return true;")
        kv.wait_until(lambda: app.execute(
            "return document.querySelectorAll('[data-testid=device-row]').length === 1;"), 20,
            what="the second device gone from the list")
        self.assertEqual(list(self.standin.state()["devices"]["ada@example.test"]), [own_id])
        self.assertTrue(self.status(app)["loggedIn"])

        quota = app.invoke("qor_get_ai_quota")
        self.assertEqual(quota, {"available": True, "dailyCalls": 50, "usedCalls": 0, "remainingCalls": 50,
                                 "dailyTokens": 50000, "usedTokens": 0, "remainingTokens": 50000,
                                 "resetAt": "2099-01-01T00:00:00Z"})
        self.open_tab(app, "officialAi")
        kv.wait_until(lambda: "50" in (app.execute(
            "const e = document.querySelector('[data-testid=quota-remaining]');"
            "return e ? e.textContent : '';") or ""), 20, what="the remaining calls shown")

        # With the official switch on and no key of the user's own, the
        # review is the official AI's answer.
        app.invoke("qor_set_ai_official", {"enabled": True})
        self.standin.call("POST", "/_standin/ai-answer", {"content": "Steady work today."})
        project = app.invoke("list_projects", {"includeArchived": False})[0]
        task = app.invoke("create_task", {"input": {
            "projectId": project["id"], "name": "Write report", "description": "", "value": "normal",
            "score": 60}})
        app.invoke("toggle_task_done", {"id": task["id"], "done": True})
        report = app.invoke("analyze_period", {"period": "today"})
        self.assertEqual(report["content"], "Steady work today.")
        self.assertEqual(self.standin.count("POST /ai/proxy"), 1)
        self.assertEqual(app.invoke("qor_get_ai_quota")["usedCalls"], 1)

    def test_a_link_given_at_start_asks_before_each_switch(self):
        self.standin.put_account("bob@example.test")
        self.standin.put_account("ada@example.test")

        # Nobody signed in, but the web-site sign-in was not started here:
        # the overlay asks.
        first = self.standin.mint("bob@example.test")
        app = self.start_with_link(f"kelvarion://signin?tt={first}")
        asked = self.wait_phase(app, "confirm:", "the question for bob")
        self.assertIn("bob@example.test", asked)
        self.assertIsNone(self.saved_email())
        app.click("[data-testid=signin-accept]")
        kv.wait_until(lambda: self.status(app)["email"] == "bob@example.test", 20, what="bob signed in")
        self.assertTrue(self.status(app)["loggedIn"])
        self.assertEqual(self.saved_email(), "bob@example.test")
        kv.wait_until(lambda: self.overlay_phase(app) == "none", 20, what="the overlay closed")
        self.stop(app)

        # Another account is signed in: asked again, and declining keeps bob.
        app = self.start_with_link(f"kelvarion://signin?tt={self.standin.mint('ada@example.test')}")
        self.assertIn("ada@example.test", self.wait_phase(app, "confirm:", "the question for ada"))
        app.click("[data-testid=signin-decline]")
        kv.wait_until(lambda: self.overlay_phase(app) == "none", 20, what="the overlay closed")
        self.assertEqual(self.status(app)["email"], "bob@example.test")
        self.stop(app)

        app = self.start_with_link(f"kelvarion://signin?tt={self.standin.mint('ada@example.test')}")
        self.wait_phase(app, "confirm:", "the question for ada again")
        app.click("[data-testid=signin-accept]")
        kv.wait_until(lambda: self.status(app)["email"] == "ada@example.test", 20, what="ada signed in")
        self.assertEqual(self.saved_email(), "ada@example.test")
        self.stop(app)

        # A token already used shows the failure card and changes nothing.
        # The service's answer is held until the page is up, since an
        # outcome sent before the page listens reaches nobody.
        self.standin.call("POST", "/_standin/fault", {"route": "POST /auth/exchange", "hold": "used"})
        app = self.start_with_link(f"kelvarion://signin?tt={first}")
        kv.wait_until(lambda: self.standin.count("POST /auth/exchange") == 4, 30, what="the exchange asked")
        # The account button shows once the page has asked for the status,
        # which it does after it has subscribed to the sign-in events.
        app.find("[data-testid=account-button]", timeout=30)
        self.standin.call("POST", "/_standin/release", {"name": "used"})
        failed = self.wait_phase(app, "failed:", "the failure card")
        self.assertIn("INVALID_TRANSFER_TOKEN", failed)
        self.assertEqual(self.status(app)["email"], "ada@example.test")

    def test_a_used_link_that_starts_the_program_shows_the_failure_card(self):
        # Nothing holds the service's answer back: the failure is told before
        # the page listens, and the page finds it once it does.
        self.standin.put_account("ada@example.test")
        for lang, theme in (("en", "light"), ("zh-CN", "dark")):
            with self.subTest(lang=lang):
                app = self.start()
                app.invoke("set_language", {"lang": lang})
                app.execute("localStorage.setItem('kelvarion-theme', arguments[0]); return true;", theme)
                self.stop(app)
                token = self.standin.mint("ada@example.test")
                self.standin.call("POST", "/auth/exchange", {"transfer_token": token, "device_id": "laptop-2",
                                                             "device_name": "laptop · Fedora"})

                app = self.start_with_link(f"kelvarion://signin?tt={token}")
                self.wait_phase(app, "failed:", f"the failure card in {lang}")
                card = app.execute(
                    "const o = document.querySelector('[data-testid=signin-overlay]');"
                    "return [o.querySelector('p').textContent,"
                    "  o.querySelector('[data-testid=signin-error]').textContent,"
                    "  [...o.querySelectorAll('button')].map(b => b.textContent)];")
                title, close = SIGN_IN_FAILED[lang]
                self.assertEqual(card, [title, USED_LINK_ERROR, [close]])
                # The page took the outcome: nothing is left for another page.
                self.assertIsNone(app.invoke("qor_take_signin_outcome"))
                self.assertFalse(self.status(app)["loggedIn"])
                self.shoot_both_themes(app, f"qor-signin-failed-{lang}", theme)

                app.click("[data-testid=signin-overlay] button")
                kv.wait_until(lambda: self.overlay_phase(app) == "none", 20, what="the card closed")
                self.stop(app)

    def shoot_both_themes(self, app, name, theme):
        if not SHOTS:
            return
        for mode in (theme, "dark" if theme == "light" else "light"):
            app.execute("document.documentElement.classList.toggle('dark', arguments[0] === 'dark'); return true;",
                        mode)
            kv.wait_until(lambda: app.execute("return document.getAnimations().length === 0;"), 20,
                          what="the end of transitions")
            app.screenshot(os.path.join(SHOTS, f"{name}-{mode}.png"))

    def test_a_link_reaches_the_running_program(self):
        self.standin.put_account("bob@example.test")
        self.standin.put_account("ada@example.test")
        self.remember_website_sign_in()
        running = kv.start_direct(self.display, self.profile)
        self.procs.append(running)
        shown = "window-shown " + str(running.pid)
        kv.wait_until(lambda: shown in self.profile.events(), 30, what="the running program's window")

        # Nobody signed in and the sign-in was started here: no question.
        self.open_link(f"kelvarion://signin?tt={self.standin.mint('bob@example.test')}")
        kv.wait_until(lambda: self.saved_email() == "bob@example.test", 40, what="bob signed in")
        self.assertEqual(self.profile.events().count(shown), 1)

        # With bob signed in, a link for ada is exchanged but waits for an
        # answer nobody gives: bob stays.
        self.open_link(f"kelvarion://signin?tt={self.standin.mint('ada@example.test')}")
        kv.wait_until(lambda: self.standin.count("POST /auth/exchange") == 2, 30, what="the second exchange")
        self.assertIsNone(running.poll())
        running.terminate()
        running.wait(20)
        self.assertEqual(self.saved_email(), "bob@example.test")

    def test_a_link_starts_the_closed_program_and_signs_in(self):
        self.standin.put_account("bob@example.test")
        # The user started the web-site sign-in from this program a moment
        # ago and closed it; nobody is signed in, so no question is needed.
        self.remember_website_sign_in()

        proc = kv.start_direct(self.display, self.profile, [f"kelvarion://signin?tt={self.standin.mint('bob@example.test')}"])
        self.procs.append(proc)
        kv.wait_until(lambda: self.saved_email() == "bob@example.test", 40, what="bob signed in at start")
        self.assertIsNone(proc.poll())
        self.assertEqual(self.standin.count("POST /auth/exchange"), 1)


if __name__ == "__main__":
    unittest.main()
