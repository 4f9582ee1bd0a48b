"""End-to-end tests of the Tasks, Projects and Project detail screens: a new
user works through them in the real program, with a fresh data folder."""

import base64
import datetime
import os
import struct
import unittest
import zlib

import kvdriver as kv

SHOTS = os.environ.get("KELVARION_E2E_SHOTS", "")


def write_png(path, width, height):
    """A plain RGB gradient, written with the standard library only."""
    rows = b"".join(
        b"\x00" + bytes(v for x in range(width) for v in (x * 255 // width, y * 255 // height, 128))
        for y in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n"
                + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def png_size(data_url):
    prefix = "data:image/png;base64,"
    assert data_url.startswith(prefix), data_url[:40]
    png = base64.b64decode(data_url[len(prefix):])
    return struct.unpack(">II", png[16:24])


def xq(text):
    """An XPath string literal for any text."""
    if "'" not in text:
        return f"'{text}'"
    return "concat(" + ", \"'\", ".join(f"'{p}'" for p in text.split("'")) + ")"


class Screens:
    """Page helpers on top of the harness: XPath look-ups, React-aware input."""

    def __init__(self, app):
        self.app = app

    def find_x(self, xpath, timeout=10):
        def look():
            try:
                found = self.app._session("POST", "/element", {"using": "xpath", "value": xpath})
                return found[kv.ELEMENT_KEY]
            except RuntimeError:
                return None
        return kv.wait_until(look, timeout, what=f"element {xpath}")

    def click_x(self, xpath):
        self.app.click_found(lambda: self.find_x(xpath), xpath)

    def gone(self, css, timeout=10):
        kv.wait_until(lambda: self.app.execute(
            "return document.querySelector(arguments[0]) === null", css), timeout, what=f"{css} to go")

    def text(self, css):
        return self.app.execute(
            "const e = document.querySelector(arguments[0]); return e ? e.textContent : null;", css)

    def wait_text(self, css, expected, timeout=10):
        kv.wait_until(lambda: self.text(css) == expected, timeout,
                      what=f"{css} to read {expected!r} (it reads {self.text(css)!r})")

    def wait_contains(self, css, expected, timeout=10):
        kv.wait_until(lambda: expected in (self.text(css) or ""), timeout,
                      what=f"{css} to contain {expected!r} (it reads {self.text(css)!r})")

    def set_value(self, css, value):
        """Sets a field the way typing does, so React sees the change."""
        self.app.find(css)
        self.app.execute(
            "const e = document.querySelector(arguments[0]);"
            "const proto = e instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;"
            "Object.getOwnPropertyDescriptor(proto, 'value').set.call(e, arguments[1]);"
            "e.dispatchEvent(new Event('input', { bubbles: true }));", css, value)

    def clear_and_type(self, css, text):
        self.app._session("POST", f"/element/{self.app.find(css)}/clear", {})
        self.app.type_text(css, text)

    def go(self, route):
        self.app.click(f"nav a[href='#{route}']")
        kv.wait_until(lambda: self.app.execute("return location.hash") == "#" + route, what=route)

    def drag(self, css, dx, dy):
        """Presses the mouse at an element's centre, moves it by (dx, dy) and lets go."""
        origin = {kv.ELEMENT_KEY: self.app.find(css)}
        self.app._session("POST", "/actions", {"actions": [{
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
            "actions": [
                {"type": "pointerMove", "x": 0, "y": 0, "origin": origin},
                {"type": "pointerDown", "button": 0},
                {"type": "pointerMove", "x": dx // 2, "y": dy // 2, "origin": origin, "duration": 50},
                {"type": "pointerMove", "x": dx, "y": dy, "origin": origin, "duration": 50},
                {"type": "pointerUp", "button": 0},
            ]}]})
        self.app._session("DELETE", "/actions")

    def dialogs(self):
        return self.app.execute("return document.querySelectorAll('[role=dialog]').length")

    def shot(self, name):
        if SHOTS:
            self.app.screenshot(os.path.join(SHOTS, name))

    # -- the screens' own pieces -------------------------------------------
    def card_x(self, name):
        return ("//div[@data-testid='project-card'][.//span[@data-testid='project-name']"
                f"[normalize-space()={xq(name)}]]")

    def row_x(self, name):
        return f"//div[contains(@class,'group')][./span[normalize-space()={xq(name)}]]"

    def save_form(self, testid):
        self.app.click(f"form[data-testid='{testid}'] button[type=submit]")

    def confirm(self, label):
        self.click_x(f"//div[@role='dialog']//button[normalize-space()={xq(label)}]")


class ScreensTest(kv.DrivenAppTest):
    """One driven copy, shown with its navigation, and the screen helpers on it."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.ui = Screens(cls.app)
        cls.app.find("nav a[href='#/projects']", timeout=20)


class WorkFlowTest(ScreensTest):
    """A new user sets up projects, records tasks and works a project's detail."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.png = os.path.join(cls.profile.root, "cover.png")
        write_png(cls.png, 300, 200)

    def projects(self, include_archived=False):
        return self.app.invoke("list_projects", {"includeArchived": include_archived})

    def project(self, name):
        return next(p for p in self.projects(True) if p["name"] == name)

    def new_project(self, name):
        ui = self.ui
        ui.go("/projects")
        self.app.click("[data-testid=new-project]")
        self.app.type_text("#project-form-name", name)

    def add_task(self, name, project, value, score):
        ui = self.ui
        self.app.click("[data-testid=add-task]")
        self.app.type_text("#task-form-name", name)
        self.app.click("form[data-testid=task-form] button[aria-haspopup=listbox]")
        ui.click_x(f"//button[@role='option'][./span[normalize-space()={xq(project)}]]")
        self.app.click(f"form[data-testid=task-form] button[data-value={value}]")
        ui.clear_and_type("#task-form-score", str(score))
        ui.save_form("task-form")
        ui.gone("[role=dialog]")
        ui.find_x(ui.row_x(name))

    def test_a_new_user_works_through_projects_tasks_and_a_detail(self):
        ui, app = self.ui, self.app

        # A project with a preset emoji.
        self.new_project("Website")
        app.click("button[data-preset='🚀']")
        ui.save_form("project-form")
        ui.gone("[role=dialog]")
        ui.find_x(ui.card_x("Website"))
        self.assertEqual(self.project("Website")["icon"], "🚀")

        # A project whose icon is a cropped image; the harness answers the file dialog.
        self.new_project("Photo book")
        app.click("[data-testid=upload-custom-icon]")
        self.profile.answer_next_dialog(self.png)
        app.click("[data-testid=crop-pick]")
        # The 300 × 200 picture comes back as a 512 × 341 preview, drawn with its
        # shorter side filling the 256 px viewport.
        ui.wait_text("[data-testid=zoom-percent]", "100%", timeout=20)
        self.assertRegex(app.execute(
            "return document.querySelector('[data-testid=crop-viewport]').style.backgroundSize"),
            r"^384\.375\d*px 256px$")
        # Dragged 100 px to the right, the image stops with its left edge at the viewport's.
        ui.drag("[data-testid=crop-viewport]", 100, 0)
        def image_left():
            return float(app.execute("return document.querySelector('[data-testid=crop-viewport]')"
                                     ".style.backgroundPosition").split("px")[0])
        kv.wait_until(lambda: image_left() > -1, what="the dragged image")
        self.assertAlmostEqual(image_left(), 0, places=2)
        ui.shot("work-crop-dialog.png")
        app.click("[data-testid=crop-ok]")
        kv.wait_until(lambda: ui.dialogs() == 1, what="the crop dialog to close")
        ui.wait_contains("[data-testid=current-icon]", "Custom image")
        ui.save_form("project-form")
        ui.gone("[role=dialog]")
        ui.find_x(ui.card_x("Photo book") + "//img")
        icon = self.project("Photo book")["icon"]
        self.assertEqual(png_size(icon), (256, 256))
        self.assertEqual(self.profile.dialog_requests()[-1]["filters"],
                         [{"name": "图片", "extensions": ["png", "jpg", "jpeg"]}])

        # Tasks of each value in the new project; two ticked off today.
        ui.go("/tasks")
        self.add_task("Write report", "Website", "normal", 60)
        self.add_task("Plan sprint", "Website", "important", 40)
        self.add_task("Fix outage", "Website", "critical", 30)
        ui.wait_contains("[data-testid=pending-section] h3", "Pending (3)")
        for name in ("Write report", "Plan sprint"):
            ui.click_x(ui.row_x(name) + "//button[@aria-label='Mark as done']")
            ui.find_x("//section[@data-testid='done-section']" + ui.row_x(name))
        ui.wait_text("[data-testid=done-heading]", "Done today（2）· Total work hours 2h")
        ui.shot("work-tasks.png")

        # Edit one, then delete it.
        ui.click_x(ui.row_x("Fix outage") + "//button[@aria-label='Edit']")
        ui.clear_and_type("#task-form-name", "Fix the outage")
        ui.save_form("task-form")
        ui.gone("[role=dialog]")
        ui.click_x(ui.row_x("Fix the outage") + "//button[@aria-label='Delete']")
        ui.wait_contains("[role=dialog]", 'Delete task "Fix the outage"?')
        ui.confirm("Delete")
        ui.gone("[role=dialog]")
        ui.wait_contains("[data-testid=pending-section] h3", "Pending (0)")
        names = sorted(t["name"] for t in app.invoke("list_tasks", {}))
        self.assertEqual(names, ["Plan sprint", "Write report"])

        # Reorder: the image project moves above the emoji one.
        ui.go("/projects")
        before = [p["name"] for p in self.projects()]
        self.assertEqual(before[1:], ["Website", "Photo book"])
        ui.click_x(ui.card_x("Photo book") + "//button[@data-testid='move-up']")
        kv.wait_until(lambda: [p["name"] for p in self.projects()][1:] == ["Photo book", "Website"],
                      what="the new order")
        ui.find_x(f"(//div[@data-testid='project-card'])[2]//span[@data-testid='project-name']"
                  f"[normalize-space()='Photo book']")

        # Launch with a date of the user's choice.
        ui.click_x(ui.card_x("Website") + "//button[@data-testid='launch']")
        ui.set_value("#launch-date-input", "2024-05-01")
        ui.confirm("Confirm")
        ui.gone("[role=dialog]")
        ui.find_x(ui.card_x("Website") + "//span[normalize-space()='Launched']")
        self.assertEqual(self.project("Website")["launchedAt"], "2024-05-01")
        ui.shot("work-projects.png")

        # The detail: core mark, timeline, archive and reactivate.
        ui.click_x(ui.card_x("Website") + "//button[@data-testid='open-project']")
        website = self.project("Website")
        kv.wait_until(lambda: app.execute("return location.hash") == f"#/projects/{website['id']}",
                      what="the detail route")
        ui.wait_text("[data-testid=detail-name]", "Website")
        app.click("[data-testid=mark-core]")
        app.find("[data-testid=unmark-core]")
        self.assertTrue(self.project("Website")["isCore"])
        today = datetime.date.today().isoformat()
        ui.wait_text("[data-testid=done-group] p", f"{today} · 2 items · 120 pts")
        ui.wait_contains("[data-testid=timeline]", "Write report")
        ui.wait_contains("[data-testid=timeline]", "Plan sprint")
        ui.wait_text("[data-testid=detail-total]", "120")
        app.click("[data-testid=edit-launch-date]")
        kv.wait_until(lambda: app.execute("return document.querySelector('#launch-date-input').value")
                      == "2024-05-01", what="the stored launch date proposed")
        ui.confirm("Cancel")
        ui.shot("work-detail.png")

        app.click("[data-testid=archive]")
        ui.wait_contains("[role=dialog]", 'Archiving "Website" moves it')
        ui.confirm("Archive")
        app.find("[data-testid=reactivate]")
        ui.wait_contains("[data-testid=detail-header]", "Archived")
        ui.wait_text("[data-testid=pending-tasks] p", "This project has ended and no longer accepts new tasks.")
        self.assertEqual(self.project("Website")["status"], "archived")
        app.click("[data-testid=reactivate]")
        app.find("[data-testid=archive]")
        restored = self.project("Website")
        self.assertEqual((restored["status"], restored["launchedAt"]), ("live", "2024-05-01"))

        # Back on the Projects screen the card keeps its badges.
        app.click("a[href='#/projects']")
        ui.find_x(ui.card_x("Website") + "//span[normalize-space()='Core']")


class RefusalsTest(ScreensTest):
    """The back end's refusals reach the screens as its exact texts."""

    def test_deleting_the_last_project_is_refused_in_the_banner(self):
        ui, app = self.ui, self.app
        ui.go("/projects")
        ui.click_x("//div[@data-testid='project-card']//button[@data-testid='open-project']")
        app.find("[data-testid=delete-project]")
        app.click("[data-testid=delete-project]")
        ui.confirm("Delete")
        ui.wait_text("[data-testid=detail-error]", "项目列表至少保留一个项目，无法删除最后一个项目")
        self.assertEqual(ui.dialogs(), 0)
        self.assertEqual(len(app.invoke("list_projects", {"includeArchived": True})), 1)

    def test_blank_names_are_refused_with_the_back_ends_texts(self):
        ui, app = self.ui, self.app
        ui.go("/projects")
        app.click("[data-testid=new-project]")
        app.type_text("#project-form-name", "   ")
        self.assertFalse(app.execute(
            "return document.querySelector('form[data-testid=project-form] button[type=submit]').disabled === false"))
        # A name that only the back end sees as blank (U+0085 is Unicode white space).
        ui.set_value("#project-form-name", "\u0085")
        ui.save_form("project-form")
        ui.wait_text("form[data-testid=project-form] [role=alert]", "项目名称不能为空")
        ui.wait_text("[data-testid=projects-error]", "项目名称不能为空")
        ui.click_x("//form[@data-testid='project-form']//button[normalize-space()='Cancel']")
        ui.gone("[role=dialog]")

        ui.go("/tasks")
        app.click("[data-testid=add-task]")
        ui.set_value("#task-form-name", "\u0085")
        ui.save_form("task-form")
        ui.wait_text("form[data-testid=task-form] [role=alert]", "任务名称不能为空")
        ui.shot("work-refusal.png")
        ui.click_x("//form[@data-testid='task-form']//button[normalize-space()='Cancel']")
        ui.gone("[role=dialog]")

    def test_score_zero_is_kept_from_the_back_end_which_refuses_it(self):
        ui, app = self.ui, self.app
        ui.go("/tasks")
        app.click("[data-testid=add-task]")
        app.type_text("#task-form-name", "Zero")
        ui.clear_and_type("#task-form-score", "0")
        ui.save_form("task-form")
        self.assertEqual(ui.dialogs(), 1)
        self.assertEqual(app.invoke("list_tasks", {}), [])
        ui.click_x("//form[@data-testid='task-form']//button[normalize-space()='Cancel']")
        ui.gone("[role=dialog]")
        project = app.invoke("list_projects", {"includeArchived": False})[0]
        refused = app.invoke_raw("create_task", {"input": {
            "projectId": project["id"], "name": "Zero", "value": "normal", "score": 0}})
        self.assertEqual(refused, {"ok": False, "error": "分数必须是正整数"})


class FormDialogWidthTest(ScreensTest):
    """The task and project forms are at most 28 rem wide in the real stylesheet,
    where two width classes on one panel would be settled by the sheet's order."""

    def open_in(self, lang, theme):
        self.app.reload_in(lang, theme)

    def panel_rem(self):
        return self.app.execute(
            "const rem = parseFloat(getComputedStyle(document.documentElement).fontSize);"
            "return document.querySelector('[data-testid=modal-panel]').getBoundingClientRect().width / rem;")

    def test_form_dialogs_are_28_rem_wide_in_both_languages_and_colour_modes(self):
        ui, app = self.ui, self.app
        for lang, theme in (("en", "light"), ("zh-CN", "light"), ("en", "dark"), ("zh-CN", "dark")):
            with self.subTest(lang=lang, theme=theme):
                self.open_in(lang, theme)
                for route, opener, form in (("/tasks", "add-task", "task-form"),
                                            ("/projects", "new-project", "project-form")):
                    ui.go(route)
                    app.click(f"[data-testid={opener}]")
                    app.find(f"form[data-testid={form}]")
                    # The window is far wider, so the panel stops at its own limit.
                    self.assertAlmostEqual(self.panel_rem(), 28, places=1, msg=form)
                    if form == "task-form" and SHOTS:
                        kv.wait_until(lambda: app.execute("return document.getAnimations().length === 0;"),
                                      what="the end of transitions")
                        ui.shot(f"task-form-{lang}-{theme}.png")
                    app.execute("(document.activeElement || document.body).dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true})); return true;")
                    ui.gone("[role=dialog]")


if __name__ == "__main__":
    unittest.main()
