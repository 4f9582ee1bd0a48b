"""The window opens in the system's language until the user picks one."""

import os
import unittest

import kvdriver as kv

SHOTS = os.environ.get("KELVARION_E2E_SHOTS", "")


class SystemLanguageTest(unittest.TestCase):
    def start_in(self, lang):
        saved = {k: os.environ.pop(k) for k in ("LANGUAGE", "LC_ALL", "LC_MESSAGES") if k in os.environ}
        old_lang = os.environ.get("LANG")
        os.environ["LANG"] = lang
        try:
            display = kv.Display().__enter__()
            profile = kv.Profile()
            app = kv.Session(display, profile).__enter__()
        finally:
            os.environ.update(saved)
            if old_lang is None:
                os.environ.pop("LANG", None)
            else:
                os.environ["LANG"] = old_lang
        self.addCleanup(display.__exit__, None, None, None)
        self.addCleanup(profile.remove)
        self.addCleanup(app.close)
        app.wait_for_page()
        app.find("nav a[href='#/tasks']", timeout=20)
        return app

    def test_language_follows_the_locale_environment(self):
        for lang, page_lang, tasks_label in [("zh_CN.UTF-8", "zh-CN", "任务"),
                                             ("en_US.UTF-8", "en", "Tasks")]:
            with self.subTest(lang=lang):
                app = self.start_in(lang)
                kv.wait_until(lambda: app.execute("return document.documentElement.lang") == page_lang,
                              what=f"page language {page_lang}")
                self.assertEqual(app.text_of("nav a[href='#/tasks']").strip(), tasks_label)
                if SHOTS:
                    app.screenshot(os.path.join(SHOTS, f"system-language-{page_lang}.png"))


if __name__ == "__main__":
    unittest.main()
