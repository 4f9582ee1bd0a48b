"""End-to-end: a new user's way through the Settings and Analysis screens of
the real program, with the AI provider played by a loopback stand-in."""

import os
import unittest
import zipfile

import kvdriver as kv
from ai_provider_standin import KEY, ProviderStandin

SHOTS = os.environ.get("KELVARION_E2E_SHOTS", "")

REVIEW = "## 本周回顾\n\n完成了 **两项** 任务，节奏稳定。\n\n1. 保持上午做关键任务。"


def text_of(app, css):
    return app.execute(
        "const e = document.querySelector(arguments[0]); return e ? e.textContent : null;", css)


def wait_text(app, css, check, what, timeout=20):
    """Waits until the element's text passes check; returns the text."""
    seen = []

    def look():
        t = text_of(app, css)
        seen[:] = [t]
        return t if t is not None and check(t) else None
    try:
        return kv.wait_until(look, timeout, what=what)
    except TimeoutError:
        raise AssertionError(f"timed out waiting for {what}; the page shows {seen[0]!r}") from None


def choose(app, card, label):
    """Opens the list inside the card and picks the option with that label."""
    app.click(f'[data-testid="{card}"] button[aria-haspopup="listbox"]')
    app.find('[role="option"]')
    picked = app.execute(
        "const o = [...document.querySelectorAll('[role=option]')].find((b) => b.textContent === arguments[0]);"
        "if (o) o.click(); return !!o;", label)
    if not picked:
        raise AssertionError(f"no option {label!r} in {card}")


def go(app, route, ready_css):
    app.execute("location.hash = arguments[0]; return true;", "#" + route)
    app.find(ready_css, timeout=20)


def shot(app, name):
    if SHOTS:
        app.screenshot(os.path.join(SHOTS, name))


