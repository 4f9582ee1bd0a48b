"""End-to-end: in-app updates on the real program. It runs as its test
build, whose updater reads the address of a loopback stand-in and a key
made for the test from the harness folder; every update installs into a
copy of that executable in the test's own folder, never over the build's."""

import datetime
import os
import re
import shutil
import signal
import sys
import unittest

import kvdriver as kv

# The local stand-ins all live in one folder beside this one.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "standins"))
from update_standin import MinisignKey, UpdateStandin  # noqa: E402

SHOTS = os.environ.get("KELVARION_E2E_SHOTS", "")
TEST_BUILD = os.environ.get("KELVARION_TEST_BUILD_BIN", "")
# Bytes after the end of an ELF file change nothing in how it runs.
MARKER = b"\n#kelvarion-e2e-new-version\n"
MODES = (("en", "light"), ("en", "dark"), ("zh-CN", "light"), ("zh-CN", "dark"))


def text_of(app, css):
    return app.execute("const e = document.querySelector(arguments[0]); return e ? e.textContent : null;", css)


def wait_text(app, css, check, what, timeout=30):
    seen = [None]

    def look():
        seen[0] = text_of(app, css)
        return seen[0] if seen[0] is not None and check(seen[0]) else None
    try:
        return kv.wait_until(look, timeout, what=what)
    except TimeoutError:
        raise AssertionError(f"timed out waiting for {what}; the page shows {seen[0]!r}") from None


def read(path):
    with open(path, "rb") as f:
        return f.read()


def utc_today():
    return datetime.datetime.now(datetime.timezone.utc).date()


