"""Drives the real Kelvarion program for end-to-end tests.

The program runs under its own Xvfb display with a throw-away HOME and data
folder and without a session bus. A driven copy is started by WebKitWebDriver
(which passes --automation) and controlled over the WebDriver protocol, spoken
here as JSON over HTTP on loopback with the standard library only.

Typical use:

    with Display() as display:
        profile = Profile()
        with Session(display, profile) as app:
            app.wait_for_page()
            projects = app.invoke("list_projects", {"includeArchived": False})
            app.click("button.new-task")
            app.type_text("input[name=name]", "Write report")
            app.answer_next_dialog("/tmp/icon.png")
            app.screenshot("/tmp/shot.png")
"""

import base64
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest
import urllib.error
import urllib.request

# The shipped program reads no test harness; its test build, the same
# program with the harness, is what a profile with a harness runs.
SHIPPED_BINARY = os.environ.get("KELVARION_BIN", "")
BINARY = os.environ.get("KELVARION_TEST_BUILD_BIN", "")
DRIVER = shutil.which("WebKitWebDriver") or "/usr/bin/WebKitWebDriver"
APP_NAME = "kelvarion"
ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf"


class CommandFailed(Exception):
    """An invoke that the back end answered with its error text."""

    def __init__(self, text):
        super().__init__(text)
        self.text = text


def wait_until(predicate, timeout=15.0, interval=0.05, what="condition"):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError(f"timed out waiting for {what}")
        time.sleep(interval)


