"""The account-service stand-in (tests/standins/qor_account_standin.py) as a
subprocess for the end-to-end tests, with its log in a file and its test-only
knobs at hand."""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import urllib.request

import kvdriver as kv

STANDIN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "standins",
                       "qor_account_standin.py")


class AccountStandin:
    def __init__(self, folder=None):
        self._own_folder = None if folder else tempfile.mkdtemp(prefix="kv-standin-")
        self.log_path = os.path.join(folder or self._own_folder, "standin.log")
        self.proc = subprocess.Popen([sys.executable, STANDIN, "--log", self.log_path],
                                     stdout=subprocess.PIPE, text=True)
        port = self.proc.stdout.readline().strip()
        if not port:
            self.proc.kill()
            raise RuntimeError("the account stand-in did not start")
        self.base_url = f"http://127.0.0.1:{port}"

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)
        self.proc.stdout.close()
        if self._own_folder:
            shutil.rmtree(self._own_folder, ignore_errors=True)

    def call(self, method, path, body=None):
        data = json.dumps(body if body is not None else {}).encode() if method != "GET" else None
        req = urllib.request.Request(self.base_url + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(req, timeout=10) as r:
            text = r.read()
            return json.loads(text) if text else None

    def count(self, route):
        return self.call("GET", "/_standin/counters").get(route, 0)

    def state(self):
        return self.call("GET", "/_standin/state")

    def log_lines(self):
        with open(self.log_path, encoding="utf-8") as f:
            return [line.rstrip("\n") for line in f]

    def verification_code(self, email):
        found = [m.group(1) for m in (re.fullmatch(rf"verification code for {re.escape(email)}: (\d+)", line)
                                      for line in self.log_lines()) if m]
        if len(found) != 1:
            raise AssertionError(f"expected one verification code for {email} in {self.log_lines()}")
        return found[0]

    def sign_ins(self, email):
        return [line for line in self.log_lines() if line.startswith(f"login {email} ")]

    def mint(self, email):
        """A transfer token for `email`, as the web site hands one out."""
        return self.call("POST", "/_standin/transfer-token", {"email": email})["token"]

    def put_account(self, email):
        """An account without end-to-end encryption: signed in, it is unlocked."""
        self.call("POST", "/_standin/account", {"email": email, "auth_key": "proof-" + email, "salt1": "00",
                                                "salt2": "11", "wrapped_dek_kek": "", "e2e": False})


class StandinAppTest(unittest.TestCase):
    """Each case on its own display and profile, the program's session file
    pointing at a fresh stand-in before the program first starts."""

    def setUp(self):
        self.display = kv.Display().__enter__()
        self.profile = kv.Profile()
        self.standin = AccountStandin(self.profile.root)
        os.makedirs(self.profile.data_dir)
        self.session_file = os.path.join(self.profile.data_dir, "qor-state.json")
        with open(self.session_file, "w") as f:
            json.dump({"serverUrl": self.standin.base_url}, f)

    def tearDown(self):
        self.standin.stop()
        self.display.__exit__(None, None, None)
        self.profile.remove()

    def start(self):
        app = kv.Session(self.display, self.profile).__enter__()
        app.wait_for_page()
        return app

    def stop(self, app):
        pids = app.app_pids()
        app.close()
        for pid in pids:
            kv.wait_until(lambda: not kv.process_alive(pid), 20, what="the program to end")