class UpdatesTest(unittest.TestCase):
    def setUp(self):
        if not TEST_BUILD:
            self.skipTest("KELVARION_TEST_BUILD_BIN is not set")
        self.display = kv.Display().__enter__()
        self.profile = kv.Profile()
        self.standin = UpdateStandin().__enter__()
        self.key = MinisignKey(os.path.join(self.profile.root, "keys"))
        with open(os.path.join(self.profile.harness, "updater.json"), "w") as f:
            f.write('{"endpoint": "%s", "pubkey": "%s"}' % (self.standin.manifest_url, self.key.public_key()))
        self.install_dir = os.path.join(self.profile.root, "install")
        os.makedirs(self.install_dir)
        self.exe = os.path.join(self.install_dir, "kelvarion")
        shutil.copyfile(TEST_BUILD, self.exe)
        os.chmod(self.exe, 0o755)
        self.old = read(self.exe)
        self.package = self.old + MARKER
        self.package_file = os.path.join(self.profile.root, "package")
        with open(self.package_file, "wb") as f:
            f.write(self.package)
        self.signature = self.key.sign(self.package_file, "0.5.0")

    def tearDown(self):
        self.standin.__exit__(None, None, None)
        self.display.__exit__(None, None, None)
        self.profile.remove()

    # -- helpers ------------------------------------------------------------
    def session(self):
        return kv.Session(self.display, self.profile, binary=self.exe)

    def shown(self):
        return [int(e.split()[1]) for e in self.profile.events() if e.startswith("window-shown")]

    def manifest_requests(self):
        return self.standin.count("/updates/kelvarion-qor-latest.json")

    def wait_dialog(self, app):
        return wait_text(app, "[role=dialog]", lambda t: True, "the update dialog")

    def decline_dialog(self, app):
        self.wait_dialog(app)
        # Its first button is Cancel, whose handler is there as soon as it is.
        app.execute("document.querySelector('[role=dialog][data-testid=modal-panel] > div:last-child button')"
                    ".click(); return true;")
        kv.wait_until(lambda: text_of(app, "[role=dialog]") is None, what="the dialog to close")

    def open_settings(self, app):
        app.execute("location.hash = '#/settings'; return true;")
        app.find("[data-testid=update-card]", timeout=20)
        wait_text(app, "[data-testid=update-current]", lambda t: t.endswith("0.5.0-qor.1"), "the version")

    def open_in(self, app, lang, theme):
        app.reload_in(lang, theme)

    def shot(self, app, name):
        if SHOTS:
            app.execute("document.querySelector('[data-testid=update-card]').scrollIntoView({block: 'end'});"
                        "return true;")
            self.shot_page(app, name)

    def shot_page(self, app, name):
        if SHOTS:
            kv.wait_until(lambda: app.execute("return document.getAnimations().length === 0;"),
                          what="the end of transitions")
            app.screenshot(os.path.join(SHOTS, name))

    def assert_untouched(self, what, finished=True):
        self.assertTrue(read(self.exe) == self.old, f"{what}: the executable changed")
        if finished:
            # Nothing of the refused package is left behind either.
            self.assertEqual(os.listdir(self.install_dir), ["kelvarion"], what)

    # -- cases --------------------------------------------------------------
    def test_settings_finds_downloads_with_progress_and_restarts_into_the_new_executable(self):
        self.standin.offer("0.5.0", self.signature)
        self.standin.set_package(self.package, hold=True)
        new = None
        try:
            with self.session() as app:
                app.wait_for_page()
                old_pid = self.shown()[0]
                self.decline_dialog(app)
                self.open_settings(app)

                app.click("[data-testid=update-check]")
                wait_text(app, "[data-testid=update-status]", lambda t: t == "A new version is available: 0.5.0",
                          "the offered version")
                self.assertEqual(text_of(app, "[data-testid=update-notes]"), "Faster start.\nFewer clicks.")
                self.shot(app, "updates-available-en-light.png")

                app.click("[data-testid=update-download]")
                kv.wait_until(self.standin.held.is_set, 30, what="the download to reach half way")
                wait_text(app, "[data-testid=update-status]",
                          lambda t: re.fullmatch(r"Downloading… ([1-9]\d?)%", t) is not None,
                          "a percentage under way")
                # Bytes sent before the hold may still arrive: the text and the
                # bar are read in one go, so both show the same moment.
                line, width = app.execute(
                    "return [document.querySelector('[data-testid=update-status]').textContent,"
                    " document.querySelector('[data-testid=update-progress] > div').style.width];")
                percent = re.fullmatch(r"Downloading… (\d+)%", line).group(1)
                self.assertEqual(width, percent + "%")
                self.assertTrue(app.execute("return document.querySelector('[data-testid=update-check]').disabled;"))
                self.assert_untouched("while downloading", finished=False)

                self.standin.release()
                wait_text(app, "[data-testid=update-status]",
                          lambda t: t == "Update installed — restart the app to finish.", "the installed update")
                self.assertTrue(read(self.exe) == self.package, "the executable is not the new version")
                self.assertEqual(os.listdir(self.install_dir), ["kelvarion"])
                self.assertEqual(os.stat(self.exe).st_mode & 0o777, 0o755)
                self.shot(app, "updates-done-en-light.png")

                try:
                    app.click("[data-testid=update-relaunch]")
                except RuntimeError:
                    pass  # the driven copy may go before the driver has its answer
                new = kv.wait_until(lambda: len(self.shown()) == 2 and self.shown()[1], 60,
                                    what="the restarted program")
            kv.wait_until(lambda: not kv.process_alive(old_pid), 20, what="the old copy to end")
            self.assertNotEqual(new, old_pid)
            # The new process runs the new file, from the path the old one had.
            self.assertEqual(os.readlink(f"/proc/{new}/exe"), self.exe)
            self.assertTrue(read(f"/proc/{new}/exe").endswith(MARKER))
            kv.wait_until(lambda: self.profile.events().count("setup-done") == 2, 30, what="its setup")
        finally:
            if new:
                os.kill(new, signal.SIGTERM)
                kv.wait_until(lambda: not kv.process_alive(new), 20, what="the new copy to end")

    def test_a_tampered_package_is_refused_and_nothing_changes_on_disk(self):
        self.standin.offer("0.5.0", self.signature)
        failed = {"en": "Update failed: The update package does not match its signature.",
                  "zh-CN": "更新失败：更新包与其签名不符。"}
        available = {"en": "A new version is available: 0.5.0", "zh-CN": "发现新版本：0.5.0"}
        downloading = {"en": r"Downloading… (\d+)%", "zh-CN": r"下载中… (\d+)%"}
        with self.session() as app:
            app.wait_for_page()
            self.decline_dialog(app)
            for lang, theme in MODES:
                with self.subTest(lang=lang, theme=theme):
                    # Held half way, so the running download can be seen too.
                    self.standin.set_package(self.package + b"!", hold=True)
                    self.open_in(app, lang, theme)
                    self.open_settings(app)
                    self.assertIsNone(text_of(app, "[data-testid=update-status]"))
                    self.shot(app, f"updates-idle-{lang}-{theme}.png")
                    app.click("[data-testid=update-check]")
                    wait_text(app, "[data-testid=update-status]", lambda t: t == available[lang], "the offer")
                    self.shot(app, f"updates-available-{lang}-{theme}.png")
                    app.click("[data-testid=update-download]")
                    kv.wait_until(self.standin.held.is_set, 30, what="the download to reach half way")
                    wait_text(app, "[data-testid=update-status]",
                              lambda t: re.fullmatch(downloading[lang], t) is not None, "a percentage under way")
                    self.shot(app, f"updates-downloading-{lang}-{theme}.png")
                    self.standin.release()
                    wait_text(app, "[data-testid=update-status]", lambda t: t == failed[lang], "the refusal")
                    self.shot(app, f"updates-failed-{lang}-{theme}.png")
                    self.assert_untouched(f"{lang} {theme}")
                    self.assertIsNone(text_of(app, "[data-testid=update-relaunch]"))

    def test_a_package_signed_as_another_version_is_refused(self):
        # A real build of the maker, signed as what it is (0.4.0), offered
        # under a newer number.
        self.standin.offer("0.5.0", self.key.sign(self.package_file, "0.4.0"))
        self.standin.set_package(self.package)
        with self.session() as app:
            app.wait_for_page()
            self.decline_dialog(app)
            self.open_settings(app)
            app.click("[data-testid=update-check]")
            wait_text(app, "[data-testid=update-status]", lambda t: t == "A new version is available: 0.5.0",
                      "the offer")
            app.click("[data-testid=update-download]")
            wait_text(app, "[data-testid=update-status]",
                      lambda t: t == "Update failed: The update package does not match its signature.",
                      "the refusal")
            self.assertIsNone(text_of(app, "[data-testid=update-relaunch]"))
        self.assertEqual(self.standin.count("/packages/kelvarion"), 1)
        self.assert_untouched("a package signed as 0.4.0")

    def test_the_daily_check_asks_once_per_utc_day(self):
        self.standin.offer("0.5.0", self.signature)
        self.standin.set_package(self.package)
        with self.session() as app:
            app.wait_for_page()
            dialog = self.wait_dialog(app)
            self.assertIn("A new version (0.5.0) is available. Download and install it now?", dialog)
            self.shot_page(app, "updates-daily-dialog-en-light.png")
            self.assertEqual(self.manifest_requests(), 1)
            self.assertEqual(app.execute("return localStorage.getItem('kv-last-update-check');"),
                             utc_today().isoformat())
            self.decline_dialog(app)
            # Declined, the update is still offered in Settings.
            self.open_settings(app)
            app.find("[data-testid=update-download]")
        self.assert_untouched("after declining")

        with self.session() as app:
            app.wait_for_page()
            self.open_settings(app)
            # A check of the page's own goes to the host after any automatic
            # one would have: only it reaches the manifest.
            self.assertEqual(app.invoke("plugin:updater|check")["version"], "0.5.0")
            self.assertEqual(self.manifest_requests(), 2)
            self.assertIsNone(text_of(app, "[role=dialog]"))

            # The next UTC day (the stored date is yesterday's) asks again.
            yesterday = (utc_today() - datetime.timedelta(days=1)).isoformat()
            app.execute("localStorage.setItem('kv-last-update-check', arguments[0]);"
                        "setTimeout(() => location.reload(), 0); return true;", yesterday)
            kv.wait_until(lambda: self.manifest_requests() == 3, 30, what="the next day's check")
            app.wait_for_page()
            self.wait_dialog(app)
            self.assertEqual(app.execute("return localStorage.getItem('kv-last-update-check');"),
                             utc_today().isoformat())
            # Confirming downloads and installs; Settings shows it done.
            app.execute("[...document.querySelectorAll('[role=dialog] button')]"
                        ".find((b) => b.textContent === 'Download & install').click(); return true;")
            self.open_settings(app)
            wait_text(app, "[data-testid=update-status]",
                      lambda t: t == "Update installed — restart the app to finish.", "the installed update")
        self.assertTrue(read(self.exe) == self.package, "the executable is not the new version")


if __name__ == "__main__":
    unittest.main()
