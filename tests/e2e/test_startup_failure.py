"""End-to-end tests of a start-up that cannot go on: the real program under
Xvfb shows why in a native message box before it ends."""

import json
import os
import signal
import sqlite3
import unittest

import kvdriver as kv

SETUP_FAILED = "Failed to setup app: error encountered during setup hook: "


def garbage_store(data_dir):
    with open(os.path.join(data_dir, "done.db"), "wb") as f:
        f.write(b"this is no database, only words\n" * 256)


def folder_in_place_of_the_store(data_dir):
    os.makedirs(os.path.join(data_dir, "done.db"))


def damaged_first_page(data_dir):
    path = os.path.join(data_dir, "done.db")
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)")
    db.executemany("INSERT INTO notes (body) VALUES (?)", [("x" * 200,)] * 100)
    db.commit()
    db.close()
    # The schema lives on the first page, past the 100-byte file header.
    with open(path, "r+b") as f:
        f.seek(100)
        f.write(b"\xff" * 400)


class StartupFailureTest(unittest.TestCase):

    def setUp(self):
        self.display = kv.Display().__enter__()
        self.profile = kv.Profile()
        self.proc = None

    def tearDown(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            self.proc.wait(10)
        self.display.__exit__(None, None, None)
        self.profile.remove()

    def error_dialogs(self):
        return [json.loads(e.split(" ", 1)[1]) for e in self.profile.events()
                if e.startswith("error-dialog ")]

    def test_a_broken_store_is_explained_in_a_message_box_before_the_program_ends(self):
        for damage in (garbage_store, folder_in_place_of_the_store, damaged_first_page):
            with self.subTest(damage.__name__):
                self.profile.remove()
                self.profile = kv.Profile()
                os.makedirs(self.profile.data_dir)
                damage(self.profile.data_dir)
                self.proc = kv.start_direct(self.display, self.profile)
                self.assertEqual(self.proc.wait(30), 101)
                stderr = kv.error_output(self.proc)
                self.assertIn(SETUP_FAILED, stderr)
                message = next(line for line in stderr.splitlines() if line.startswith(SETUP_FAILED))
                self.assertEqual(self.error_dialogs(), [{
                    "title": "Kelvarion", "text": message, "type": "error", "buttons": ["ok"]}])
                self.assertNotIn("setup-done", self.profile.events())


if __name__ == "__main__":
    unittest.main()
