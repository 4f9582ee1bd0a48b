"""End-to-end: the signed-in account's personal features on the real program,
against the account-service stand-in and the AI provider stand-in on
loopback. The program is pointed at the account stand-in the way a user's
own server is kept: the session file's server address, written before the
first start.

Each account is made as a new user makes one (register, the mailed code,
sign in) through the page interface, window.__KELVARION__, which is also how
the steps below talk to the program; the screens are read where they show
what was saved."""

import re
import unittest

import kvdriver as kv
from account_standin import StandinAppTest
from ai_provider_standin import KEY, ProviderStandin

PASSWORD = "correct horse battery staple"
SIGNED_OUT = "状态错误: 尚未登录"
STARTERS_ZH = ["行百里者半九十", "不忘初心，方得始终", "一张一弛，文武之道也", "临渊羡鱼，不如退而结网",
               "学而不思则罔，思而不学则殆"]
STARTERS_EN = ["The darkest hour is just before the dawn.", "Where there's a will, there's a way.",
               "All work and no play makes Jack a dull boy.", "If wishes were horses, beggars would ride.",
               "A little learning is a dangerous thing."]
AVATAR = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=="
CHECK_IN_EN = ("- After your conclusions, add a \"Goals check-in\" section: for each goal, state how this period "
               "relates to it, the progress and any drift; if a goal is unrelated, say so plainly; where there is "
               "drift, give concrete suggestions to get back on track.\n")


