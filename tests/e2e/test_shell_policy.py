"""End-to-end tests of what the page may make the system open: the real
program under Xvfb, with the harness noting each launch instead of starting
a browser or a file manager."""

import http.server
import os
import threading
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


class RecordingServer:
    """A web server on loopback that notes each path asked of it: a page that
    really navigated to it would show up here."""

    def __init__(self):
        paths = self.paths = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                paths.append(self.path)
                body = b"<p>stranger</p>"
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.base = f"http://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class NavigationPolicyTest(kv.DrivenAppTest):
    """Only a link the user clicks reaches the system's browser; whatever a
    script or a frame does is refused."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.server = RecordingServer()

    @classmethod
    def tearDownClass(cls):
        cls.server.close()
        super().tearDownClass()

    def tearDown(self):
        self.app.execute("document.getElementById('kv-policy')?.remove(); return true;")
        self.assertTrue(self.app.current_url().startswith("kvapp://localhost/"))

    def place(self, html):
        """Puts `html` above the app's own screen, where a click reaches it."""
        self.app.execute(
            "const box = document.createElement('div'); box.id = 'kv-policy';"
            "box.style.cssText = 'position:fixed;top:0;left:0;z-index:2147483647;"
            "background:#fff;padding:8px;font-size:20px';"
            "box.innerHTML = arguments[0]; document.body.appendChild(box); return true;", html)

    def wait_for_note(self, note):
        kv.wait_until(lambda: note in self.profile.events(), what=note)

    def test_a_link_the_user_clicks_opens_in_the_system_handler(self):
        cases = [
            ("a plain link", "", self.server.base + "/clicked"),
            ("a link to a new window", ' target="_blank" rel="noopener"', self.server.base + "/blank"),
            ("a mail link", "", "mailto:someone@example.org"),
        ]
        for what, attrs, url in cases:
            with self.subTest(what):
                self.place(f'<a id="kv-link" href="{url}"{attrs}>open</a>')
                self.app.click("#kv-link")
                self.wait_for_note("launched " + url)
                self.app.execute("document.getElementById('kv-policy').remove(); return true;")
        self.assertEqual(self.server.paths, [])

    def click_button_that_navigates(self, url):
        self.place("<button id='kv-go'>go</button>")
        self.app.execute("document.getElementById('kv-go').addEventListener('click',"
                         "  () => { location.href = arguments[0]; }); return true;", url)
        self.app.click("#kv-go")

    def test_script_navigation_is_refused_even_during_a_click(self):
        cases = [
            ("location from a script", "/script",
             lambda url: self.app.execute("location.href = arguments[0]; return true;", url)),
            ("location from a click handler", "/handler", self.click_button_that_navigates),
        ]
        for what, path, navigate in cases:
            with self.subTest(what):
                url = self.server.base + path
                navigate(url)
                self.wait_for_note("launch refused " + url)
                self.assertNotIn("launched " + url, self.profile.events())
        self.assertEqual(self.server.paths, [])

    def test_a_popup_without_a_click_is_refused(self):
        popup = self.server.base + "/popup"
        after = self.server.base + "/after-popup"
        self.app.execute("window.open(arguments[0], '_blank'); location.href = arguments[1]; return true;",
                         popup, after)
        # The later navigation's refusal marks the point by which the popup was decided.
        self.wait_for_note("launch refused " + after)
        self.assertNotIn("launched " + popup, self.profile.events())
        self.assertEqual(self.server.paths, [])

    def test_a_frame_never_loads_another_origin_nor_opens_it(self):
        url = self.server.base + "/frame"
        self.app.execute(
            "window.__kvFrameBlocked = false;"
            "document.addEventListener('securitypolicyviolation', () => { window.__kvFrameBlocked = true; });"
            "const box = document.createElement('div'); box.id = 'kv-policy'; document.body.appendChild(box);"
            "const f = document.createElement('iframe'); f.src = arguments[0]; box.appendChild(f); return true;",
            url)
        # Either the page's content policy stops the frame, or the shell refuses its navigation.
        kv.wait_until(lambda: ("launch refused " + url) in self.profile.events()
                      or self.app.execute("return window.__kvFrameBlocked"), what="the frame's refusal")
        self.assertNotIn("launched " + url, self.profile.events())
        self.assertEqual(self.server.paths, [])


if __name__ == "__main__":
    unittest.main()
