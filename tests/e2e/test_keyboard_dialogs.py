"""End-to-end: a keyboard user's way through the dialogs, the calendar and
the time fields, with real key presses. Each dialog takes the focus when it
opens, keeps Tab inside, lets Escape close only the innermost layer, and
gives the focus back to the control that opened it. Working Hours shows
24-hour times in both languages, the Profile tab bar stays put from tab to
tab, and a locked session's Cloud Backup tab says why its buttons are off and
unlocks right there."""

import datetime
import os
import unittest

import kvdriver as kv
from test_qor_screens import MODES, PASSWORD, TABS, QorScreens, SignedInCase
from test_work_screens import ScreensTest, xq

SHOTS = os.environ.get("KELVARION_E2E_SHOTS", "")

TAB, ENTER, ESCAPE, SHIFT, CONTROL = "\ue004", "\ue007", "\ue00c", "\ue008", "\ue009"

TEXTS = {
    "en": {"delete": "Delete", "close": "Close", "time": "Invalid time — use the HH:MM format.",
           "locked": "Session locked — enter your password to enable cloud backup."},
    "zh-CN": {"delete": "删除", "close": "关闭", "time": "时间格式无效（HH:MM）。",
              "locked": "会话已锁定——输入密码解锁后才能使用云备份。"},
}

# What has the focus: enough to tell the page's controls apart.
FOCUSED = r"""
const e = document.activeElement;
if (!e || e === document.body) return null;
const dialog = e.closest('[role=dialog]');
return { id: e.id, testid: e.dataset.testid || null, label: e.getAttribute('aria-label'),
         text: e.textContent.trim(), type: e.getAttribute('type'), inDialog: !!dialog,
         dialogs: document.querySelectorAll('[role=dialog]').length };
"""


def press(app, *keys, shift=False):
    """Real key presses through the driver, one after the other."""
    actions = [{"type": "keyDown", "value": SHIFT}] if shift else []
    for key in keys:
        actions += [{"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}]
    if shift:
        actions.append({"type": "keyUp", "value": SHIFT})
    app._session("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})
    app._session("DELETE", "/actions")


def type_keys(app, text):
    press(app, *text)


def retype(app, css, text):
    """Focuses a field, selects what it holds (Ctrl+A) and types over it."""
    focus(app, css)
    app._session("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": [
        {"type": "keyDown", "value": CONTROL}, {"type": "keyDown", "value": "a"},
        {"type": "keyUp", "value": "a"}, {"type": "keyUp", "value": CONTROL}]}]})
    app._session("DELETE", "/actions")
    type_keys(app, text)


def focused(app):
    return app.execute(FOCUSED)


def focus(app, css):
    """Puts the focus where a keyboard user would have tabbed to."""
    app.find(css)
    app.execute("document.querySelector(arguments[0]).focus(); return true;", css)


def shot(app, name):
    if SHOTS:
        kv.wait_until(lambda: app.execute("return document.getAnimations().length === 0;"),
                      what="the end of transitions")
        # Two painted frames, so the picture holds what was just opened.
        app.execute_async("const done = arguments[0];"
                          "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));")
        app.screenshot(os.path.join(SHOTS, name))


