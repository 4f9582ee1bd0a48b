"""End-to-end tests of the desktop shell: the real program under Xvfb."""

import os
import signal
import subprocess
import time
import unittest

import kvdriver as kv

SHOTS = os.environ.get("KELVARION_E2E_SHOTS", "")


class DrivenShellTest(kv.DrivenAppTest):
    """One driven copy serves the tests that only talk to its page."""

    def test_window_shows_the_built_page(self):
        self.assertEqual(self.app.title(), "栖禾 Kelvarion")
        self.assertTrue(self.app.current_url().startswith("kvapp://localhost/"))
        self.assertEqual(self.app.execute("return [innerWidth, innerHeight]"), [1100, 720])
        self.app.find("#root > *", timeout=20)
        if SHOTS:
            self.app.screenshot(os.path.join(SHOTS, "main-window.png"))

    def test_app_command_replies_json_or_its_error_text(self):
        projects = self.app.invoke("list_projects", {"includeArchived": False})
        self.assertEqual([p["name"] for p in projects], ["默认项目"])
        failed = self.app.invoke_raw("list_projects", {})
        self.assertFalse(failed["ok"])
        self.assertIn("includeArchived", failed["error"])
        self.assertIn("list_projects", failed["error"])
        unknown = self.app.invoke_raw("List_projects", {"includeArchived": False})
        self.assertEqual(unknown, {"ok": False, "error": "command List_projects not found"})

    def test_only_the_bridge_world_of_the_main_frame_reaches_the_channel(self):
        # Page scripts and sub-frames see no channel of their own; a frame can
        # only go through the main frame's interface.
        seen = self.app.execute_async(
            "const done = arguments[0];"
            "const frame = document.createElement('iframe');"
            "frame.srcdoc = '<p>x</p>';"
            "frame.onload = () => {"
            "  const w = frame.contentWindow;"
            "  const inner = !!(w.webkit && w.webkit.messageHandlers && w.webkit.messageHandlers.kelvarion);"
            "  frame.remove();"
            "  done({ page: !!(window.webkit && window.webkit.messageHandlers"
            "                 && window.webkit.messageHandlers.kelvarion),"
            "         frame: inner, frameInterface: !!w.__KELVARION__ });"
            "};"
            "document.body.appendChild(frame);")
        self.assertEqual(seen, {"page": False, "frame": False, "frameInterface": False})

    def test_back_end_event_reaches_a_page_listener(self):
        self.app.execute_async(
            "const done = arguments[0]; window.__kvUnlocked = [];"
            "window.__KELVARION__.listen('achievements://unlocked',"
            "  (p) => window.__kvUnlocked.push(p)).ready.then(() => done(true));")
        project = self.app.invoke("list_projects", {"includeArchived": False})[0]
        task = self.app.invoke("create_task", {"input": {
            "projectId": project["id"], "name": "Write the report", "description": "",
            "value": "normal", "score": 30}})
        self.app.invoke("toggle_task_done", {"id": task["id"], "done": True})
        payloads = kv.wait_until(lambda: self.app.execute("return window.__kvUnlocked"),
                                 what="the unlock event")
        self.assertIn("first_task", [a["id"] for a in payloads[0]])

    def test_page_event_round_trip_and_unlisten(self):
        got = self.app.execute_async(
            "const done = arguments[0]; const seen = [];"
            "const stop = window.__KELVARION__.listen('e2e://ping', (p) => seen.push(p));"
            "stop.ready"
            "  .then(() => window.__KELVARION__.invoke('plugin:event|emit', {event: 'e2e://ping', payload: {n: 1}}))"
            "  .then(() => new Promise((r) => setTimeout(r, 200)))"
            "  .then(() => stop())"
            "  .then(() => window.__KELVARION__.invoke('plugin:event|emit', {event: 'e2e://ping', payload: {n: 2}}))"
            "  .then(() => new Promise((r) => setTimeout(r, 200)))"
            "  .then(() => done(seen));")
        self.assertEqual(got, [{"n": 1}])

    def test_plugin_commands_outside_the_grants_are_refused(self):
        for command in ("plugin:window|set_size", "plugin:window|close", "plugin:window|hide",
                        "plugin:fs|read_file", "plugin:shell|execute"):
            r = self.app.invoke_raw(command, {})
            self.assertFalse(r["ok"], command)
            self.assertIn("not allowed", r["error"])
        self.assertEqual(self.app.title(), "栖禾 Kelvarion")  # the window is still there
        self.assertEqual(self.app.invoke("plugin:app|version"), "0.5.0-qor.1")

    def test_opener_refuses_urls_outside_its_scope(self):
        for url in ("file:///etc/passwd", "javascript:alert(1)", "HTTPS://example.com", "smb://host/x"):
            r = self.app.invoke_raw("plugin:opener|open_url", {"url": url})
            self.assertFalse(r["ok"], url)
            self.assertIn("not allowed to open", r["error"])

    def test_file_dialogs_are_answered_by_the_harness(self):
        self.profile.answer_next_dialog("/tmp/picked.png")
        picked = self.app.invoke("plugin:dialog|open", {"options": {
            "title": "Pick", "filters": [{"name": "Images", "extensions": ["png"]}]}})
        self.assertEqual(picked, "/tmp/picked.png")
        self.profile.answer_next_dialog(None)
        self.assertIsNone(self.app.invoke("plugin:dialog|save", {"options": {"defaultPath": "x.zip"}}))
        requests = self.profile.dialog_requests()
        self.assertEqual(requests[-2]["filters"], [{"name": "Images", "extensions": ["png"]}])
        self.assertEqual(requests[-1]["defaultName"], "x.zip")
        # An app command's dialog: asked from the command thread.
        self.profile.answer_next_dialog("/tmp/icon.jpg")
        self.assertEqual(self.app.invoke("pick_project_icon"), "/tmp/icon.jpg")
        self.assertEqual(self.profile.dialog_requests()[-1]["kind"], "open")
        self.assertIsNone(self.app.invoke("pick_project_icon"))  # no answer queued: cancelled

    def test_page_cannot_navigate_off_the_app_origin(self):
        self.app.execute("location.href = 'https://example.com/'; return true;")
        time.sleep(0.5)
        self.assertTrue(self.app.current_url().startswith("kvapp://localhost/"))
        self.assertEqual(self.app.invoke("plugin:app|version"), "0.5.0-qor.1")


