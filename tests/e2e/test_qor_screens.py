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
import urllib.request

import kvdriver as kv
from account_standin import AccountStandin
from test_work_screens import Screens, xq

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "standins"))
import webdav_server  # noqa: E402

SHOTS = os.environ.get("KELVARION_E2E_SHOTS", "")
PASSWORD = "a long and quiet password"
MODES = (("en", "light"), ("en", "dark"), ("zh-CN", "light"), ("zh-CN", "dark"))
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
        self.app.reload_in(lang, theme, fonts_loaded=True)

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


class SignedInFlowsTest(SignedInCase):
    """What a signed-in user does on the tabs, each through its own controls."""

    def setUp(self):
        self.ui.open_in("en", "light")
        self.ui.open_profile()

    def reload_tab(self, key):
        """The page loaded afresh and the tab opened again: what shows now
        came back from the program, not from the form's memory."""
        self.ui.open_in("en", "light")
        self.ui.open_profile()
        self.ui.open_tab(key)

    def task_names(self):
        return sorted(t["name"] for t in self.app.invoke("list_tasks", {}) or [])

    def test_cloud_backup_and_restore_from_the_cloud_tab(self):
        ui, app = self.ui, self.app
        project = app.invoke("list_projects", {"includeArchived": False})[0]
        task = app.invoke("create_task", {"input": {"projectId": project["id"], "name": "Water the ferns",
                                                    "description": "", "value": "normal", "score": 10}})
        ui.open_tab("cloudBackup")
        kv.wait_until(lambda: ui.enabled("[data-testid=cloud-backup]"), 20, what="an unlocked session")
        app.click("[data-testid=cloud-backup]")
        kind, text = ui.message("cloud-message")
        self.assertEqual(kind, "ok", text)
        self.assertRegex(text, r"^Cloud backup uploaded \(\d+ bytes, encrypted\)$")
        ui.shot_as("qor-flow-cloud-backup-en-light.png")

        app.invoke("delete_task", {"id": task["id"]})
        app.click("[data-testid=cloud-restore]")
        ui.wait_text("[data-testid=cloud-message]", "Restored from cloud and merged into local data.", timeout=60)
        self.assertIn("Water the ferns", self.task_names())

    def test_webdav_test_save_backup_and_restore_from_the_card(self):
        ui, app = self.ui, self.app
        with webdav_server.start(user="mei", password="  dav pass ") as dav:
            ui.open_tab("cloudBackup")
            ui.wait_text("[data-testid=webdav-last-success]", "No successful backup yet", timeout=20)
            app.click("[data-testid=webdav-enabled]")
            ui.set_value("[data-testid=webdav-fields] input[name=url]", dav.origin + "/backups")
            ui.set_value("[data-testid=webdav-fields] input[name=username]", "mei")
            ui.set_value("[data-testid=webdav-fields] input[name=password]", "  dav pass ")

            # The test uses the form as typed, before any save.
            app.click("[data-testid=webdav-test]")
            self.assertEqual(ui.message("webdav-message"), ["ok", "Connection OK"])
            app.click("[data-testid=webdav-save]")
            ui.wait_text("[data-testid=webdav-message]", "Saved", timeout=30)

            app.click("[data-testid=webdav-backup]")
            ui.wait_text("[data-testid=webdav-message]", "Backup uploaded.", timeout=60)
            ui.wait_text_matching("[data-testid=webdav-last-success]",
                                  r"Last successful backup: \d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}")
            uploaded = os.listdir(os.path.join(dav.root, "backups"))
            self.assertEqual(len(uploaded), 1, uploaded)
            ui.app.execute("document.querySelector('[data-testid=webdav-backup]').scrollIntoView(); return true;")
            ui.shot_as("qor-flow-webdav-en-light.png")

            app.click("[data-testid=webdav-restore]")
            ui.wait_text("[data-testid=webdav-message]", "Restored from the latest WebDAV backup.", timeout=60)

            # A wrong password is told in the user's words, on the card.
            ui.set_value("[data-testid=webdav-fields] input[name=password]", "wrong")
            app.click("[data-testid=webdav-test]")
            ui.wait_text("[data-testid=webdav-message]",
                         "WebDAV authentication failed — check the username and password.", timeout=30)

    def test_nickname_and_soul_notes_are_kept_and_show_in_the_sidebar(self):
        ui, app = self.ui, self.app
        ui.set_value("input[name=nickname]", "  Mei  ")
        app.click("[data-testid=nickname-save]")
        ui.wait_text("[data-testid=profile-message]", "Saved")
        ui.wait_text("[data-testid=profile-name]", "Mei")
        ui.wait_text("[data-testid=account-button]", "M" + "Mei", timeout=15)

        ui.open_tab("soulNotes")
        note = "Small steps, every day."
        ui.set_value("input[name=newNote]", note)
        app.click("[data-testid=soul-add-button]")
        ui.wait_text("[data-testid=soul-message]", "Saved", timeout=20)
        self.assertIn(note, [n.strip() for n in app.execute(
            "return [...document.querySelectorAll('[data-testid=soul-note]')].map((e) => e.textContent);")])
        app.click("#soul-enabled")
        kv.wait_until(lambda: app.execute("return document.querySelector('#soul-enabled').checked"),
                      20, what="rotation on")
        # The sidebar types one of the notes where the tagline was.
        notes = app.execute("return [...document.querySelectorAll('[data-testid=soul-note]')]"
                            ".map((e) => e.textContent.trim());")
        kv.wait_until(lambda: (ui.text("[data-testid=soul-note-ticker]") or "").strip() in notes,
                      30, what="a whole note in the sidebar")
        ui.shot_as("qor-flow-ticker-en-light.png")

        self.reload_tab("profile")
        kv.wait_until(lambda: app.execute("return document.querySelector('input[name=nickname]').value") == "Mei",
                      20, what="the saved nickname")
        ui.open_tab("soulNotes")
        kv.wait_until(lambda: app.execute("const e = document.querySelector('#soul-enabled'); return !!e && e.checked"),
                      20, what="rotation still on")
        ui.find_x(f"//*[@data-testid='soul-note'][normalize-space()={xq(note)}]")

    def test_personalization_and_working_hours_are_saved_as_the_program_keeps_them(self):
        ui, app = self.ui, self.app
        ui.open_tab("aiPersonalization")
        app.click("[data-testid=personalization-enabled]")
        ui.set_value("[data-testid=personalization-fields] input[name=role]", "   Indie developer   ")
        ui.set_value("[data-testid=personalization-fields] textarea[name=goals]",
                     "Ship the beta\n\n  Ship the beta \nWrite docs")
        ui.click_x("//label[normalize-space()='Direct']")
        ui.click_x("//label[normalize-space()='Learning & growth']")
        ui.click_x("//label[normalize-space()='Quality']")
        app.click("[data-testid=personalization-save]")
        ui.wait_text("[data-testid=personalization-message]", "Saved", timeout=20)

        self.reload_tab("aiPersonalization")
        # The form shows what the program stored: trimmed, repeats dropped,
        # the focus in the order chosen.
        kv.wait_until(lambda: app.execute(
            "return document.querySelector('[data-testid=personalization-fields] input[name=role]').value")
            == "Indie developer", 20, what="the stored role")
        self.assertEqual(app.execute(
            "return document.querySelector('[data-testid=personalization-fields] textarea[name=goals]').value"),
            "Ship the beta\nWrite docs")
        self.assertEqual(app.execute(
            "return [...document.querySelectorAll('[data-testid=personalization-fields] input:checked')]"
            ".map((e) => e.value);"), ["direct", "quality", "learning"])
        self.assertEqual(app.invoke("qor_get_ai_personalization")["focus"], "learning,quality")

        ui.open_tab("workSchedule")
        ui.wait_text("[data-testid=schedule-summary]", "Daily standard 9h · Weekly standard 45h", timeout=20)
        ui.click_x("//button[normalize-space()='Sat']")
        ui.set_value("input[name=end]", "17:30")
        ui.wait_text("[data-testid=schedule-summary]", "Daily standard 8.5h · Weekly standard 51h")
        app.click("[data-testid=schedule-save]")
        ui.wait_text("[data-testid=schedule-message]", "Saved", timeout=20)
        # An end before the start is the program's refusal, in the user's words.
        ui.set_value("input[name=end]", "08:00")
        app.click("[data-testid=schedule-save]")
        ui.wait_text("[data-testid=schedule-message]", "End time must be after start time.", timeout=20)

        self.reload_tab("workSchedule")
        ui.wait_text("[data-testid=schedule-summary]", "Daily standard 8.5h · Weekly standard 51h", timeout=20)
        self.assertEqual(app.execute("return document.querySelector('input[name=end]').value"), "17:30")


