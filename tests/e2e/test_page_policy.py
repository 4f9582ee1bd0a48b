"""End-to-end: the page fetches nothing from outside the app. A review whose
Markdown names a remote image shows a link in its place, and the page's
security policy stops whatever a script would load from elsewhere.

A counting HTTP server on loopback plays the stranger's server: every request
it sees would have told it that the user read the review."""

import base64
import os
import struct
import threading
import unittest
import zlib
from http.server import BaseHTTPRequestHandler

from loopback_http import LoopbackHttpServer

import kvdriver as kv
from ai_provider_standin import KEY, ProviderStandin

SHOTS = os.environ.get("KELVARION_E2E_SHOTS", "")


def one_pixel_png():
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"\x00\xff\x00\x00")) + chunk(b"IEND", b""))


# Served to every request, so one that got through would also have shown something.
PIXEL = one_pixel_png()

# Collects the page's policy violations from now until the next page load.
WATCH_VIOLATIONS = (
    "window.__violations = [];"
    "document.addEventListener('securitypolicyviolation',"
    "  (e) => window.__violations.push(e.violatedDirective + ' ' + e.blockedURI));"
    "return true;")


class CountingServer:
    """Answers every GET with the pixel and remembers the paths asked for."""

    def __init__(self):
        self.paths = []
        self._lock = threading.Lock()

    @property
    def base_url(self):
        return self._server.origin

    def seen(self):
        with self._lock:
            return list(self.paths)

    def __enter__(self):
        server = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                with server._lock:
                    server.paths.append(self.path)
                self.send_response(200)
                self.send_header("Content-Type", "image/png")
                self.send_header("Content-Length", str(len(PIXEL)))
                self.end_headers()
                self.wfile.write(PIXEL)

        self._server = LoopbackHttpServer(Handler)
        return self

    def __exit__(self, *exc):
        self._server.stop()


