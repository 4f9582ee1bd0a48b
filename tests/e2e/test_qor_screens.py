"""End-to-end: the Qor edition's screens as a new user meets them, on the
real program against the account-service stand-in on loopback (and the real
WebDAV server for the WebDAV card). The program is pointed at the stand-in
through the session file's server address, written before the first start.

Each screen is looked at in both languages and both colour modes: no text
may be a bare translation key or keep a "{placeholder}", and no control may
push its text out of its own box."""

import json
import os
import re
import sys
import unittest

import kvdriver as kv
from test_qor_account import AccountStandin
from test_work_screens import Screens, xq

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "standins"))
import webdav_server  # noqa: E402

SHOTS = os.environ.get("KELVARION_E2E_SHOTS", "")
PASSWORD = "a long and quiet password"
MODES = (("en", "light"), ("en", "dark"), ("zh-CN", "light"), ("zh-CN", "dark"))
TASKS_LABEL = {"en": "Tasks", "zh-CN": "任务"}
TABS = ("profile", "soulNotes", "officialAi", "aiPersonalization", "workSchedule", "cloudBackup", "devices")
SIGN_IN_LABEL = {"en": "Sign in / Sign up", "zh-CN": "登录 / 注册"}

# Every visible text, placeholder, tooltip and accessible name that looks
# like a key the dictionaries did not know, or a value left unfilled.
LEFTOVERS = r"""
const keyLike = /^[a-z][A-Za-z0-9]*(\.[A-Za-z0-9_-]+)+$/;
const hole = /\{[A-Za-z]+\}/;
const found = [];
const look = (text, where) => {
  const t = (text || '').trim();
  if (keyLike.test(t) || hole.test(t)) found.push(where + ': ' + t);
};
const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
while (walker.nextNode()) {
  const parent = walker.currentNode.parentElement;
  if (parent && parent.getClientRects().length > 0) look(walker.currentNode.textContent, parent.tagName);
}
for (const e of document.querySelectorAll('[placeholder], [title], [aria-label], option')) {
  for (const a of ['placeholder', 'title', 'aria-label']) look(e.getAttribute(a), a);
  if (e.tagName === 'OPTION') look(e.textContent, 'option');
}
return found;
"""

# Buttons, labels and tab names whose text runs past their own box: a
# clipped word, or a label that spills into its neighbour. Boxes that cut
# their text on purpose (with an ellipsis) are left out.
SPILLS = r"""
const found = [];
for (const e of document.querySelectorAll('main button, main label, main [role=tab], nav button, aside button')) {
  if (e.getClientRects().length === 0) continue;
  const style = getComputedStyle(e);
  if (style.textOverflow === 'ellipsis') continue;
  if (e.scrollWidth > e.clientWidth + 1) found.push(e.textContent.trim().slice(0, 60));
}
return found;
"""


class QorScreens(Screens):
    """Helpers of the Profile screen on top of the screen helpers."""

    def open_in(self, lang, theme):
        app = self.app
        app.invoke("set_language", {"lang": lang})
        app.execute("window.__kvOldPage = true; localStorage.setItem('kelvarion-theme', arguments[0]);"
                    "setTimeout(() => location.reload(), 0); return true;", theme)

        def new_page_up():
            try:
                return app.execute(
                    "const a = document.querySelector(\"nav a[href='#/tasks']\");"
                    "return !window.__kvOldPage && !!a && a.textContent.trim() === arguments[0]"
                    "  && document.fonts.status === 'loaded';", TASKS_LABEL[lang])
            except RuntimeError:
                return False  # asked while the old page was unloading
        kv.wait_until(new_page_up, 20, what=f"the page in {lang}")

    def open_profile(self):
        self.app.execute("location.hash = '#/profile'; return true;")
        self.app.find("[role=tablist]", timeout=20)

    def open_tab(self, key):
        self.app.click(f"[data-testid=tab-{key}]")
        kv.wait_until(lambda: self.app.execute(
            "const e = document.querySelector(arguments[0]);"
            "return !!e && e.getAttribute('aria-selected') === 'true';", f"[data-testid=tab-{key}]"),
            what=f"the {key} tab")

    def settled(self):
        """Waits for loads and transitions to finish and for two painted
        frames, so a picture shows the screen as a user would see it."""
        kv.wait_until(lambda: self.app.execute(
            "return document.getAnimations().filter((a) => a.playState === 'running'"
            "  && a.effect && a.effect.getTiming().iterations !== Infinity).length === 0"
            "  && !document.querySelector('[data-testid=busy-line]');"), 20, what="a settled screen")
        self.app.execute_async(
            "const done = arguments[0];"
            "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));")

    def leftovers(self):
        return self.app.execute(LEFTOVERS)

    def spills(self):
        return self.app.execute(SPILLS)

    def message(self, testid="tab-message"):
        """(kind, text) of a result line once one shows."""
        css = f"[data-testid={testid}]"
        kv.wait_until(lambda: self.text(css) is not None, 60, what=f"the {testid} line")
        return self.app.execute(
            "const e = document.querySelector(arguments[0]); return [e.dataset.kind, e.textContent];", css)

    def wait_text_matching(self, css, pattern, timeout=60):
        return kv.wait_until(lambda: (lambda t: t if t and re.fullmatch(pattern, t) else None)(self.text(css)),
                             timeout, what=f"{css} to match {pattern}")

    def enabled(self, css):
        return self.app.execute(
            "const e = document.querySelector(arguments[0]); return !!e && !e.disabled;", css)

    def shot_as(self, name):
        if SHOTS:
            self.settled()
            self.app.screenshot(os.path.join(SHOTS, name))


