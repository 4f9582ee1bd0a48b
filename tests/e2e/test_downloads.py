"""End-to-end: files the page builds are saved where the user says, and
nothing else the web view is pointed at is downloaded. The real program
against the account-service stand-in; the harness answers the save dialog."""

import os
import unittest

import kvdriver as kv
from test_qor_screens import PASSWORD, QorCase

RECOVERY_FILE = "kel-varion-recovery-code.txt"

# A download link the page did not build its content for, clicked from a
# script.
FOREIGN_LINK = r"""
const a = document.createElement('a');
a.href = arguments[0];
a.download = 'foreign.txt';
document.body.appendChild(a);
a.click();
a.remove();
return true;
"""


class RecoveryCodeDownloadTest(QorCase):
    EMAIL = "  ada.quill@example.com "

    def saves(self):
        return [r for r in self.profile.dialog_requests() if r["kind"] == "save"]

    def test_the_recovery_code_is_saved_where_the_user_chose_and_a_cancel_saves_nothing(self):
        ui, app = self.ui, self.app
        ui.open_profile()
        card = "[data-testid=account-section]"
        ui.set_value(f"{card} input[name=email]", self.EMAIL)
        ui.set_value(f"{card} input[name=password]", PASSWORD)
        app.click("[data-testid=register]")
        code = ui.wait_text_matching("[data-testid=recovery-code]", r"\S{8,}")

        folder = os.path.join(self.profile.root, "chosen")
        os.makedirs(folder)
        target = os.path.join(folder, RECOVERY_FILE)

        # Cancelling the dialog writes nothing anywhere.
        app.answer_next_dialog(None)
        app.click("[data-testid=download-recovery]")
        kv.wait_until(lambda: len(self.saves()) == 1, 30, what="the first save dialog")
        self.assertEqual(self.saves()[0]["defaultName"], RECOVERY_FILE)

        app.answer_next_dialog(target)
        app.click("[data-testid=download-recovery]")
        kv.wait_until(lambda: os.path.exists(target) and os.path.getsize(target) > 0, 30,
                      what="the saved recovery file")
        kv.wait_until(lambda: f"download finished {target}" in self.profile.events(), 30,
                      what="the download to finish")
        self.assertEqual(os.listdir(folder), [RECOVERY_FILE])
        with open(target, encoding="utf-8", newline="") as f:
            self.assertEqual(f.read(), (
                "Kelvarion recovery code\n"
                "\n"
                f"Account: {self.EMAIL.strip()}\n"
                f"Recovery code: {code}\n"
                "\n"
                "Keep this file in a safe place. If you forget your password, this code is the ONLY"
                " way to recover your cloud backups.\n"))
        self.assertEqual(len(self.saves()), 2)
        # The page stays where it was.
        app.find("[data-testid=recovery-code]")

    def test_a_download_link_to_one_of_the_apps_own_files_is_refused(self):
        # Whoever lets the link through, the download is cancelled as soon as
        # it starts: the app's own files never leave the app.
        url = "kvapp://localhost/index.html"
        before = len(self.saves())
        self.app.execute(FOREIGN_LINK, url)
        kv.wait_until(lambda: f"download refused {url}" in self.profile.events(), 30,
                      what="the download to be refused")
        self.assertEqual(len(self.saves()), before)
        self.app.find("nav a[href='#/projects']")


if __name__ == "__main__":
    unittest.main()