class PagePolicyTest(kv.DrivenAppTest):
    @classmethod
    def setUpClass(cls):
        cls.tracker = CountingServer().__enter__()
        cls.image_url = cls.tracker.base_url + "/chart.png"
        review = f"## Review\n\nSteady week.\n\n![tracker chart]({cls.image_url})\n\nKeep going."
        cls.ai = ProviderStandin(answer=review).__enter__()
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.ai.__exit__(None, None, None)
        cls.tracker.__exit__(None, None, None)

    def reload(self, lang, theme):
        """Reopens the page in that language and colour mode and starts watching."""
        app = self.app
        app.invoke("set_language", {"lang": lang})
        # The mark tells the old page from the new one.
        # The reload waits for the script's answer: a reload inside the script
        # can unload the page before the driver has it.
        app.execute("window.__violations = []; localStorage.setItem('kelvarion-theme', arguments[0]);"
                    "setTimeout(() => location.reload(), 0); return true;", theme)
        tasks_label = {"en": "Tasks", "zh-CN": "任务"}[lang]

        def new_page_up():
            try:
                return app.execute(
                    "const a = document.querySelector(\"nav a[href='#/tasks']\");"
                    "return !window.__violations && !!a && a.textContent.trim() === arguments[0];", tasks_label)
            except RuntimeError:
                return False  # asked while the old page was unloading
        kv.wait_until(new_page_up, 20, what=f"the page in {lang}")
        app.execute(WATCH_VIOLATIONS)

    def violations(self):
        return self.app.execute("return window.__violations;")

    def image_link(self, container):
        """[href, text] of the link the remote image became, once it is shown;
        fails when any <img> is inside the container."""
        app = self.app
        found = kv.wait_until(lambda: app.execute(
            "const box = document.querySelector(arguments[0]);"
            "if (!box) return null;"
            "const a = box.querySelector('a[href=\"' + arguments[1] + '\"]');"
            "return a ? [a.getAttribute('href'), a.textContent, box.querySelectorAll('img').length] : null;",
            container, self.image_url), 20, what=f"the image link in {container}")
        self.assertEqual(found[2], 0, f"an image in {container}")
        return found[:2]

    def shot(self, container, name):
        """The container scrolled into view, once colour transitions have ended."""
        if not SHOTS:
            return
        self.app.execute("document.querySelector(arguments[0]).scrollIntoView({block: 'center'}); return true;",
                         container)
        kv.wait_until(lambda: self.app.execute("return document.getAnimations().length === 0;"),
                      what="the end of transitions")
        self.app.screenshot(os.path.join(SHOTS, name))

    def test_loads_from_elsewhere_are_refused_and_reported(self):
        app = self.app
        self.reload("en", "light")
        # Each load ends in "loaded" or "refused"; the frame only shows as a violation.
        outcome = app.execute_async(
            "const [base, done] = arguments;"
            "const settle = (el) => new Promise((ok) => { el.onload = () => ok('loaded'); el.onerror = () => ok('refused'); });"
            "const img = new Image(); const image = settle(img); img.src = base + '/img.png'; document.body.append(img);"
            "const link = document.createElement('link'); const style = settle(link);"
            "link.rel = 'stylesheet'; link.href = base + '/style.css'; document.head.append(link);"
            "const tag = document.createElement('script'); const script = settle(tag);"
            "tag.src = base + '/script.js'; document.head.append(tag);"
            "const frame = document.createElement('iframe'); frame.src = base + '/frame'; document.body.append(frame);"
            "const fetched = fetch(base + '/fetch').then(() => 'loaded', () => 'refused');"
            "Promise.all([image, style, script, fetched]).then(([image, style, script, fetched]) =>"
            "  done({ image, style, script, fetched }));",
            self.tracker.base_url)
        self.assertEqual(outcome, {"image": "refused", "style": "refused", "script": "refused", "fetched": "refused"})
        kv.wait_until(lambda: len(self.violations()) >= 5, what="a violation for each load")
        # WebKit names the element-level directive ("script-src-elem") of the one the policy set.
        blocked = sorted(v.split(" ")[0].removesuffix("-elem") for v in self.violations())
        self.assertEqual(blocked, ["connect-src", "frame-src", "img-src", "script-src", "style-src"])
        self.assertEqual(self.tracker.seen(), [])
        # A data: image is allowed: project icons and badges are drawn from them.
        self.assertTrue(app.execute_async(
            "const [data, done] = arguments; const img = new Image();"
            "img.onload = () => done(img.naturalWidth === 1); img.onerror = () => done(false);"
            "img.src = 'data:image/png;base64,' + data;", base64.b64encode(PIXEL).decode()))
        self.reload("en", "light")

    def test_a_remote_image_in_a_review_is_a_link_and_nothing_is_fetched(self):
        app = self.app
        app.invoke("set_deepseek_config", {"input": {
            "apiKey": KEY, "baseUrl": self.ai.base_url, "model": "standin-model",
            "provider": "openai_compatible"}})
        project = app.invoke("list_projects", {"includeArchived": False})[0]
        task = app.invoke("create_task", {"input": {
            "projectId": project["id"], "name": "Write report", "description": "",
            "value": "normal", "score": 60}})
        app.invoke("toggle_task_done", {"id": task["id"], "done": True})
        app.invoke("analyze_period", {"period": "week"})
        log = app.invoke("analyze_project", {"projectId": project["id"]})

        for lang in ("en", "zh-CN"):
            for theme in ("light", "dark"):
                with self.subTest(lang=lang, theme=theme):
                    self.reload(lang, theme)
                    # Every screen of the sidebar, so that a violation anywhere shows.
                    for route in ("/tasks", "/projects", "/achievements", "/settings"):
                        app.execute("location.hash = arguments[0]; return true;", "#" + route)
                        app.find(f"nav a[href='#{route}'][aria-current=page]", timeout=20)

                    app.execute("location.hash = '#/analysis'; return true;")
                    app.click('[data-testid="tab-week"]')
                    self.assertEqual(self.image_link('[data-testid="report-content"]'),
                                     [self.image_url, "tracker chart"])
                    kv.wait_until(lambda: app.execute(
                        "const b = document.querySelector('[data-testid=project-bar]');"
                        "return !!b && b.getBBox().height > 100;"), what="the week's chart")
                    self.shot('[data-testid="report-content"]', f"policy-analysis-{lang}-{theme}.png")

                    app.execute("location.hash = arguments[0]; return true;", "#/projects/" + project["id"])
                    app.click('[data-testid="log-chips"] button')
                    self.assertEqual(self.image_link('[data-testid="open-log"]'),
                                     [self.image_url, "tracker chart"])
                    self.shot('[data-testid="open-log"]', f"policy-project-{lang}-{theme}.png")

                    self.assertEqual(self.violations(), [])
        self.assertEqual(log["content"].count(self.image_url), 1)

        # The link goes to the system's browser; the page itself still asks nothing.
        app.click(f'[data-testid="open-log"] a[href="{self.image_url}"]')
        kv.wait_until(lambda: f"launched {self.image_url}" in self.profile.events(),
                      what="the image link handed to the system")
        self.assertEqual(self.tracker.seen(), [])
        self.assertEqual(self.violations(), [])


if __name__ == "__main__":
    unittest.main()