class ProcessTest(unittest.TestCase):
    """Tests that start and end whole programs."""

    def setUp(self):
        self.display = kv.Display().__enter__()
        self.profile = kv.Profile()
        self.procs = []

    def tearDown(self):
        for p in self.procs:
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
                p.wait(10)
        self.display.__exit__(None, None, None)
        self.profile.remove()

    def start(self, *args):
        p = kv.start_direct(self.display, self.profile, args)
        self.procs.append(p)
        return p

    def test_second_start_forwards_deep_links_and_exits(self):
        first = self.start()
        kv.wait_until(lambda: "setup-done" in self.profile.events(), 30, what="setup")
        second = self.start("kelvarion://signin?tt=abc", "KELVARION://signin?tt=upper",
                            "kelvarion:/", "kelvarion://")
        self.assertEqual(second.wait(20), 0)
        links = kv.wait_until(lambda: len(self.profile.deep_links()) >= 2 and self.profile.deep_links(),
                              what="forwarded deep links")
        self.assertEqual(links, ["kelvarion://signin?tt=abc", "kelvarion://"])
        self.assertIsNone(first.poll())
        self.assertEqual(self.profile.events().count("window-shown " + str(first.pid)), 1)
        self.assertEqual(len([e for e in self.profile.events() if e.startswith("window-shown")]), 1)

    def test_a_start_too_large_to_hand_over_ends_with_an_error(self):
        first = self.start()
        kv.wait_until(lambda: "setup-done" in self.profile.events(), 30, what="setup")
        # Over 1 MiB of arguments (each under the system's limit for one).
        huge = ["kelvarion://signin?tt=" + chr(ord("a") + i) * (120 * 1024) for i in range(9)]
        second = self.start(*huge)
        try:
            status = second.wait(20)
        except subprocess.TimeoutExpired:
            self.fail("the second copy runs beside the first")
        self.assertNotEqual(status, 0)
        error = kv.error_output(second)
        self.assertIn("Kelvarion is already running, and this start cannot be handed to it", error)
        self.assertNotIn("running alone", error)
        # Only the first copy runs: one start past the single-instance check,
        # one window, one setup, and nothing of the refused start reached it.
        self.assertIsNone(first.poll())
        events = self.profile.events()
        self.assertEqual(events.count("main-start"), 1)
        self.assertEqual([e for e in events if e.startswith("window-shown")], ["window-shown " + str(first.pid)])
        self.assertEqual(events.count("setup-done"), 1)
        self.assertEqual(self.profile.deep_links(), [])

    def test_start_urls_reach_the_handler_and_the_scheme_is_registered(self):
        self.start("kelvarion://open?tt=first")
        kv.wait_until(lambda: "setup-done" in self.profile.events(), 30, what="setup")
        self.assertEqual(self.profile.deep_links(), ["kelvarion://open?tt=first"])
        with open(os.path.join(self.profile.home, ".config", "mimeapps.list")) as f:
            self.assertIn("x-scheme-handler/kelvarion=kelvarion.desktop", f.read())
        desktop = os.path.join(self.profile.home, ".local", "share", "applications", "kelvarion.desktop")
        with open(desktop) as f:
            self.assertIn("Exec=" + kv.BINARY + " %u", f.read())

    def test_broken_data_folder_stops_with_the_setup_text(self):
        os.makedirs(os.path.join(self.profile.data_dir, "done.db"))
        p = self.start()
        self.assertEqual(p.wait(30), 101)
        self.assertIn("Failed to setup app: error encountered during setup hook: 数据库错误: ",
                      kv.error_output(p))

    def test_closing_the_window_ends_the_process(self):
        with kv.Session(self.display, self.profile) as app:
            app.wait_for_page()
            pid = int(next(e for e in self.profile.events() if e.startswith("window-shown")).split()[1])
            app.execute("setTimeout(() => window.close(), 100); return true;")
            kv.wait_until(lambda: "exited" in self.profile.events(), 20, what="exit")
            kv.wait_until(lambda: not kv.process_alive(pid), 20, what="process end")

    def test_restart_starts_a_new_copy_that_takes_over(self):
        def shown():
            return [int(e.split()[1]) for e in self.profile.events() if e.startswith("window-shown")]

        with kv.Session(self.display, self.profile) as app:
            app.wait_for_page()
            old = shown()[0]
            try:
                app.invoke_raw("plugin:process|restart")
            except RuntimeError:
                pass  # the driven copy may go before the driver has its answer
            new = kv.wait_until(lambda: len(shown()) == 2 and shown()[1], 30, what="the new copy")
        try:
            self.assertNotEqual(new, old)
            kv.wait_until(lambda: not kv.process_alive(old), 20, what="the old copy to end")
            kv.wait_until(lambda: self.profile.events().count("setup-done") == 2, 30, what="setup")
            # The new copy owns the single-instance name: a later start forwards to it.
            later = self.start("kelvarion://after-restart")
            self.assertEqual(later.wait(20), 0)
            kv.wait_until(lambda: "kelvarion://after-restart" in self.profile.deep_links(),
                          what="the forwarded link")
        finally:
            os.kill(new, signal.SIGTERM)

    def test_native_dialog_keeps_the_window_responsive_and_ends_with_it(self):
        profile = kv.Profile(harness=False)
        try:
            with kv.Session(self.display, profile) as app:
                app.wait_for_page()
                pids = app.app_pids()
                self.assertEqual(len(pids), 1)
                app.execute("window.__KELVARION__.invoke('pick_project_icon', {}); return true;")
                time.sleep(1)
                # The command thread waits for the dialog; the window does not.
                self.assertEqual(app.invoke("plugin:app|version"), "0.5.0-qor.1")
                app.execute("setTimeout(() => window.close(), 100); return true;")
                kv.wait_until(lambda: not kv.process_alive(pids[0]), 20, what="the program to end")
        finally:
            profile.remove()

    def test_web_storage_persists_across_runs(self):
        with kv.Session(self.display, self.profile) as app:
            app.wait_for_page()
            app.execute("localStorage.setItem('kv-e2e', 'kept'); return true;")
        with kv.Session(self.display, self.profile) as app:
            app.wait_for_page()
            self.assertEqual(app.execute("return localStorage.getItem('kv-e2e')"), "kept")


class ShippedProgramTest(unittest.TestCase):
    """The test harness is the test build's alone: the shipped program does
    not even name its variable."""

    def test_only_the_test_build_names_the_harness(self):
        for binary, named in ((kv.SHIPPED_BINARY, False), (kv.BINARY, True)):
            with open(binary, "rb") as f:
                self.assertEqual(b"KELVARION_TEST_HARNESS" in f.read(), named, binary)


if __name__ == "__main__":
    unittest.main()