class AnalysisSettingsFlowTest(unittest.TestCase):
    def setUp(self):
        self.display = kv.Display().__enter__()
        self.profile = kv.Profile()
        self.ai = ProviderStandin(answer=REVIEW).__enter__()

    def tearDown(self):
        self.ai.__exit__(None, None, None)
        self.display.__exit__(None, None, None)
        self.profile.remove()

    def test_new_user_settings_review_backup_round_trip(self):
        with kv.Session(self.display, self.profile) as app:
            app.wait_for_page()
            self.switch_language_and_theme(app)
            self.configure_and_test_provider(app)
            self.record_done_tasks(app)
            self.read_totals_and_generate_review(app)

        # A restart keeps the language, the colour mode and the stored review.
        with kv.Session(self.display, self.profile) as app:
            app.wait_for_page()
            self.assertTrue(app.execute("return document.documentElement.classList.contains('dark')"))
            self.read_stored_review(app)
            self.export_clear_and_import(app)

    # -- steps --------------------------------------------------------------
    def switch_language_and_theme(self, app):
        go(app, "/settings", '[data-testid="language-card"]')
        choose(app, "language-card", "简体中文")
        wait_text(app, "h2", lambda t: t == "设置", "the Chinese heading")
        self.assertEqual(app.invoke("get_language"), "zh-CN")
        choose(app, "theme-card", "深色")
        kv.wait_until(lambda: app.execute("return document.documentElement.classList.contains('dark')"),
                      what="dark mode")
        self.assertEqual(app.execute("return localStorage.getItem('kelvarion-theme')"), "dark")
        shot(app, "settings-zh-dark.png")

    def configure_and_test_provider(self, app):
        choose(app, "ai-card", "自定义（OpenAI 兼容）")
        self.assertEqual(app.execute("return document.querySelector('input[name=baseUrl]').value"), "")
        app.type_text("input[name=apiKey]", KEY)
        app.type_text("input[name=baseUrl]", self.ai.base_url)
        app.type_text("input[name=model]", "standin-model")
        app.click('[data-testid="ai-save"]')
        wait_text(app, '[data-testid="ai-message"]', lambda t: t == "已保存", "the saved message")
        self.assertEqual(app.execute("return document.querySelector('input[name=apiKey]').value"), "")
        config = app.invoke("get_deepseek_config")
        self.assertEqual(config, {"hasApiKey": True, "baseUrl": self.ai.base_url,
                                  "model": "standin-model", "provider": "openai_compatible"})

        # Saving again with the key field left blank keeps the stored key.
        app.click('[data-testid="ai-save"]')
        wait_text(app, '[data-testid="ai-message"]', lambda t: t == "已保存", "the second save")
        app.click('[data-testid="ai-test"]')
        wait_text(app, '[data-testid="ai-message"]', lambda t: t == "连接成功，API 可用",
                  "the connection test", timeout=30)
        sent = self.ai.recorded()[-1]
        self.assertEqual(sent["path"], "/v1/chat/completions")
        self.assertEqual(sent["headers"].get("Authorization"), "Bearer " + KEY)
        self.assertEqual(sent["body"]["model"], "standin-model")

    def record_done_tasks(self, app):
        project = app.invoke("list_projects", {"includeArchived": False})[0]
        for name, value, score in (("写周报", "normal", 60), ("修复导出", "critical", 30)):
            task = app.invoke("create_task", {"input": {
                "projectId": project["id"], "name": name, "description": "", "value": value, "score": score}})
            app.invoke("toggle_task_done", {"id": task["id"], "done": True})
        self.project_name = project["name"]

    def read_totals_and_generate_review(self, app):
        go(app, "/analysis", '[data-testid="total-time"]')
        # 60 + 30 × 2 weighted minutes against the standard 480-minute day.
        wait_text(app, '[data-testid="total-time"]', lambda t: t == "2小时（25%）", "today's total")
        self.assertEqual(text_of(app, '[data-testid="task-count"]'), "2 项")
        self.assertIsNone(text_of(app, '[data-testid="project-breakdown"]'))

        app.click('[data-testid="tab-week"]')
        app.find('[data-testid="project-breakdown"]')
        # One project, so its bar reaches the top of the chart once the chart has measured its box.
        kv.wait_until(lambda: app.execute(
            "const b = document.querySelector('[data-testid=project-breakdown] [data-testid=project-bar]');"
            "return !!b && b.getBBox().height > 100;"), what="the week's bar")
        rows = wait_text(app, '[data-testid="project-scores"]', lambda t: "120 分" in t, "the project list")
        self.assertIn(self.project_name, rows)

        calls = len(self.ai.recorded())
        app.click('[data-testid="generate-analysis"]')
        wait_text(app, '[data-testid="report-content"] h2', lambda t: t == "本周回顾", "the review", timeout=60)
        self.assertEqual(len(self.ai.recorded()), calls + 1)
        self.assertIn("修复导出", self.ai.recorded()[-1]["body"]["messages"][-1]["content"])
        kv.wait_until(lambda: app.execute(
            "const b = document.querySelector('[data-testid=project-breakdown] [data-testid=project-bar]');"
            "return !!b && b.getBBox().height > 100;"), what="the redrawn bar")
        meta = text_of(app, '[data-testid="report-meta"]')
        self.assertTrue(meta.startswith("生成于 ") and meta.endswith("（再次分析将覆盖）"), meta)
        shot(app, "analysis-week-review.png")

    def read_stored_review(self, app):
        go(app, "/analysis", '[data-testid="tab-week"]')
        wait_text(app, "h2", lambda t: t == "分析", "the Chinese analysis heading")
        app.click('[data-testid="tab-week"]')
        wait_text(app, '[data-testid="report-content"] strong', lambda t: t == "两项", "the stored review")
        self.assertEqual(app.execute("return document.querySelectorAll('[data-testid=report-content] li').length"), 1)

    def export_clear_and_import(self, app):
        go(app, "/settings", '[data-testid="export-data"]')
        archive = os.path.join(self.profile.root, "备份.zip")
        app.answer_next_dialog(archive)
        app.click('[data-testid="export-data"]')
        wait_text(app, '[data-testid="data-message"]', lambda t: t == "已导出到：" + archive, "the export message")
        with zipfile.ZipFile(archive) as z:
            self.assertIn("data.json", z.namelist())
        self.assertTrue(self.profile.dialog_requests()[-1]["defaultName"].startswith("Kelvarion-backup-"))

        # The word in another case does not confirm; closing empties the field.
        app.click('[data-testid="clear-data"]')
        app.type_text('[data-testid="clear-word"]', "kelvarion")
        self.assertTrue(app.execute("return document.querySelector('[data-testid=clear-confirm]').disabled"))
        app.execute("(document.activeElement || document.body).dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true})); return true;")
        kv.wait_until(lambda: text_of(app, '[role="dialog"]') is None, what="the closed dialog")
        app.click('[data-testid="clear-data"]')
        self.assertEqual(app.execute("return document.querySelector('[data-testid=clear-word]').value"), "")
        app.type_text('[data-testid="clear-word"]', "Kelvarion")
        app.click('[data-testid="clear-confirm"]')
        wait_text(app, '[data-testid="data-message"]', lambda t: t.startswith("已清除全部数据"), "the cleared message")
        self.assertEqual(app.invoke("list_tasks", {}), [])

        app.answer_next_dialog(archive)
        app.click('[data-testid="import-data"]')
        preview = wait_text(app, '[data-testid="import-preview"]', lambda t: "任务" in t, "the import preview")
        self.assertIn("任务22", preview)  # two tasks in the file, both new
        app.click('[data-testid="import-merge"]')
        wait_text(app, '[data-testid="data-message"]', lambda t: t.startswith("导入完成"), "the import summary")
        self.assertIsNone(text_of(app, '[data-testid="import-preview"]'))
        shot(app, "settings-imported.png")
        names = sorted(t["name"] for t in app.invoke("list_tasks", {}))
        self.assertEqual(names, ["修复导出", "写周报"])

        go(app, "/analysis", '[data-testid="tab-week"]')
        app.click('[data-testid="tab-week"]')
        wait_text(app, '[data-testid="report-content"] h2', lambda t: t == "本周回顾", "the imported review")
        wait_text(app, '[data-testid="total-time"]', lambda t: t.startswith("2小时"), "the imported total")


if __name__ == "__main__":
    unittest.main()