class SignInHandOverTest(SignedInCase):
    """Sign-ins the web site hands over, each to a program started afresh."""

    def restart_with_link(self, email):
        """The program started again with a sign-in link as the web site
        hands one over, minted by the stand-in. A driven copy never takes part
        in the single-instance hand-over, so the link comes as a launch
        argument, added by a small wrapper around the program."""
        req = urllib.request.Request(self.standin.base_url + "/_standin/transfer-token",
                                     data=json.dumps({"email": email}).encode(), method="POST",
                                     headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(req, timeout=10) as r:
            token = json.loads(r.read())["token"]
        wrapper = os.path.join(self.profile.root, "with-link.sh")
        with open(wrapper, "w") as f:
            f.write(f'#!/bin/sh\nexec "{kv.BINARY}" "$@" "kelvarion://signin?tt={token}"\n')
        os.chmod(wrapper, 0o755)
        cls = type(self)
        pids = cls.app.app_pids()
        cls.app.close()
        for pid in pids:
            kv.wait_until(lambda: not kv.process_alive(pid), 20, what="the program to end")
        cls.app = kv.Session(cls.display, cls.profile, binary=wrapper).__enter__()
        cls.app.wait_for_page()
        cls.ui = QorScreens(cls.app)
        return cls.app, cls.ui

    def test_a_web_sign_in_handed_over_asks_before_it_replaces_the_session(self):
        overlay = "[data-testid=signin-overlay]"
        question = {"en": f"Sign in as {self.EMAIL}?", "zh-CN": f"以 {self.EMAIL} 登录？"}
        for lang, theme in MODES:
            with self.subTest(lang=lang, theme=theme):
                self.app.invoke("set_language", {"lang": lang})
                self.app.execute("localStorage.setItem('kelvarion-theme', arguments[0]); return true;", theme)
                app, ui = self.restart_with_link(self.EMAIL)
                # Someone is signed in, so the page asks before anything changes.
                app.find(overlay + " [data-testid=signin-accept]", timeout=30)
                self.assertIn(question[lang], ui.text(overlay))
                self.assertEqual(ui.leftovers(), [])
                ui.shot_as(f"qor-signin-consent-{lang}-{theme}.png")
                # Escape does not answer for the user.
                app._session("POST", "/actions", {"actions": [{"type": "key", "id": "keys", "actions": [
                    {"type": "keyDown", "value": "\ue00c"}, {"type": "keyUp", "value": "\ue00c"}]}]})
                app.find(overlay + " [data-testid=signin-accept]")
                if (lang, theme) != MODES[-1]:
                    app.click("[data-testid=signin-decline]")
                    ui.gone(overlay)
        app, ui = self.app, self.ui
        app.click("[data-testid=signin-accept]")
        ui.gone(overlay, timeout=30)
        status = app.invoke("qor_status")
        self.assertTrue(status["loggedIn"])
        self.assertEqual(status["email"], self.EMAIL)
        self.assertEqual(len([line for line in self.standin.log_lines() if line.startswith("exchange ")]),
                         len(MODES))

if __name__ == "__main__":
    unittest.main()