class KeyboardDialogsTest(ScreensTest):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        project = cls.app.invoke("list_projects", {"includeArchived": False})[0]
        cls.project_id = project["id"]

    def wait_focus(self, check, what):
        return kv.wait_until(lambda: (lambda f: f if f and check(f) else None)(focused(self.app)), what=what)

    def test_add_task_and_delete_it_with_the_keyboard_alone(self):
        ui, app = self.ui, self.app
        for lang, theme in MODES:
            with self.subTest(lang=lang, theme=theme):
                app.reload_in(lang, theme)
                ui.go("/tasks")
                opener = "[data-testid=add-task]"
                focus(app, opener)

                # Enter opens the form on its first field; Escape closes it and
                # the focus is back on "Add task".
                press(app, ENTER)
                self.wait_focus(lambda f: f["id"] == "task-form-name", "the name field")
                press(app, ESCAPE)
                ui.gone("[role=dialog]")
                self.wait_focus(lambda f: f["testid"] == "add-task", "the focus back on Add task")

                press(app, ENTER)
                self.wait_focus(lambda f: f["id"] == "task-form-name", "the name field")
                name = f"Keyed in {lang} {theme}"
                type_keys(app, name)
                # Shift+Tab from the first field reaches the close button, then
                # comes round to Save at the end; Tab goes back the same way.
                press(app, TAB, shift=True)
                self.assertEqual(focused(app)["label"], TEXTS[lang]["close"])
                press(app, TAB, shift=True)
                self.assertEqual(focused(app)["type"], "submit")
                press(app, TAB)
                self.assertEqual(focused(app)["label"], TEXTS[lang]["close"])
                press(app, TAB)
                self.assertEqual(focused(app)["id"], "task-form-name")
                # A whole round of Tab stays in the form: the sidebar behind it
                # is never reached.
                for _ in range(20):
                    press(app, TAB)
                    now = focused(app)
                    self.assertTrue(now and now["inDialog"], now)
                    if now["id"] == "task-form-name":
                        break
                else:
                    self.fail("Tab did not come round to the name field")

                # The project list opens from the keyboard, and Escape closes
                # only the list.
                press(app, TAB)
                self.assertEqual(focused(app)["text"], app.execute(
                    "return document.querySelector('form[data-testid=task-form] button[aria-haspopup=listbox]')"
                    ".textContent.trim()"))
                press(app, ENTER)
                app.find("[role=listbox]")
                shot(app, f"keyboard-task-form-{lang}-{theme}.png")
                press(app, ESCAPE)
                ui.gone("[role=listbox]")
                self.assertEqual(ui.dialogs(), 1)
                self.assertEqual(focused(app)["inDialog"], True)
                self.assertEqual(app.execute(
                    "return document.querySelector('#task-form-name').value"), name)

                # Back to the name and Enter saves; the focus is where it started.
                press(app, TAB, shift=True)
                press(app, ENTER)
                ui.gone("[role=dialog]")
                self.wait_focus(lambda f: f["testid"] == "add-task", "the focus back on Add task")
                task = next(t for t in app.invoke("list_tasks", {}) if t["name"] == name)

                # The confirmation opens on its confirming button: Escape
                # cancels back to the row's button, Enter deletes.
                delete = ("//div[contains(@class,'group')]"
                          f"[./span[normalize-space()={xq(name)}]]//button[@aria-label={xq(TEXTS[lang]['delete'])}]")
                app.execute("document.evaluate(arguments[0], document, null, 9, null).singleNodeValue.focus();"
                            "return true;", delete)
                press(app, ENTER)
                self.wait_focus(lambda f: f["inDialog"] and f["text"] == TEXTS[lang]["delete"], "the confirm button")
                self.assertEqual(app.execute(
                    "return document.querySelector('[role=dialog]').getAttribute('aria-modal')"), "true")
                shot(app, f"keyboard-confirm-{lang}-{theme}.png")
                press(app, ESCAPE)
                ui.gone("[role=dialog]")
                self.wait_focus(lambda f: f["label"] == TEXTS[lang]["delete"] and not f["inDialog"],
                                "the focus back on the row's Delete")
                self.assertIn(task["id"], [t["id"] for t in app.invoke("list_tasks", {})])
                press(app, ENTER)
                self.wait_focus(lambda f: f["inDialog"] and f["text"] == TEXTS[lang]["delete"], "the confirm button")
                press(app, ENTER)
                ui.gone("[role=dialog]")
                kv.wait_until(lambda: task["id"] not in [t["id"] for t in app.invoke("list_tasks", {})],
                              what="the task to go")

    def test_the_launch_calendar_closes_on_escape_and_leaves_the_dialog_open(self):
        ui, app = self.ui, self.app
        today = datetime.date.today().isoformat()
        launch = f"[data-testid=project-card][data-project-id='{self.project_id}'] [data-testid=launch]"
        for lang, theme in MODES:
            with self.subTest(lang=lang, theme=theme):
                if self.launched():
                    app.invoke("unlaunch_project", {"id": self.project_id})
                app.reload_in(lang, theme)
                ui.go("/projects")
                focus(app, launch)
                press(app, ENTER)
                self.wait_focus(lambda f: f["id"] == "launch-date-input", "the date field")
                press(app, TAB)
                self.assertEqual(focused(app)["testid"], "date-field-calendar")
                press(app, ENTER)
                self.wait_focus(lambda f: f["label"] == today, "today in the calendar")
                # Every button of the dialog, Cancel and Confirm too, stays in
                # view and uncovered while the calendar is open.
                self.assertEqual(app.execute(
                    "return [...document.querySelectorAll('[role=dialog] button')].filter((b) => {"
                    "  const r = b.getBoundingClientRect();"
                    "  const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);"
                    "  return !(hit && b.contains(hit)) || r.bottom > innerHeight;"
                    "}).map((b) => b.textContent.trim() || b.getAttribute('aria-label'));"), [])
                shot(app, f"keyboard-calendar-{lang}-{theme}.png")

                press(app, ESCAPE)
                ui.gone("[data-testid=calendar]")
                self.assertEqual(ui.dialogs(), 1)
                self.assertEqual(focused(app)["testid"], "date-field-calendar")
                press(app, ESCAPE)
                ui.gone("[role=dialog]")
                self.wait_focus(lambda f: f["testid"] == "launch", "the focus back on the launch button")

                # The whole launch by keyboard: open, calendar, pick today, confirm.
                press(app, ENTER)
                self.wait_focus(lambda f: f["id"] == "launch-date-input", "the date field")
                press(app, TAB, ENTER)
                self.wait_focus(lambda f: f["label"] == today, "today in the calendar")
                press(app, ENTER)
                ui.gone("[data-testid=calendar]")
                self.assertEqual(focused(app)["id"], "launch-date-input")
                press(app, ENTER)
                ui.gone("[role=dialog]")
                kv.wait_until(self.launched, what="the launch")

    def launched(self):
        projects = self.app.invoke("list_projects", {"includeArchived": False})
        return next(p["status"] for p in projects if p["id"] == self.project_id) == "live"