class QorCase(unittest.TestCase):
    """One driven copy pointed at its own stand-in, for the class."""

    @classmethod
    def setUpClass(cls):
        cls.display = kv.Display().__enter__()
        cls.profile = kv.Profile()
        cls.standin = AccountStandin(cls.profile.root)
        os.makedirs(cls.profile.data_dir)
        with open(os.path.join(cls.profile.data_dir, "qor-state.json"), "w") as f:
            json.dump({"serverUrl": cls.standin.base_url}, f)
        cls.app = kv.Session(cls.display, cls.profile).__enter__()
        cls.app.wait_for_page()
        cls.ui = QorScreens(cls.app)
        cls.app.find("nav a[href='#/projects']", timeout=20)

    @classmethod
    def tearDownClass(cls):
        cls.app.close()
        cls.standin.stop()
        cls.display.__exit__(None, None, None)
        cls.profile.remove()

    def look_at_every_tab(self, state, check_tab):
        """Every tab in every language and colour mode: no leftover key, no
        spilled label, the tab's own check, and a picture."""
        ui = self.ui
        for lang, theme in MODES:
            ui.open_in(lang, theme)
            ui.open_profile()
            for key in TABS:
                with self.subTest(state=state, lang=lang, theme=theme, tab=key):
                    ui.open_tab(key)
                    check_tab(key, lang)
                    ui.settled()
                    self.assertEqual(ui.leftovers(), [])
                    self.assertEqual(ui.spills(), [])
                    # The seven tabs stay one row in the window's width.
                    self.assertEqual(len(set(self.app.execute(
                        "return [...document.querySelectorAll('[role=tab]')]"
                        ".map((e) => Math.round(e.getBoundingClientRect().top));"))), 1)
                    ui.shot_as(f"qor-{state}-{key}-{lang}-{theme}.png")


class SignedOutTest(QorCase):
    def test_signed_out_every_tab_asks_for_a_sign_in_and_the_button_offers_one(self):
        ui = self.ui

        def check(key, lang):
            if key == "profile":
                self.app.find("[data-testid=account-section] [data-testid=register]")
                self.assertIsNone(ui.text("[data-testid=logged-in-as]"))
            else:
                ui.app.find("[data-testid=login-required]")
            ui.wait_text("[data-testid=account-button]", SIGN_IN_LABEL[lang])

        self.look_at_every_tab("signed-out", check)
        # Signed out, the tabs never asked the service for devices or backups.
        self.assertEqual(self.standin.count("GET /me/devices"), 0)

    def test_a_task_marked_done_on_the_tasks_screen_shows_its_achievement_toast(self):
        ui, app = self.ui, self.app
        project = app.invoke("list_projects", {"includeArchived": False})[0]
        app.invoke("create_task", {"input": {"projectId": project["id"], "name": "Post the letters",
                                             "description": "", "value": "normal", "score": 30}})
        # The page is loaded afresh, so the Tasks screen shows the new task.
        ui.open_in("en", "light")
        ui.go("/tasks")
        ui.click_x(ui.row_x("Post the letters") + "//button[@aria-label='Mark as done']")
        toast = "[data-testid=achievement-toast]"
        ui.wait_contains(toast, "First Step")
        self.assertIn("Achievement unlocked", ui.text(toast))
        ui.shot_as("qor-toast-en-light.png")
        # A click on the toast opens the achievements and takes the toast away.
        app.click(toast)
        kv.wait_until(lambda: app.execute("return location.hash") == "#/achievements", what="the achievements")
        ui.gone(toast)


