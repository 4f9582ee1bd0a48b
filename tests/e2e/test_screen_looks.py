"""End-to-end: how the screens look in the real web view, in both languages
and colour modes. What is checked here only shows in WebKit's own layout and
painting: table rules in a review, emoji in colour, cards in one row lined
up, and the value badge inside its column."""

import base64
import os
import statistics
import struct
import unittest
import zlib

import kvdriver as kv
from ai_provider_standin import KEY, ProviderStandin
from test_work_screens import ScreensTest

SHOTS = os.environ.get("KELVARION_E2E_SHOTS", "")

REVIEW = """## Week

| Project | Tasks | Score |
|:--|--:|--:|
| Website | 3 | 120 |
| Photo book | 12 | 45.5 |

> Keep the mornings for the **critical** work.

```
git commit -m "ship it"
```
"""

MODES = (("en", "light"), ("en", "dark"), ("zh-CN", "light"), ("zh-CN", "dark"))


def decode_png(data):
    """(width, height, rows of (r, g, b)) of an 8-bit RGB or RGBA PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), (depth, colour)
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw, stride, rows, prev = zlib.decompress(idat), width * channels, [], bytearray(width * channels)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up, up_left = prev[i], prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else up_left)) & 0xFF
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        prev = line
    return width, height, rows


def distance(a, b):
    return sum(abs(x - y) for x, y in zip(a, b))


def median_pixel(pixels):
    return tuple(int(statistics.median(p[c] for p in pixels)) for c in range(3))


class LooksTest(ScreensTest):
    """One driven copy with projects, tasks and a stored review to look at."""

    @classmethod
    def setUpClass(cls):
        cls.ai = ProviderStandin(answer=REVIEW).__enter__()
        try:
            super().setUpClass()
        except Exception:
            cls.ai.__exit__(None, None, None)
            raise
        app = cls.app
        app.invoke("set_deepseek_config", {"input": {
            "apiKey": KEY, "baseUrl": cls.ai.base_url, "model": "standin-model",
            "provider": "openai_compatible"}})
        # Two cards side by side, one with far more text than the other.
        cls.plain = app.invoke("list_projects", {"includeArchived": False})[0]
        cls.wordy = app.invoke("create_project", {"input": {
            "name": "Coffee corner", "icon": "☕",
            "description": "A description long enough to fill both of the lines a card shows for it, "
                           "so this card is the taller one of its row."}})
        app.invoke("set_core_project", {"id": cls.wordy["id"], "core": True})
        for name, value in (("Write report", "normal"), ("Plan sprint", "important"), ("Fix outage", "critical")):
            app.invoke("create_task", {"input": {"projectId": cls.wordy["id"], "name": name,
                                                 "description": "", "value": value, "score": 30}})
        app.invoke("analyze_project", {"projectId": cls.wordy["id"]})

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.ai.__exit__(None, None, None)

    def open_in(self, lang, theme):
        self.app.reload_in(lang, theme, fonts_loaded=True)

    def element_pixels(self, css):
        """The element as WebKit painted it, cut from the window's picture
        (the driver's own element pictures come back black)."""
        self.app.find(css)
        box = self.app.execute(
            "const r = document.querySelector(arguments[0]).getBoundingClientRect();"
            "const s = window.devicePixelRatio;"
            "return [r.left, r.top, r.right, r.bottom].map((v) => Math.round(v * s));", css)
        width, height, rows = decode_png(base64.b64decode(self.app._session("GET", "/screenshot")))
        left, top, right, bottom = max(box[0], 0), max(box[1], 0), min(box[2], width), min(box[3], height)
        return right - left, bottom - top, [row[left:right] for row in rows[top:bottom]]

    def rect(self, css):
        return self.app.execute(
            "const r = document.querySelector(arguments[0]).getBoundingClientRect();"
            "return {left: r.left, right: r.right, top: r.top, bottom: r.bottom};", css)

    def settled_shot(self, name):
        if SHOTS:
            kv.wait_until(lambda: self.app.execute("return document.getAnimations().length === 0;"),
                          what="the end of transitions")
            self.app.screenshot(os.path.join(SHOTS, name))

    # -- reviews ------------------------------------------------------------
    def test_review_tables_code_and_quotes_stand_out_from_the_card(self):
        ui, app = self.ui, self.app
        for lang, theme in MODES:
            with self.subTest(lang=lang, theme=theme):
                self.open_in(lang, theme)
                app.execute("location.hash = arguments[0]; return true;", f"#/projects/{self.wordy['id']}")
                app.click("[data-testid=log-chips] button")
                app.find("[data-testid=open-log] table")
                app.execute("document.querySelector('[data-testid=open-log]').scrollIntoView(); return true;")
                padding = app.execute(
                    "return [...document.querySelectorAll('[data-testid=open-log] th, [data-testid=open-log] td')]"
                    ".map((c) => parseFloat(getComputedStyle(c).paddingLeft));")
                self.assertTrue(all(p >= 8 for p in padding), padding)

                _, height, card = self.element_pixels("[data-testid=open-log] > div")
                background = card[height // 2][2]
                for part in ("table", "blockquote", "pre"):
                    w, h, pixels = self.element_pixels(f"[data-testid=open-log] {part}")
                    # The element's left edge is its rule, all the way down, unlike
                    # text; the first few columns, as a collapsed table border
                    # straddles the table's own edge.
                    edge = max((median_pixel([pixels[y][x] for y in range(h)]) for x in range(min(3, w))),
                               key=lambda p: distance(p, background))
                    self.assertGreaterEqual(distance(edge, background), 30,
                                            f"{part} edge {edge} on {background}")
                self.settled_shot(f"looks-review-{lang}-{theme}.png")

    # -- projects -----------------------------------------------------------
    def test_cards_of_one_row_line_up_and_emoji_icons_are_in_colour(self):
        ui, app = self.ui, self.app
        plain = f"[data-project-id='{self.plain['id']}']"
        wordy = f"[data-project-id='{self.wordy['id']}']"
        for lang, theme in MODES:
            with self.subTest(lang=lang, theme=theme):
                self.open_in(lang, theme)
                ui.go("/projects")
                app.find(wordy + " [data-testid=project-hours-line]")
                # Same row, so the grid gives both the taller card's height.
                self.assertEqual(self.rect(plain)["top"], self.rect(wordy)["top"])
                for part in ("[data-testid=project-name]", "[data-testid=project-hours-line]"):
                    self.assertAlmostEqual(self.rect(f"{plain} {part}")["top"], self.rect(f"{wordy} {part}")["top"],
                                           delta=0.5, msg=part)

                # A grey glyph has no coloured pixel at all, the colour one a few
                # hundred; the picture is taken again until the icon is painted.
                seen = []

                def icon_in_colour():
                    width, height, icon = self.element_pixels(wordy + " [data-testid=open-project] [data-icon=emoji]")
                    seen[:] = [sum(1 for row in icon for p in row if max(p) - min(p) >= 60), width * height]
                    return seen[0] > seen[1] // 50
                try:
                    kv.wait_until(icon_in_colour, 10, what="the icon in colour")
                except TimeoutError:
                    self.fail(f"the ☕ icon is drawn in grey: {seen[0]} coloured pixels of {seen[1]}")
                self.settled_shot(f"looks-projects-{lang}-{theme}.png")

    # -- tasks --------------------------------------------------------------
    def test_value_badges_stay_inside_their_column(self):
        ui, app = self.ui, self.app
        for lang, theme in MODES:
            with self.subTest(lang=lang, theme=theme):
                self.open_in(lang, theme)
                ui.go("/tasks")
                app.find("[data-testid=pending-section] [data-testid=task-table-header]")
                cells = app.execute(
                    "return [...document.querySelectorAll('[data-testid=pending-section] .group')].map((row) => {"
                    "  const badge = row.querySelector('[data-value-badge]');"
                    "  const cell = badge.parentElement.getBoundingClientRect();"
                    "  const b = badge.getBoundingClientRect();"
                    "  return {value: badge.dataset.valueBadge, cellLeft: cell.left, cellRight: cell.right,"
                    "          left: b.left, right: b.right};"
                    "});")
                self.assertEqual(sorted(c["value"] for c in cells), ["critical", "important", "normal"])
                header = app.execute(
                    "const h = document.querySelector('[data-testid=pending-section] [data-testid=task-table-header]');"
                    "return h.children[3].getBoundingClientRect().left;")
                for c in cells:
                    self.assertLessEqual(c["right"], c["cellRight"] + 0.5, c)
                    self.assertAlmostEqual(c["cellLeft"], header, delta=0.5)
                self.settled_shot(f"looks-tasks-{lang}-{theme}.png")


if __name__ == "__main__":
    unittest.main()