def process_alive(pid):
    """False once the process has ended (a zombie counts as ended)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def child_pids(parent):
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                if int(f.read().rsplit(")", 1)[1].split()[1]) == parent:
                    found.append(int(name))
        except (FileNotFoundError, ProcessLookupError, IndexError, ValueError):
            pass
    return found


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Display:
    """A private X server; its number is chosen by the server itself."""

    def __init__(self, width=1280, height=800):
        self.size = (width, height)
        self.proc = None
        self.name = None

    def __enter__(self):
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
             f"{self.size[0]}x{self.size[1]}x24", "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as r:
            number = r.readline().strip()
        if not number:
            self.proc.kill()
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number
        return self

    def __exit__(self, *exc):
        self.proc.terminate()
        self.proc.wait(10)


class Profile:
    """A throw-away home with its own data folder and a harness folder that
    answers file dialogs and records what the program reports."""

    def __init__(self, harness=True):
        """With harness=False the program shows real native dialogs."""
        self.use_harness = harness
        self.root = tempfile.mkdtemp(prefix="kv-e2e-")
        self.home = os.path.join(self.root, "home")
        self.harness = os.path.join(self.root, "harness")
        os.makedirs(self.home)
        os.makedirs(self.harness)

    @property
    def data_dir(self):
        return os.path.join(self.home, ".local", "share", "Kelvarion")

    @property
    def binary(self):
        """The program this profile runs: the test build under the harness."""
        return BINARY if self.use_harness else SHIPPED_BINARY

    def env(self, display):
        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        env.update({
            "HOME": self.home,
            "DISPLAY": display.name,
            "DBUS_SESSION_BUS_ADDRESS": "disabled:",
            "KELVARION_TEST_HARNESS": self.harness,
            "XDG_RUNTIME_DIR": self.root,
            "NO_AT_BRIDGE": "1",
            "LANG": env.get("LANG", "C.UTF-8"),
        })
        env.pop("WAYLAND_DISPLAY", None)
        if not self.use_harness:
            env.pop("KELVARION_TEST_HARNESS")
        return env

    def events(self):
        """The program's harness notes, oldest first, without time stamps."""
        try:
            with open(os.path.join(self.harness, "events.log")) as f:
                return [line.split(" ", 1)[1].strip() for line in f if " " in line]
        except FileNotFoundError:
            return []

    def deep_links(self):
        try:
            with open(os.path.join(self.harness, "deep-links.log")) as f:
                return [line.rstrip("\n") for line in f]
        except FileNotFoundError:
            return []

    def answer_next_dialog(self, path):
        """Queues the answer of the next file dialog: a path, or None to cancel."""
        with open(os.path.join(self.harness, "dialog-answers"), "a") as f:
            f.write((path if path is not None else "cancel") + "\n")

    def dialog_requests(self):
        try:
            with open(os.path.join(self.harness, "dialogs.jsonl")) as f:
                return [json.loads(line) for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


def start_direct(display, profile, args=()):
    """Starts the program as a user would (no driver); returns the process.
    Its output goes to files (a pipe nobody reads could stall it); read the
    error stream with error_output(proc)."""
    fd, path = tempfile.mkstemp(prefix="stderr-", dir=profile.root)
    try:
        proc = subprocess.Popen([profile.binary, *args], env=profile.env(display),
                                stdout=subprocess.DEVNULL, stderr=fd)
    finally:
        os.close(fd)
    proc.stderr_path = path
    return proc


def error_output(proc):
    with open(proc.stderr_path, encoding="utf-8", errors="replace") as f:
        return f.read()


class Session:
    """One driven copy of the program with its WebDriver session."""

    def __init__(self, display, profile, create_timeout=60.0, binary=None):
        """binary: another executable to drive than the profile's."""
        self.display = display
        self.profile = profile
        self.create_timeout = create_timeout
        self.binary = binary or profile.binary
        self.driver = None
        self.url = None
        self.id = None

    # -- life cycle ---------------------------------------------------------
    def __enter__(self):
        port = free_port()
        # The driver's error stream carries the program's and WebKit's: kept
        # in a file so that a lost page can say why.
        fd, self.log_path = tempfile.mkstemp(prefix="driver-", dir=self.profile.root)
        try:
            self.driver = subprocess.Popen(
                [DRIVER, f"--port={port}"], env=self.profile.env(self.display),
                stdout=fd, stderr=fd)
        finally:
            os.close(fd)
        self.url = f"http://127.0.0.1:{port}"
        wait_until(self._driver_up, 10, what="WebKitWebDriver")
        caps = {"capabilities": {"alwaysMatch": {
            "browserName": APP_NAME,
            "webkitgtk:browserOptions": {"binary": self.binary, "args": ["--automation"]},
        }}}
        try:
            # Session creation hangs when the program does not take part in
            # automation, hence the time-out.
            value = self._request("POST", "/session", caps, timeout=self.create_timeout)
        except Exception:
            self._stop_driver()
            raise
        self.id = value["sessionId"]
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        # The program ends after its session: a test that starts it again on
        # the same profile must not find this copy still on its way out (it
        # would hand its start over to it, as a second start does).
        program = self.app_pids() if self.driver else []
        if self.id:
            try:
                self._request("DELETE", f"/session/{self.id}", timeout=20)
            except Exception:
                pass
            self.id = None
        self._stop_driver()
        try:
            wait_until(lambda: not any(process_alive(pid) for pid in program), 30,
                       what="the driven program to end")
        except TimeoutError:
            pass

    def _stop_driver(self):
        if self.driver and self.driver.poll() is None:
            self.driver.send_signal(signal.SIGTERM)
            try:
                self.driver.wait(10)
            except subprocess.TimeoutExpired:
                self.driver.kill()
                self.driver.wait()

    def _driver_up(self):
        try:
            self._request("GET", "/status", timeout=1)
            return True
        except Exception:
            return False

    def app_pids(self):
        """The driven program's process (the driver starts it)."""
        return child_pids(self.driver.pid)

    # -- protocol -----------------------------------------------------------
    def _request(self, method, path, body=None, timeout=30.0):
        data = json.dumps(body).encode() if body is not None else None
        req = urllib.request.Request(self.url + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=timeout) as r:
                return json.loads(r.read() or b"{}").get("value")
        except urllib.error.HTTPError as e:
            detail = e.read().decode(errors="replace")
            if "invalid session id" in detail or "Could not parse" in detail:
                detail += "\n-- the program's and the driver's last output:\n" + self.log_tail()
            raise RuntimeError(f"WebDriver {method} {path}: {e.code} {detail}") from None

    def log_tail(self, size=4000):
        try:
            with open(self.log_path, "rb") as f:
                f.seek(0, os.SEEK_END)
                f.seek(max(0, f.tell() - size))
                return f.read().decode(errors="replace")
        except (OSError, AttributeError):
            return "(none)"

    def _session(self, method, path, body=None, timeout=30.0):
        return self._request(method, f"/session/{self.id}{path}", body, timeout)

    # -- page ---------------------------------------------------------------
    def execute(self, script, *args):
        return self._session("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script, *args, timeout=30.0):
        return self._session("POST", "/execute/async", {"script": script, "args": list(args)},
                             timeout=timeout + 5)

    def invoke_raw(self, command, args=None):
        """{"ok": True, "value": ...} or {"ok": False, "error": text}."""
        return self.execute_async(
            "const [cmd, args, done] = arguments;"
            "window.__KELVARION__.invoke(cmd, args).then("
            "  (value) => done({ ok: true, value: value === undefined ? null : value }),"
            "  (error) => done({ ok: false, error: typeof error === 'string' ? error : String(error) }));",
            command, {} if args is None else args)

    def invoke(self, command, args=None):
        r = self.invoke_raw(command, args)
        if not r["ok"]:
            raise CommandFailed(r["error"])
        return r["value"]

    def title(self):
        return self._session("GET", "/title")

    def current_url(self):
        return self._session("GET", "/url")

    def wait_for_page(self, timeout=20):
        """Waits until the app's page is loaded and its interface is there."""
        wait_until(lambda: self.execute(
            "return document.readyState === 'complete' && !!window.__KELVARION__"),
            timeout, what="the app page")

    def reload_in(self, lang, theme=None, fonts_loaded=False):
        """Reloads the page in a language (and colour mode) and waits for the
        new page's sidebar to speak it."""
        self.invoke("set_language", {"lang": lang})
        # The mark tells the old page from the new one. The reload waits for
        # the script's answer: a reload inside the script can unload the page
        # before the driver has it.
        self.execute("window.__kvOldPage = true;"
                     "if (arguments[0]) localStorage.setItem('kelvarion-theme', arguments[0]);"
                     "setTimeout(() => location.reload(), 0); return true;", theme)
        tasks_label = {"en": "Tasks", "zh-CN": "任务"}[lang]

        def new_page_up():
            try:
                return self.execute(
                    "const a = document.querySelector(\"nav a[href='#/tasks']\");"
                    "return !window.__kvOldPage && !!a && a.textContent.trim() === arguments[0]"
                    "  && (!arguments[1] || document.fonts.status === 'loaded');", tasks_label, fonts_loaded)
            except RuntimeError:
                return False  # asked while the old page was unloading
        wait_until(new_page_up, 20, what=f"the page in {lang}")

    def find(self, css, timeout=10):
        def look():
            try:
                found = self._session("POST", "/element", {"using": "css selector", "value": css})
                return found[ELEMENT_KEY]
            except RuntimeError:
                return None
        return wait_until(look, timeout, what=f"element {css}")

    def click(self, css):
        self.click_found(lambda: self.find(css), css)

    def click_found(self, find, what, timeout=10):
        """Clicks as a user does, once the element takes a click: one still
        sliding in, or under a layer that is closing, is tried again (a
        refused click has not happened)."""
        def attempt():
            try:
                self._session("POST", f"/element/{find()}/click", {})
                return True
            except RuntimeError as e:
                if any(sign in str(e) for sign in
                       ("not interactable", "click intercepted", "stale element")):
                    return False
                raise
        wait_until(attempt, timeout, interval=0.1, what=f"{what} to take a click")

    def type_text(self, css, text):
        self._session("POST", f"/element/{self.find(css)}/value", {"text": text})

    def text_of(self, css):
        return self._session("GET", f"/element/{self.find(css)}/text")

    def screenshot(self, path):
        png = base64.b64decode(self._session("GET", "/screenshot"))
        with open(path, "wb") as f:
            f.write(png)
        return path

    def answer_next_dialog(self, path):
        self.profile.answer_next_dialog(path)


class DrivenAppTest(unittest.TestCase):
    """Test cases that share one driven copy of the program, started once for the class."""

    @classmethod
    def setUpClass(cls):
        cls.display = Display().__enter__()
        cls.profile = Profile()
        cls.app = Session(cls.display, cls.profile).__enter__()
        cls.app.wait_for_page()

    @classmethod
    def tearDownClass(cls):
        cls.app.close()
        cls.display.__exit__(None, None, None)
        cls.profile.remove()
