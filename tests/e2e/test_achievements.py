"""End-to-end: the Achievements screen of the real program on a fresh data folder."""

import os
import re
import unittest
import urllib.parse

import kvdriver as kv

SHOTS = os.environ.get("KELVARION_E2E_SHOTS", "")

# The colours of an unlocked badge and the greys of the light locked variant.
PALETTE = {"233E42", "347D77", "83BDA9", "C6E2CF", "DC704F", "E4B15E", "F3AC83", "FFF1CD"}
LIGHT_GREYS = {"74797A", "A2A8A9", "C5C9C9", "DADDDC", "A7AAAC", "C6C8C6", "D0D1CE", "F4F3EF"}
DARK_GREYS = {"A1A8AA", "4D5456", "535B5E", "5E6567", "667074", "53595B", "596164", "3A4144"}

CARDS = """
return Array.from(document.querySelectorAll('[data-achievement]')).map((card) => {
  const shown = Array.from(card.querySelectorAll('img'))
    .filter((img) => getComputedStyle(img).display !== 'none')
    .map((img) => img.getAttribute('src'));
  return {id: card.dataset.achievement, unlocked: card.dataset.unlocked === 'true',
          text: card.innerText, images: shown};
});
"""


def svg_of(data_url):
    prefix = "data:image/svg+xml,"
    assert data_url.startswith(prefix), data_url[:40]
    return urllib.parse.unquote(data_url[len(prefix):])


def colours(svg):
    return {m.upper() for m in re.findall(r"#([0-9A-Fa-f]{6})", svg)}


class AchievementsScreenTest(kv.DrivenAppTest):

    def open_achievements(self):
        self.app.execute("document.documentElement.classList.remove('dark');"
                         "location.hash = '#/tasks'; return true;")
        self.app.find("nav", timeout=20)
        self.app.execute("location.hash = '#/achievements'; return true;")
        return kv.wait_until(lambda: (lambda cards: len(cards) == 27 and cards)(self.app.execute(CARDS)),
                             timeout=20, what="the 27 achievement cards")

    def test_first_done_task_unlocks_first_step_and_leaves_the_rest_grey(self):
        project = self.app.invoke("list_projects", {"includeArchived": False})[0]
        task = self.app.invoke("create_task", {"input": {
            "projectId": project["id"], "name": "Write the report", "description": "",
            "value": "normal", "score": 30}})
        self.app.invoke("toggle_task_done", {"id": task["id"], "done": True})

        cards = {c["id"]: c for c in self.open_achievements()}
        self.assertEqual(self.app.text_of("[data-testid=unlocked-count]"), "1 / 27 unlocked")

        first = cards.pop("first_task")
        self.assertTrue(first["unlocked"])
        self.assertIn("First Step", first["text"])
        self.assertRegex(first["text"], r"unlocked \d{4}-\d{2}-\d{2}")
        self.assertEqual(len(first["images"]), 1)
        badge = svg_of(first["images"][0])
        self.assertIn("<title>迈出第一步</title>", badge)
        self.assertTrue(colours(badge) <= PALETTE and len(colours(badge)) > 2, colours(badge))

        for card in cards.values():
            self.assertFalse(card["unlocked"], card["id"])
            self.assertEqual(len(card["images"]), 1, card["id"])
            grey = svg_of(card["images"][0])
            self.assertIn(" · 未解锁</title>", grey)
            self.assertTrue(colours(grey) <= LIGHT_GREYS, (card["id"], colours(grey)))

        self.assertIn("1 / 10 total", cards["ten_tasks"]["text"])
        self.assertIn("0.5 / 1.0 hours", cards["one_hour"]["text"])
        self.assertIn("streak 1 / 3 days", cards["streak_3"]["text"])
        self.assertIn("best day 30 / 480 pts", cards["day_480"]["text"])
        self.assertIn("0 / 10 reviews", cards["ten_reviews"]["text"])
        self.assertIn("Keep going to unlock this one.", cards["first_critical"]["text"])
        if SHOTS:
            self.app.screenshot(os.path.join(SHOTS, "achievements-light.png"))

        # The dark colour mode swaps in the dark greys without a reload.
        self.app.execute("document.documentElement.classList.add('dark'); return true;")
        dark = {c["id"]: c for c in self.app.execute(CARDS)}
        self.assertTrue(colours(svg_of(dark["ten_tasks"]["images"][0])) <= DARK_GREYS)
        self.assertTrue(colours(svg_of(dark["first_task"]["images"][0])) <= PALETTE)
        if SHOTS:
            self.app.screenshot(os.path.join(SHOTS, "achievements-dark.png"))
        self.app.execute("document.documentElement.classList.remove('dark'); return true;")


if __name__ == "__main__":
    unittest.main()
