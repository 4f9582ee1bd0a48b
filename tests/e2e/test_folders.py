"""End-to-end tests of where the real program keeps its files: every folder
comes from the XDG variables (HOME only fills those that are unset), so a
start without HOME works when they are given."""

import os
import signal
import unittest

import kvdriver as kv


class XdgOnlyProfile(kv.Profile):
    """A profile whose program sees the XDG folders and no HOME at all."""

    def folder(self, name):
        return os.path.join(self.root, "xdg", name)

    @property
    def data_dir(self):
        return os.path.join(self.folder("data"), "Kelvarion")

    def env(self, display):
        env = super().env(display)
        env.pop("HOME")
        env.update({
            "XDG_DATA_HOME": self.folder("data"),
            "XDG_CONFIG_HOME": self.folder("config"),
            "XDG_CACHE_HOME": self.folder("cache"),
        })
        return env


class FoldersTest(unittest.TestCase):

    def setUp(self):
        self.display = kv.Display().__enter__()
        self.profile = XdgOnlyProfile()
        self.proc = None

    def tearDown(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            self.proc.wait(10)
        self.display.__exit__(None, None, None)
        self.profile.remove()

    def test_without_home_the_program_starts_in_the_xdg_folders(self):
        self.proc = kv.start_direct(self.display, self.profile, ["kelvarion://open?tt=x"])
        kv.wait_until(lambda: "setup-done" in self.profile.events() or self.proc.poll() is not None,
                      30, what="setup")
        self.assertIsNone(self.proc.poll(), kv.error_output(self.proc))
        self.assertTrue(os.path.isfile(os.path.join(self.profile.data_dir, "done.db")))
        desktop = os.path.join(self.profile.folder("data"), "applications", "kelvarion.desktop")
        with open(desktop) as f:
            self.assertIn("MimeType=x-scheme-handler/kelvarion;", f.read())
        with open(os.path.join(self.profile.folder("config"), "mimeapps.list")) as f:
            self.assertIn("x-scheme-handler/kelvarion=kelvarion.desktop", f.read())
        self.assertEqual(self.profile.deep_links(), ["kelvarion://open?tt=x"])


if __name__ == "__main__":
    unittest.main()