class AccountFlowTest(QorCase):
    EMAIL = "robin.hale@example.com"

    def restart(self):
        cls = type(self)
        pids = cls.app.app_pids()
        cls.app.close()
        for pid in pids:
            kv.wait_until(lambda: not kv.process_alive(pid), 20, what="the program to end")
        cls.app = kv.Session(cls.display, cls.profile).__enter__()
        cls.app.wait_for_page()
        cls.ui = QorScreens(cls.app)
        self.app, self.ui = cls.app, cls.ui

    def test_register_verify_sign_in_unlock_and_sign_out_from_the_profile_screen(self):
        ui, app = self.ui, self.app
        ui.open_in("en", "light")
        ui.open_profile()
        card = "[data-testid=account-section]"
        ui.set_value(f"{card} input[name=email]", "  " + self.EMAIL + " ")
        ui.set_value(f"{card} input[name=password]", PASSWORD)
        app.click("[data-testid=register]")

        # End-to-end encryption is the first choice, so a recovery code comes
        # back, and Verify waits until the user says it is saved.
        code = ui.wait_text_matching("[data-testid=recovery-code]", r"\S{8,}")
        self.assertEqual(ui.message("account-message"),
                         ["ok", "Sign-up submitted — a verification code has been sent to your email."])
        self.assertFalse(ui.enabled("[data-testid=verify]"))
        ui.shot_as("qor-flow-recovery-en-light.png")
        app.click("[data-testid=recovery-saved]")
        kv.wait_until(lambda: ui.enabled("[data-testid=verify]"), what="Verify to be enabled")
        # The service never learns the code.
        self.assertNotIn(code, json.dumps(self.standin.state()))

        ui.set_value(f"{card} input[name=code]", self.standin.verification_code(self.EMAIL))
        app.click("[data-testid=verify]")
        ui.wait_text("[data-testid=account-message]", "Email verified — you can sign in now.", timeout=30)
        ui.gone("[data-testid=recovery-box]")
        ui.gone("[data-testid=verify-box]")

        # E-mail and password stay for the sign-in.
        app.click("[data-testid=login]")
        ui.wait_text("[data-testid=logged-in-as]", f"Logged in as {self.EMAIL}", timeout=60)
        self.assertIsNone(ui.text(f"{card} input[name=unlockPassword]"))
        # The sidebar follows within its 5-second poll: the e-mail's local part
        # and its initial.
        ui.wait_contains("[data-testid=account-button]", "robin.hale", timeout=15)
        self.assertEqual(app.execute(
            "return document.querySelector('[data-testid=account-button]').title"), self.EMAIL)
        ui.find_x("//*[@data-testid='account-button']//span[normalize-space()='R']")

        # A new start keeps the account but not the key: the card asks for the
        # password, refuses a wrong one and opens with the right one.
        self.restart()
        ui, app = self.ui, self.app
        ui.open_profile()
        unlock_field = f"{card} input[name=unlockPassword]"
        app.find(unlock_field, timeout=30)
        ui.shot_as("qor-flow-locked-en-light.png")
        ui.set_value(unlock_field, "not the password")
        app.click("[data-testid=unlock]")
        kind, _ = ui.message("account-message")
        self.assertEqual(kind, "err")
        ui.set_value(unlock_field, PASSWORD)
        app.click("[data-testid=unlock]")
        ui.gone(unlock_field, timeout=60)
        self.assertIsNone(ui.text("[data-testid=account-message]"))

        app.click("[data-testid=logout]")
        app.find(f"{card} [data-testid=register]", timeout=30)
        ui.wait_text("[data-testid=account-button]", SIGN_IN_LABEL["en"], timeout=15)


class SignedInCase(QorCase):
    """A verified account, signed in and unlocked before the first look."""

    EMAIL = "meilin@example.com"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        app = cls.app
        try:
            app.invoke("qor_register", {"email": cls.EMAIL, "password": PASSWORD, "e2e": True})
            app.invoke("qor_verify", {"email": cls.EMAIL, "code": cls.standin.verification_code(cls.EMAIL)})
            app.invoke("qor_login", {"email": cls.EMAIL, "password": PASSWORD})
        except Exception:
            cls.tearDownClass()
            raise


class SignedInLooksTest(SignedInCase):
    def test_signed_in_every_tab_shows_its_own_content(self):
        ui = self.ui

        def check(key, lang):
            if key == "profile":
                ui.wait_contains("[data-testid=logged-in-as]", self.EMAIL)
            else:
                self.assertIsNone(ui.text("[data-testid=login-required]"))
            ui.wait_contains("[data-testid=account-button]", "meilin")

        self.look_at_every_tab("signed-in", check)


if __name__ == "__main__":
    unittest.main()
