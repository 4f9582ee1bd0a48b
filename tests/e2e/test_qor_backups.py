"""End-to-end: the Qor edition's backups on the real program, signed in to
the account-service stand-in on loopback, with a real WebDAV server
(Debian's lighttpd) as the user's folder. The backup commands are invoked
as the Profile screen's buttons invoke them; the stored files, the database
and the process itself are then looked at from outside."""

import glob
import json
import os
import socket
import sqlite3
import sys
import threading
import unittest
import urllib.request

import kvdriver as kv
from account_standin import AccountStandin
from test_qor_account import SEALED

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "standins"))
import webdav_server  # noqa: E402

PASSWORD = "correct horse battery staple"
EMAIL = "backup@example.test"
DAV_USER = "alice"
DAV_PASSWORD = "s3cret pass "  # the blank at the end must reach the server
AUTH_FAILED_EN = "WebDAV authentication failed — check the username and password."
# A restore's summary, its members in byte order of their names.
SUMMARY_KEYS = ["logsCreated", "logsUpdated", "projectsCreated", "projectsUpdated",
                "reportsCreated", "reportsUpdated", "tasksCreated", "tasksUpdated"]


class SilentServer:
    """Takes connections and never answers: a server that stalls."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(16)
        self.port = self.sock.getsockname()[1]
        self.held = []
        self.stopping = False
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while not self.stopping:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            self.held.append(conn)

    def stop(self):
        self.stopping = True
        self.sock.close()
        for conn in self.held:
            conn.close()


class BackupsTest(unittest.TestCase):
    def setUp(self):
        self.display = kv.Display().__enter__()
        self.profile = kv.Profile()
        self.standin = AccountStandin(self.profile.root)
        self.dav = webdav_server.start(user=DAV_USER, password=DAV_PASSWORD)
        os.makedirs(self.profile.data_dir)
        with open(os.path.join(self.profile.data_dir, "qor-state.json"), "w") as f:
            f.write('{"serverUrl": "%s"}' % self.standin.base_url)
        self.app = None

    def tearDown(self):
        if self.app:
            self.app.close()
        self.dav.stop()
        self.standin.stop()
        self.display.__exit__(None, None, None)
        self.profile.remove()

    # -- helpers ------------------------------------------------------------
    def dav_root(self):
        return self.dav.root

    def start(self):
        self.app = kv.Session(self.display, self.profile).__enter__()
        self.app.wait_for_page()
        return self.app

    def sign_up(self, app):
        app.invoke("qor_register", {"email": EMAIL, "password": PASSWORD, "e2e": True})
        app.invoke("qor_verify", {"email": EMAIL, "code": self.standin.verification_code(EMAIL)})
        app.invoke("qor_login", {"email": EMAIL, "password": PASSWORD})
        status = app.invoke("qor_status")
        self.assertEqual((status["email"], status["e2e"], status["unlocked"]), (EMAIL, True, True))

    def add_task(self, app, name):
        project = app.invoke("list_projects", {"includeArchived": False})[0]
        return app.invoke("create_task", {"input": {
            "projectId": project["id"], "name": name, "description": "", "value": "normal", "score": 10}})

    def task_names(self, app):
        return sorted(t["name"] for t in app.invoke("list_tasks", {}))

    def invoke_as_sent(self, app, command):
        """A command's reply with its members in the order the page got
        them: the driver's own hand-over does not keep that order."""
        text = app.execute_async(
            "const [cmd, done] = arguments;"
            "window.__KELVARION__.invoke(cmd, {}).then("
            "  (value) => done(JSON.stringify(value)), (error) => done(JSON.stringify({error: String(error)})));",
            command)
        reply = json.loads(text)
        self.assertNotIn("error", reply)
        return reply

    def folder_url(self, folder):
        return self.dav.origin + "/" + folder

    def dav_files(self, folder):
        return sorted(os.listdir(os.path.join(self.dav_root(), folder)))

    def target(self, url, password=DAV_PASSWORD):
        return {"enabled": True, "url": url, "username": DAV_USER, "password": password, "lastSuccessAt": None}

    def close_and_wait_for_exit(self, app, within):
        """Closes the window and waits for the process to be gone."""
        pids = app.app_pids()
        self.assertTrue(pids)
        app.close()
        self.app = None
        for pid in pids:
            kv.wait_until(lambda: not kv.process_alive(pid), within, what="the program to end")

    # -- cases --------------------------------------------------------------
    def test_cloud_backup_and_restore(self):
        app = self.start()
        self.sign_up(app)
        kept = self.add_task(app, "Keep this task")

        reply = app.invoke("qor_backup_now")
        self.assertRegex(reply["filename"], r"^Kelvarion-backup-\d{8}-\d{6}\.zip\.enc$")
        self.assertEqual(reply["status"], "complete")
        listed = app.invoke("qor_list_backups")["backups"]
        self.assertEqual([b["filename"] for b in listed], [reply["filename"]])
        self.assertEqual(listed[0]["size"], reply["size"])
        self.assertEqual(self.standin.count("PUT /storage/{id}"), 1)

        app.invoke("delete_task", {"id": kept["id"]})
        self.assertEqual(self.task_names(app), [])
        # The restore opens the file with the account's data key; a file
        # sealed with anything else would fail here as a key mismatch.
        restored = self.invoke_as_sent(app, "qor_restore_latest")
        self.assertEqual(restored["filename"], reply["filename"])
        self.assertEqual(restored["summary"]["tasksCreated"], 1)
        self.assertEqual(list(restored["summary"]), SUMMARY_KEYS)
        self.assertEqual(self.task_names(app), ["Keep this task"])
        self.assertEqual(glob.glob(os.path.join(self.profile.data_dir, "qor-restore-*")), [])

    def test_webdav_backup_retention_restore_and_wrong_password(self):
        app = self.start()
        self.sign_up(app)
        kept = self.add_task(app, "Keep this one too")

        # The folder does not exist yet: the test creates it.
        app.invoke("qor_test_webdav", {"data": self.target(self.folder_url("kv"))})
        self.assertTrue(os.path.isdir(os.path.join(self.dav_root(), "kv")))
        app.invoke("qor_set_webdav_config", {"data": self.target(self.folder_url("kv"))})
        self.assertEqual(app.invoke("qor_get_webdav_config")["password"], DAV_PASSWORD)
        with sqlite3.connect(glob.glob(os.path.join(self.profile.data_dir, "*.db"))[0]) as db:
            (stored,) = db.execute("SELECT password FROM webdav_config").fetchone()
        self.assertTrue(stored.startswith(SEALED), stored)
        self.assertNotIn(DAV_PASSWORD.strip(), stored)

        # Eleven older backups are there already; with the new one, twelve.
        for day in range(1, 12):
            with open(os.path.join(self.dav_root(), "kv", "Kelvarion-backup-202401%02d-080000.zip.enc" % day), "wb") as f:
                f.write(b"old")
        reply = app.invoke("qor_webdav_backup_now")
        files = self.dav_files("kv")
        self.assertEqual(len(files), 10)
        self.assertIn(reply["filename"], files)
        with open(os.path.join(self.dav_root(), "kv", reply["filename"]), "rb") as f:
            sealed = f.read()
        self.assertEqual(len(sealed), reply["size"])
        self.assertFalse(sealed.startswith(b"PK"), "the archive went up unsealed")
        self.assertNotIn("Kelvarion-backup-20240101-080000.zip.enc", files)
        self.assertNotIn("Kelvarion-backup-20240102-080000.zip.enc", files)
        self.assertIsNotNone(app.invoke("qor_get_webdav_config")["lastSuccessAt"])
        self.assertEqual(app.invoke("qor_webdav_list_backups")[0], reply["filename"])

        app.invoke("delete_task", {"id": kept["id"]})
        summary = self.invoke_as_sent(app, "qor_webdav_restore_latest")
        self.assertEqual(summary["tasksCreated"], 1)
        self.assertEqual(list(summary), SUMMARY_KEYS)
        self.assertEqual(self.task_names(app), ["Keep this one too"])
        self.assertEqual(glob.glob(os.path.join(self.profile.data_dir, "qor-restore-*")), [])

        # A name whose escape is no UTF-8 is listed all the same, with the
        # replacement character in its place (and, sorting last, first).
        with open(os.path.join(os.fsencode(self.dav_root()), b"kv", b"Kelvarion-backup-\xff.zip.enc"), "wb") as f:
            f.write(b"odd")
        self.assertEqual(app.invoke("qor_webdav_list_backups")[:2],
                         ["Kelvarion-backup-\ufffd.zip.enc", reply["filename"]])

        # A wrong password, as the WebDAV card shows it.
        app.invoke("qor_set_webdav_config", {"data": self.target(self.folder_url("kv"), "wrong")})
        self.assertEqual(app.invoke_raw("qor_webdav_backup_now"), {"ok": False, "error": "webdav.auth_failed"})
        app.invoke("set_language", {"lang": "en"})
        app.execute("location.hash = '#/profile'; return true;")
        app.find("[data-testid=tab-cloudBackup]", timeout=20)
        app.click("[data-testid=tab-cloudBackup]")
        app.find("[data-testid=webdav-test]", timeout=20)
        kv.wait_until(lambda: app.execute(
            "const b = document.querySelector('[data-testid=webdav-test]'); return !!b && !b.disabled;"),
            20, what="the WebDAV form loaded")
        app.click("[data-testid=webdav-test]")
        kv.wait_until(lambda: app.execute(
            "const e = document.querySelector('[data-testid=webdav-message]');"
            "return !!e && e.textContent.includes(arguments[0]);", AUTH_FAILED_EN),
            30, what="the translated authentication error")

    def test_closing_the_window_backs_up_to_both_targets(self):
        app = self.start()
        self.sign_up(app)
        self.add_task(app, "Back me up on the way out")
        os.makedirs(os.path.join(self.dav_root(), "exit"))
        app.invoke("qor_set_webdav_config", {"data": self.target(self.folder_url("exit"))})

        self.close_and_wait_for_exit(app, 30)
        self.assertEqual(self.standin.count("PUT /storage/{id}"), 1)
        self.assertEqual(len(self.dav_files("exit")), 1)

    def test_closing_the_window_does_not_wait_for_stalled_servers(self):
        app = self.start()
        self.sign_up(app)
        silent = SilentServer()
        try:
            app.invoke("qor_set_webdav_config", {"data": self.target(f"http://127.0.0.1:{silent.port}/dav")})
            self.stall_backups()
            # Both servers take the request and never answer; each backup
            # gives up at its own bound, and the process goes.
            # Five seconds each, and the rest of the shut-down.
            self.close_and_wait_for_exit(app, 15)
            self.assertEqual(self.standin.count("POST /backups"), 1)
            self.assertEqual(self.standin.count("PUT /storage/{id}"), 0)
        finally:
            silent.stop()

    def stall_backups(self):
        req = urllib.request.Request(self.standin.base_url + "/_standin/fault",
                                     data=json.dumps({"route": "POST /backups", "stall": True}).encode(),
                                     method="POST", headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(req, timeout=10) as r:
            r.read()


if __name__ == "__main__":
    unittest.main()