class PersonalTest(StandinAppTest):
    def new_account(self, app, email):
        """Registers without end-to-end encryption (nothing to unlock), verifies and signs in."""
        app.invoke("qor_register", {"email": email, "password": PASSWORD, "e2e": False})
        app.invoke("qor_verify", {"email": email, "code": self.standin.verification_code(email)})
        self.sign_in(app, email)

    def sign_in(self, app, email):
        app.invoke("qor_login", {"email": email, "password": PASSWORD})
        self.assertEqual(app.invoke("qor_status")["email"], email)

    def in_language(self, app, lang):
        app.reload_in(lang)

    def go(self, app, route, css):
        app.execute("location.hash = arguments[0]; return true;", "#" + route)
        app.find(css, timeout=20)

    def texts(self, app, css):
        return app.execute("return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent);", css)

    def failure(self, app, command, args):
        r = app.invoke_raw(command, args)
        self.assertFalse(r["ok"], f"{command} {args} succeeded")
        return r["error"]

    def expect_shown(self, what, read, expected):
        """Waits until the screen shows `expected`; a screen may first show what it had before its reads end."""
        seen = []

        def matches():
            seen[:] = [read()]
            return seen[0] == expected
        try:
            kv.wait_until(matches, 30, what=what)
        except Exception:
            self.assertEqual(seen[0] if seen else None, expected, what)

    def expect_notes_shown(self, app, expected):
        self.go(app, "/profile", "[data-testid=tab-soulNotes]")
        app.click("[data-testid=tab-soulNotes]")
        self.expect_shown("the soul notes on screen", lambda: self.texts(app, "[data-testid=soul-note] p"), expected)

    def expect_percent(self, app, tab, expected):
        """The total card's percentage of the standard day or week, as the Analysis screen shows it."""
        self.go(app, "/tasks", "nav")
        self.go(app, "/analysis", "[data-testid=total-time]")
        app.click(f"[data-testid=tab-{tab}]")

        def read():
            m = re.search(r"（(\d+)%）$", app.execute(
                "const e = document.querySelector('[data-testid=total-time]'); return e ? e.textContent : '';"))
            return int(m.group(1)) if m else None
        self.expect_shown(f"the {tab} percentage", read, expected)

    # -- cases --------------------------------------------------------------
    def test_profile_soul_notes_and_switch_are_kept_per_account_across_restarts(self):
        app = self.start()
        try:
            # The interface speaks Chinese before the account's first read of its notes.
            self.in_language(app, "zh-CN")
            self.new_account(app, "ada@example.test")

            self.go(app, "/profile", "input[name=nickname]")
            app.type_text("input[name=nickname]", "  Ada  ")
            app.click("[data-testid=nickname-save]")
            kv.wait_until(lambda: app.invoke("qor_get_profile")["nickname"] == "Ada", 20, what="the nickname")
            app.invoke("qor_set_profile", {"nickname": "Ada", "avatar": AVATAR})
            # Refused saves change nothing.
            self.assertEqual(self.failure(app, "qor_set_profile", {"nickname": "字" * 33, "avatar": AVATAR}),
                             "昵称过长（最多 32 个字符）")
            self.assertEqual(self.failure(app, "qor_set_profile", {"nickname": "Ada", "avatar": "a" * 716801}),
                             "头像图片过大（最多 500KB）")

            self.expect_notes_shown(app, STARTERS_ZH)
            view = app.invoke("qor_get_soul_notes", {"locale": "en"})
            self.assertEqual([n["text"] for n in view["notes"]], STARTERS_ZH)
            self.assertEqual((view["enabled"], view["intervalSecs"]), (False, 300))
            first, last = view["notes"][0]["id"], view["notes"][4]["id"]
            view = app.invoke("qor_add_soul_note", {"text": "\u3000Keep shipping. "})
            self.assertEqual(view["notes"][-1]["text"], "Keep shipping.")
            view = app.invoke("qor_update_soul_note", {"id": first, "text": "日日精进"})
            self.assertEqual(view["notes"][0], {"id": first, "text": "日日精进"})
            app.invoke("qor_delete_soul_note", {"id": last})
            for args, text in (({"text": "   "}, "寄语内容不能为空"),
                               ({"text": "字" * 31}, "寄语过长（最多 60 个英文字符宽，中文按 2 个计）")):
                self.assertEqual(self.failure(app, "qor_add_soul_note", args), text)
            for interval in (45, -30, 86400 * 365 * 1000):
                self.assertEqual(self.failure(app, "qor_set_soul_notes_config",
                                              {"enabled": True, "intervalSecs": interval}), "无效的切换时间")
            view = app.invoke("qor_set_soul_notes_config", {"enabled": True, "intervalSecs": 60})
            self.assertEqual((view["enabled"], view["intervalSecs"]), (True, 60))

            self.assertFalse(app.invoke("qor_get_ai_official"))
            app.invoke("qor_set_ai_official", {"enabled": True})
            expected_notes = ["日日精进"] + STARTERS_ZH[1:4] + ["Keep shipping."]
        finally:
            self.stop(app)

        app = self.start()
        try:
            kv.wait_until(lambda: app.invoke("qor_status")["loggedIn"], 30, what="the start-up sign-in")
            self.assertEqual(app.invoke("qor_get_profile"), {"avatar": AVATAR, "nickname": "Ada"})
            self.go(app, "/profile", "[data-testid=profile-name]")
            self.expect_shown("the nickname on the profile card", lambda: app.execute(
                "const e = document.querySelector('[data-testid=profile-name]'); return e ? e.textContent : null;"),
                "Ada")
            self.expect_notes_shown(app, expected_notes)
            view = app.invoke("qor_get_soul_notes", {"locale": "zh-CN"})
            self.assertEqual((view["enabled"], view["intervalSecs"]), (True, 60))
            self.assertTrue(app.invoke("qor_get_ai_official"))
            app.click("[data-testid=tab-officialAi]")
            kv.wait_until(lambda: app.execute(
                "const e = document.querySelector('[data-testid=official-toggle]');"
                "return !!e && (e.checked === true || e.getAttribute('aria-checked') === 'true');"),
                20, what="the official switch shown on")

            # Another account on the same installation starts from nothing of Ada's, in its own language.
            app.invoke("qor_logout")
            self.assertEqual(self.failure(app, "qor_get_profile", {}), SIGNED_OUT)
            self.in_language(app, "en")
            self.new_account(app, "bob@example.test")
            self.assertEqual(app.invoke("qor_get_profile"), {"avatar": None, "nickname": None})
            self.expect_notes_shown(app, STARTERS_EN)
            # The switch belongs to the installation, not the account.
            self.assertTrue(app.invoke("qor_get_ai_official"))
            app.invoke("qor_logout")
            self.sign_in(app, "ada@example.test")
            self.assertEqual(app.invoke("qor_get_profile"), {"avatar": AVATAR, "nickname": "Ada"})
            self.assertEqual([n["text"] for n in app.invoke("qor_get_soul_notes", {"locale": "en"})["notes"]],
                             expected_notes)
        finally:
            self.stop(app)

    def test_personalization_reaches_the_review_and_the_schedule_the_percentages(self):
        with ProviderStandin(answer="## Review\n\nSteady week.") as ai:
            app = self.start()
            try:
                self.in_language(app, "en")
                self.new_account(app, "cara@example.test")
                app.invoke("set_deepseek_config", {"input": {
                    "apiKey": KEY, "baseUrl": ai.base_url, "model": "standin-model",
                    "provider": "openai_compatible"}})

                saved = {"enabled": True, "role": "  Indie developer ", "goals": "Ship the beta\r\n\r\nWrite docs\n Ship the beta",
                         "tone": "direct", "focus": "efficiency, balance,Speed,efficiency", "temperature": 1.3}
                app.invoke("qor_set_ai_personalization", {"data": saved})
                self.assertEqual(app.invoke("qor_get_ai_personalization"), {
                    "enabled": True, "role": "Indie developer", "goals": "Ship the beta\nWrite docs",
                    "tone": "direct", "focus": "efficiency,balance", "temperature": 1.3})
                for data, key in ((dict(saved, temperature=2.5), "ai_personalization.temperature_out_of_range"),
                                  (dict(saved, goals="a\nb\nc\nd"), "ai_personalization.too_many_goals"),
                                  (dict(saved, role="r" * 61), "ai_personalization.role_too_long")):
                    self.assertEqual(self.failure(app, "qor_set_ai_personalization", {"data": data}), key)
                self.assertEqual(app.invoke("qor_get_ai_personalization")["temperature"], 1.3)

                # 360 minutes of critical work: 720 weighted minutes today.
                project = app.invoke("list_projects", {"includeArchived": False})[0]
                task = app.invoke("create_task", {"input": {
                    "projectId": project["id"], "name": "Release", "description": "", "value": "critical",
                    "score": 360}})
                app.invoke("toggle_task_done", {"id": task["id"], "done": True})

                self.assertIsNone(app.invoke("qor_get_work_schedule"))
                self.expect_percent(app, "today", 150)
                self.expect_percent(app, "week", 30)
                for data, key in (
                        ({"workdays": [True] * 4 + [False] * 3, "start": "16:00", "end": "10:00"},
                         "work_schedule.end_not_after_start"),
                        ({"workdays": [True] * 6, "start": "10:00", "end": "16:00"}, "work_schedule.invalid_days"),
                        ({"workdays": [False] * 7, "start": "10:00", "end": "16:00"}, "work_schedule.no_workdays"),
                        ({"workdays": [True] * 7, "start": "10:00", "end": "24:00"}, "work_schedule.invalid_time")):
                    self.assertEqual(self.failure(app, "qor_set_work_schedule", {"data": data}), key)
                self.assertIsNone(app.invoke("qor_get_work_schedule"))
                monday_to_thursday = {"workdays": [True] * 4 + [False] * 3, "start": "10:00", "end": "16:00"}
                app.invoke("qor_set_work_schedule", {"data": monday_to_thursday})
                self.assertEqual(app.invoke("qor_get_work_schedule"), monday_to_thursday)
                self.expect_percent(app, "today", 200)
                self.expect_percent(app, "week", 50)

                before = len(ai.recorded())
                app.invoke("analyze_period", {"period": "week"})
                sent = ai.recorded()[before:]
                self.assertEqual(len(sent), 1)
                body = sent[0]["body"]
                self.assertEqual(body["temperature"], 1.3)
                system, user = body["messages"][0]["content"], body["messages"][1]["content"]
                self.assertTrue(system.endswith(
                    "\n\n[Personalization]\n"
                    "- Tone: Direct — be blunt and call out problems and risks directly\n"
                    "- Review focus: Efficiency, Work-life balance — analyze these areas in depth and keep the "
                    "rest brief.\n" + CHECK_IN_EN), system[-600:])
                self.assertIn(
                    "\n\n## Personal profile\n"
                    "- Role: Indie developer\n"
                    "- Review focus: Efficiency, Work-life balance\n"
                    "\n## Current goals\n"
                    "1. Ship the beta\n"
                    "2. Write docs\n", user)
                # The week's remaining time is measured against the saved schedule, unless none is left.
                if "No working time remains this week" not in user:
                    self.assertIn("(based on your custom working hours)", user)

                # Switched off, the review carries no lines but keeps the account's temperature.
                app.invoke("qor_set_ai_personalization", {"data": dict(saved, enabled=False, temperature=0.2)})
                app.invoke("analyze_period", {"period": "week"})
                body = ai.recorded()[-1]["body"]
                self.assertEqual(body["temperature"], 0.2)
                self.assertNotIn("\n\n[Personalization]\n", body["messages"][0]["content"])
                self.assertNotIn("## Personal profile", body["messages"][1]["content"])
            finally:
                self.stop(app)


if __name__ == "__main__":
    unittest.main()
