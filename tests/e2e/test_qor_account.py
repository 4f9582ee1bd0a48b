"""End-to-end: the account on the real program, as a new user meets it on
the Profile screen's account card, against the account-service stand-in on
loopback. The program is pointed at the stand-in the way a user's own server
is kept: the session file's server address, written before the first start
(plain http is allowed for this computer only), so the release build is
driven as it ships.

After every step that saves the session, the file is read as an attacker
with the data folder would: it must be private to the user and hold no
password, login proof, token or recovery code in clear."""

import json
import os
import unittest

import kvdriver as kv
from account_standin import StandinAppTest

SHOTS = os.environ.get("KELVARION_E2E_SHOTS", "")
PASSWORD = "correct horse battery staple"
SEALED = "kvsealed:"
SECRET_KEYS = ("authKey", "accessToken", "refreshToken")
WRONG_PASSWORD_TEXT = "加密失败: 解锁失败（密码或恢复码不正确）"
MODES = (("en", "light"), ("en", "dark"), ("zh-CN", "light"), ("zh-CN", "dark"))
LOGGED_IN_AS = {"en": "Logged in as {}", "zh-CN": "已登录：{}"}


class AccountTest(StandinAppTest):
    def setUp(self):
        super().setUp()
        # Readable by others on purpose: the program's first save makes it private.
        os.chmod(self.session_file, 0o644)

    def open_account(self, app):
        app.execute("location.hash = '#/profile'; return true;")
        app.find("[data-testid=account-section]", timeout=20)
        kv.wait_until(lambda: app.execute(
            "const e = document.querySelector('[data-testid=server-url]');"
            "return !!e && e.textContent === arguments[0];", self.standin.base_url),
            20, what="the stand-in's address on the account card")

    def open_in(self, app, lang, theme):
        app.reload_in(lang, theme)

    def text_of(self, app, css):
        return app.execute("const e = document.querySelector(arguments[0]); return e ? e.textContent : null;", css)

    def wait_shown(self, app, css, what):
        return kv.wait_until(lambda: self.text_of(app, css), 30, what=what)

    def wait_gone(self, app, css, what):
        kv.wait_until(lambda: self.text_of(app, css) is None, 30, what=what)

    def message(self, app, kind):
        """The account card's result line once an action has ended with it."""
        def ended():
            found = app.execute(
                "const e = document.querySelector('[data-testid=account-message]');"
                "return e && !document.querySelector('[data-testid=busy-line]')"
                "  ? [e.dataset.kind, e.textContent] : null;")
            return found
        got_kind, text = kv.wait_until(ended, 60, what="the account card's result line")
        self.assertEqual(got_kind, kind, text)
        return text

    def clear(self, app, css):
        app._session("POST", f"/element/{app.find(css)}/clear", {})

    def shot(self, app, name):
        if SHOTS:
            # The card shows the built-in address until its status arrives,
            # which a page load can make it ask again.
            kv.wait_until(lambda: app.execute(
                "const e = document.querySelector('[data-testid=server-url]');"
                "return !!e && e.textContent === arguments[0] && document.getAnimations().length === 0;",
                self.standin.base_url), 20, what="the card's status and the end of transitions")
            app.screenshot(os.path.join(SHOTS, name))

    def register_and_verify(self, app, email):
        """Registers with end-to-end encryption; the recovery code shown."""
        app.type_text("input[name=email]", email)
        app.type_text("input[name=password]", PASSWORD)
        self.assertTrue(app.execute("return document.querySelector('[data-testid=e2e-choice]').checked;"))
        app.click("[data-testid=register]")
        code = self.wait_shown(app, "[data-testid=recovery-code]", "the recovery code")
        self.message(app, "ok")
        return code

    def verify(self, app, email):
        app.type_text("input[name=code]", self.standin.verification_code(email))
        app.click("[data-testid=recovery-saved]")
        app.click("[data-testid=verify]")
        self.message(app, "ok")
        self.wait_gone(app, "[data-testid=recovery-code]", "the recovery code to go")

    def sign_in(self, app):
        app.click("[data-testid=login]")
        return self.wait_shown(app, "[data-testid=logged-in-as]", "the signed-in line")

    def session_text(self):
        with open(self.session_file, encoding="utf-8") as f:
            return f.read()

    def assert_private_and_sealed(self, what, *secrets):
        """The session file is the user's alone and no secret shows in it."""
        self.assertEqual(os.stat(self.session_file).st_mode & 0o777, 0o600, what)
        text = self.session_text()
        record = json.loads(text)
        for key in SECRET_KEYS:
            value = record[key]
            self.assertTrue(value == "" or value.startswith(SEALED), f"{what}: {key} is in clear")
        for secret in [PASSWORD, *secrets]:
            if secret:
                self.assertNotIn(secret, text, what)
        return record

    def tokens_of(self, email):
        state = self.standin.state()
        return [t for t, s in state["access_tokens"].items() if s["email"] == email] + \
            [t for t in state["refresh_tokens"]]

    # -- cases --------------------------------------------------------------
    def test_a_new_user_registers_signs_in_restarts_locked_unlocks_and_signs_out(self):
        email = "new.user@example.com"
        app = self.start()
        try:
            self.open_account(app)
            recovery = self.register_and_verify(app, email)
            self.assertRegex(recovery, r"^[A-HJKMNP-Z2-9]{5}(-[A-HJKMNP-Z2-9]{5}){3}$")
            self.assertEqual(len(recovery), 23)
            account = self.standin.state()["accounts"][email]
            # The service can never open the data key: the code stays with the user.
            self.assertIsNone(account["recovery_code"])
            self.assertTrue(account["e2e"])
            proof = account["auth_key"]
            record = self.assert_private_and_sealed("after registering", proof, recovery)
            self.assertEqual(record["email"], email)
            self.assertEqual((record["accessToken"], record["refreshToken"]), ("", ""))
            self.assertFalse(app.invoke("qor_status")["loggedIn"])

            self.verify(app, email)
            self.assertTrue(self.standin.state()["accounts"][email]["verified"])

            self.assertEqual(self.sign_in(app), f"Logged in as {email}")
            status = app.invoke("qor_status")
            self.assertEqual((status["loggedIn"], status["unlocked"], status["e2e"], status["email"]),
                             (True, True, True, email))
            device_id = status["deviceId"]
            self.assertIn(device_id, self.standin.state()["devices"][email])
            signed_in = self.assert_private_and_sealed("after signing in", proof, recovery, *self.tokens_of(email))
            self.assertNotEqual(signed_in["accessToken"], "")
        finally:
            self.stop(app)

        self.assertEqual(len(self.standin.sign_ins(email)), 1)
        app = self.start()
        try:
            # One start-up sign-in with the stored proof renews the tokens.
            kv.wait_until(lambda: len(self.standin.sign_ins(email)) == 2, 30, what="the start-up sign-in")
            kv.wait_until(lambda: json.loads(self.session_text())["accessToken"] != signed_in["accessToken"],
                          30, what="the renewed tokens saved")
            self.assert_private_and_sealed("after the start-up sign-in", proof, recovery, *self.tokens_of(email))

            self.open_account(app)
            self.assertEqual(self.wait_shown(app, "[data-testid=logged-in-as]", "the signed-in line"),
                             f"Logged in as {email}")
            app.find("input[name=unlockPassword]")
            status = app.invoke("qor_status")
            self.assertEqual((status["loggedIn"], status["unlocked"]), (True, False))

            app.type_text("input[name=unlockPassword]", "not the password")
            app.click("[data-testid=unlock]")
            self.assertEqual(self.message(app, "err"), WRONG_PASSWORD_TEXT)
            self.assertFalse(app.invoke("qor_status")["unlocked"])
            self.shot(app, "qor-account-locked-wrong-password-en-light.png")

            self.clear(app, "input[name=unlockPassword]")
            app.type_text("input[name=unlockPassword]", PASSWORD)
            app.click("[data-testid=unlock]")
            self.wait_gone(app, "input[name=unlockPassword]", "the unlock form to go")
            self.assertTrue(app.invoke("qor_status")["unlocked"])
            self.assert_private_and_sealed("after unlocking", proof, recovery, *self.tokens_of(email))

            app.click("[data-testid=logout]")
            app.find("input[name=email]", timeout=30)
            status = app.invoke("qor_status")
            self.assertEqual((status["loggedIn"], status["email"], status["deviceId"]), (False, None, ""))
            self.assertEqual(self.standin.count("DELETE /me/devices/{id}"), 1)
            self.assertEqual(self.standin.state()["devices"][email], {})
            self.assertIn(f"device revoked {device_id}", self.standin.log_lines())
            record = self.assert_private_and_sealed("after signing out", proof, recovery)
            self.assertEqual(record, {"serverUrl": self.standin.base_url, "email": "", "deviceId": "",
                                      "salt1": "", "salt2": "", "authKey": "", "wrappedDekKek": "",
                                      "accessToken": "", "refreshToken": "", "e2e": False})
            # The one start-up sign-in was the only one of this run.
            self.assertEqual(len(self.standin.sign_ins(email)), 2)
        finally:
            self.stop(app)

    def test_the_account_card_in_both_languages_and_colour_modes(self):
        app = self.start()
        try:
            for lang, theme in MODES:
                with self.subTest(lang=lang, theme=theme):
                    email = f"looks-{lang.lower()}-{theme}@example.com"
                    self.open_in(app, lang, theme)
                    self.open_account(app)
                    app.find("input[name=email]")
                    self.shot(app, f"qor-account-signed-out-{lang}-{theme}.png")

                    recovery = self.register_and_verify(app, email)
                    self.assertEqual(len(recovery), 23)
                    self.shot(app, f"qor-account-recovery-code-{lang}-{theme}.png")

                    self.verify(app, email)
                    self.assertEqual(self.sign_in(app), LOGGED_IN_AS[lang].format(email))
                    self.shot(app, f"qor-account-signed-in-{lang}-{theme}.png")

                    app.click("[data-testid=logout]")
                    app.find("input[name=email]", timeout=30)
        finally:
            self.stop(app)


if __name__ == "__main__":
    unittest.main()
