"""End-to-end: the task form's score and the launch date are checked by the
app itself, in the page's language, and the date reads year-month-day on an
English system too. The web view's own checks would answer in the system's
language, and its date input writes month/day/year there."""

import datetime
import os
import unittest

import kvdriver as kv
from test_work_screens import ScreensTest, xq

SHOTS = os.environ.get("KELVARION_E2E_SHOTS", "")

TEXTS = {
    "en": {"tasks": "Tasks", "score": "Enter a whole number of at least 1.",
           "date": "Please pick a valid date.", "confirm": "Confirm"},
    "zh-CN": {"tasks": "任务", "score": "请输入不小于 1 的整数。",
              "date": "请选择有效日期。", "confirm": "确认"},
}


class FormChecksTest(ScreensTest):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        project = cls.app.invoke("list_projects", {"includeArchived": False})[0]
        cls.project_id = project["id"]

    def open_in(self, lang, theme):
        """Reloads the page in a language and colour mode."""
        self.app.reload_in(lang, theme)

    def close_dialogs(self):
        self.app.execute("(document.activeElement || document.body).dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true})); return true;")
        self.ui.gone("[role=dialog]")

    def shot(self, name):
        if SHOTS:
            kv.wait_until(lambda: self.app.execute("return document.getAnimations().length === 0;"),
                          what="the end of transitions")
            self.app.screenshot(os.path.join(SHOTS, name))

    def field_message(self, field_id):
        return self.ui.text(f"#{field_id}-error")

    def test_the_score_is_checked_by_the_app_in_the_pages_language(self):
        ui, app = self.ui, self.app
        for lang, theme in (("en", "light"), ("zh-CN", "dark"), ("en", "dark"), ("zh-CN", "light")):
            with self.subTest(lang=lang, theme=theme):
                self.open_in(lang, theme)
                ui.go("/tasks")
                app.click("[data-testid=add-task]")
                app.type_text("#task-form-name", f"Scored {lang} {theme}")
                self.assertTrue(app.execute(
                    "return document.querySelector('form[data-testid=task-form]').noValidate"))
                for typed in ("0", "1.5", "ten"):
                    ui.clear_and_type("#task-form-score", typed)
                    ui.save_form("task-form")
                    ui.wait_text("#task-form-score-error", TEXTS[lang]["score"])
                    self.assertEqual(ui.dialogs(), 1)
                self.shot(f"form-checks-score-{lang}-{theme}.png")
                # Typing takes the message away; a whole number is saved.
                ui.clear_and_type("#task-form-score", "3")
                self.assertIsNone(self.field_message("task-form-score"))
                ui.save_form("task-form")
                ui.gone("[role=dialog]")
                saved = [t for t in app.invoke("list_tasks", {}) if t["name"] == f"Scored {lang} {theme}"]
                self.assertEqual([t["score"] for t in saved], [3])

    def test_the_launch_date_reads_year_month_day_and_is_checked_by_the_app(self):
        ui, app = self.ui, self.app
        today = datetime.date.today()
        # A day of the previous month, picked from the app's own calendar.
        last_month = today.replace(day=1) - datetime.timedelta(days=1)
        picked = last_month.replace(day=15).isoformat()
        card = f"//div[@data-testid='project-card'][@data-project-id={xq(self.project_id)}]"
        for lang, theme in (("en", "light"), ("zh-CN", "dark"), ("en", "dark"), ("zh-CN", "light")):
            with self.subTest(lang=lang, theme=theme):
                if self.launched():
                    app.invoke("unlaunch_project", {"id": self.project_id})
                self.open_in(lang, theme)
                ui.go("/projects")
                ui.click_x(card + "//button[@data-testid='launch']")
                app.find("#launch-date-input")
                # What the field shows is its value: a text field, not the web view's date widget.
                self.assertEqual(app.execute("return document.querySelector('#launch-date-input').type"), "text")
                self.assertEqual(app.execute("return document.querySelector('#launch-date-input').value"),
                                 today.isoformat())

                ui.clear_and_type("#launch-date-input", today.strftime("%m/%d/%Y"))
                ui.confirm(TEXTS[lang]["confirm"])
                ui.wait_text("#launch-date-input-error", TEXTS[lang]["date"])
                self.assertFalse(self.launched())

                app.click("[data-testid=date-field-calendar]")
                app.find("[data-testid=calendar]")
                self.assertEqual(ui.text("[data-testid=calendar-month]"), today.strftime("%Y-%m"))
                app.click("[data-testid=calendar-previous]")
                ui.wait_text("[data-testid=calendar-month]", last_month.strftime("%Y-%m"))
                self.shot(f"form-checks-calendar-{lang}-{theme}.png")
                app.click(f"[data-testid=calendar] button[aria-label='{picked}']")
                ui.gone("[data-testid=calendar]")
                self.assertEqual(app.execute("return document.querySelector('#launch-date-input').value"), picked)
                self.assertIsNone(self.field_message("launch-date-input"))
                self.shot(f"form-checks-launch-date-{lang}-{theme}.png")
                ui.confirm(TEXTS[lang]["confirm"])
                ui.gone("[role=dialog]")
                kv.wait_until(self.launched, what="the launch")
                projects = app.invoke("list_projects", {"includeArchived": False})
                launched_at = next(p["launchedAt"] for p in projects if p["id"] == self.project_id)
                self.assertEqual(launched_at[:10], picked)

    def launched(self):
        projects = self.app.invoke("list_projects", {"includeArchived": False})
        return next(p["status"] for p in projects if p["id"] == self.project_id) == "live"


if __name__ == "__main__":
    unittest.main()