class KeyboardProfileTest(SignedInCase):
    """Working Hours and a locked Cloud Backup tab, signed in."""

    def restart(self):
        cls = type(self)
        pids = cls.app.app_pids()
        cls.app.close()
        for pid in pids:
            kv.wait_until(lambda: not kv.process_alive(pid), 20, what="the program to end")
        cls.app = kv.Session(cls.display, cls.profile).__enter__()
        cls.app.wait_for_page()
        cls.ui = QorScreens(cls.app)
        cls.app.find("nav a[href='#/projects']", timeout=20)
        self.app, self.ui = cls.app, cls.ui

    def value(self, css):
        return self.app.execute("return document.querySelector(arguments[0]).value", css)

    def end_error(self):
        """The end time's own message, found through the field's description."""
        return self.app.execute(
            "const id = document.querySelector('input[name=end]').getAttribute('aria-describedby');"
            "const e = id && document.getElementById(id); return e ? e.textContent : null;")

    def test_working_hours_read_24_hours_and_a_locked_cloud_tab_unlocks_in_place(self):
        ui, app = self.ui, self.app
        for lang, theme in MODES:
            with self.subTest(lang=lang, theme=theme):
                ui.open_in(lang, theme)
                ui.open_profile()
                # The tab bar stays at one height whatever the subtitle's length.
                tops = set()
                for key in TABS:
                    ui.open_tab(key)
                    tops.add(app.execute(
                        "return Math.round(document.querySelector('[role=tablist]').getBoundingClientRect().top)"))
                self.assertEqual(len(tops), 1, tops)

                ui.open_tab("workSchedule")
                app.find("[data-testid=schedule-summary]", timeout=20)
                for name, shown in (("start", "09:00"), ("end", "18:00")):
                    css = f"input[name={name}]"
                    self.assertEqual(app.execute("return document.querySelector(arguments[0]).type", css), "text")
                    self.assertEqual(self.value(css), shown)
                # Typed with the keyboard: the app writes the time as HH:MM
                # when the field is left, and says so in the page's language
                # when it is no time at all.
                retype(app, "input[name=end]", "1730")
                press(app, TAB)
                kv.wait_until(lambda: self.value("input[name=end]") == "17:30", what="17:30")
                retype(app, "input[name=end]", "5 pm")
                press(app, TAB)
                kv.wait_until(lambda: self.end_error() == TEXTS[lang]["time"], what="the time's message")
                ui.shot_as(f"keyboard-working-hours-{lang}-{theme}.png")
                retype(app, "input[name=end]", "18:00")
                self.assertIsNone(self.end_error())

        # A new start keeps the account but not the key: Cloud Backup says why
        # its buttons are off and takes the password right there.
        self.restart()
        ui, app = self.ui, self.app
        for lang, theme in MODES:
            with self.subTest(lang=lang, theme=theme, state="locked"):
                ui.open_in(lang, theme)
                ui.open_profile()
                ui.open_tab("cloudBackup")
                form = "[data-testid=cloud-card] [data-testid=unlock-form]"
                app.find(form, timeout=30)
                ui.wait_contains(form, TEXTS[lang]["locked"])
                self.assertFalse(ui.enabled("[data-testid=cloud-backup]"))
                self.assertFalse(ui.enabled("[data-testid=cloud-restore]"))
                ui.wait_text("[data-testid=webdav-why-off]", TEXTS[lang]["locked"])
                ui.shot_as(f"keyboard-cloud-locked-{lang}-{theme}.png")

        field = "[data-testid=unlock-form] input[name=unlockPassword]"
        focus(app, field)
        type_keys(app, "not the password")
        press(app, ENTER)
        kind, _ = ui.message("unlock-message")
        self.assertEqual(kind, "err")
        # The failure stands right under the field.
        self.assertTrue(app.execute(
            "return document.querySelector(arguments[0]).form.contains("
            "document.querySelector('[data-testid=unlock-message]'))", field))
        ui.shot_as("keyboard-cloud-unlock-failed-zh-CN-dark.png")
        retype(app, field, PASSWORD)
        press(app, ENTER)
        ui.gone("[data-testid=unlock-form]", timeout=60)
        kv.wait_until(lambda: ui.enabled("[data-testid=cloud-backup]"), 20, what="an unlocked session")


if __name__ == "__main__":
    unittest.main()
