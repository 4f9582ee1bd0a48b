"""End-to-end tests of what the page may make the system open: the real
program under Xvfb, with the harness noting each launch instead of starting
a browser or a file manager."""

import os
import unittest

import kvdriver as kv


def launched(profile):
    return [e.split(" ", 1)[1] for e in profile.events() if e.startswith("launched ")]


class RevealItemTest(kv.DrivenAppTest):
    """reveal_item_in_dir shows the item's folder, and only a folder."""

    def setUp(self):
        self.root = os.path.join(self.profile.root, "reveal")
        os.makedirs(os.path.join(self.root, "exports"), exist_ok=True)
        with open(os.path.join(self.root, "exports", "backup.zip"), "w") as f:
            f.write("zip")
        # A script in the place of a folder: its "parent" has a default
        # handler of its own, which must never run.
        with open(os.path.join(self.root, "payload.sh"), "w") as f:
            f.write("#!/bin/sh\ntouch pwned\n")
        os.chmod(os.path.join(self.root, "payload.sh"), 0o755)

    def reveal(self, path):
        return self.app.invoke_raw("plugin:opener|reveal_item_in_dir", {"path": path})

    def test_an_item_in_an_existing_folder_opens_that_folder(self):
        cases = [
            (os.path.join(self.root, "exports", "backup.zip"), "file://" + os.path.join(self.root, "exports")),
            # The item itself need not exist; its folder must.
            (os.path.join(self.root, "exports", "gone.zip"), "file://" + os.path.join(self.root, "exports")),
            ("/etc/passwd", "file:///etc"),
        ]
        for path, folder in cases:
            with self.subTest(path=path):
                self.assertEqual(self.reveal(path), {"ok": True, "value": None})
                self.assertEqual(launched(self.profile)[-1], folder)

    def test_anything_but_an_existing_folder_is_refused_and_nothing_is_launched(self):
        cases = [
            (os.path.join(self.root, "payload.sh", "x"), "is not an existing folder"),
            (os.path.join(self.root, "exports", "backup.zip", "x"), "is not an existing folder"),
            (os.path.join(self.root, "missing", "x"), "is not an existing folder"),
            ("payload.sh/x", "is not an absolute path"),
            ("", "is not an absolute path"),
            ("/", "has no containing folder"),
        ]
        before = launched(self.profile)
        for path, why in cases:
            with self.subTest(path=path):
                r = self.reveal(path)
                self.assertFalse(r["ok"])
                self.assertTrue(r["error"].startswith("plugin:opener|reveal_item_in_dir: "), r["error"])
                self.assertIn(why, r["error"])
        self.assertEqual(launched(self.profile), before)


if __name__ == "__main__":
    unittest.main()
