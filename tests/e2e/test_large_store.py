"""End-to-end: the real program on a store of three years of work, 100,000
tasks of which 92 % are done, written straight into its database before the
first start. The long lists must draw their first rows and a tick must make
its round trip; what the page holds (element counts, drawn rows, the memory
of the process tree) is written to large-store-figures.json beside the
screenshots, as figures to read, never as limits."""

import datetime
import json
import os
import random
import re
import sqlite3
import time
import unittest

import kvdriver as kv

SHOTS = os.environ.get("KELVARION_E2E_SHOTS", "")
HERE = os.path.dirname(os.path.abspath(__file__))
MIGRATIONS = os.path.join(HERE, "..", "..", "src", "db", "migrations.cpp")

TASKS = 100_000
DONE_SHARE = 0.92
PROJECTS = 30
DAYS = 3 * 365
# Long enough for a slow machine to carry the whole list; the test never
# judges how long anything took.
PATIENCE = 300
# Open tasks ticked one right after the other, then taken back.
QUICK_TICKS = 5

PROJECT_NAMES = [
    "Website", "Mobile app", "Billing", "Onboarding", "Search", "Data pipeline", "Design system",
    "Support desk", "Docs", "Release tooling", "Analytics", "Security review", "Hiring", "Budget",
    "Garden", "Thesis", "Guitar", "Marathon", "Photo book", "Kitchen", "Japanese", "Reading list",
    "Home network", "Taxes", "Podcast", "Open source", "Newsletter", "Family trip", "Workshop", "Archive box",
]
ICONS = ["🚀", "📱", "💳", "👋", "🔍", "🛠️", "🎨", "🎧", "📚", "📦", "📊", "🔒", "🤝", "💰",
         "🌱", "🎓", "🎸", "🏃", "📷", "🍳", "🗾", "📖", "🌐", "🧾", "🎙️", "⭐", "✉️", "✈️", "🧑‍🏫", "🗃️"]
VERBS = ["Review", "Write", "Fix", "Plan", "Draft", "Test", "Refactor", "Call about", "Sketch", "Clean up",
         "Measure", "Read", "Update", "Ship", "Prepare"]
OBJECTS = ["the login page", "chapter notes", "invoice export", "weekly report", "the slow query",
           "error messages", "the backlog", "release notes", "the onboarding mail", "flaky tests",
           "the budget sheet", "icons", "the deploy script", "interview questions", "the reading plan"]


def schema_steps():
    """The program's own migration scripts, in order, so the database made here
    is the one the program would have made (at its current version)."""
    with open(MIGRATIONS, encoding="utf-8") as f:
        source = f.read()
    body = source[source.index("kSteps = {"):source.index("};", source.index("kSteps = {"))]
    return [m.group(1) or "" for m in re.finditer(r'R"sql\((.*?)\)sql"|""', body, re.S)]


def stamp(moment):
    return moment.isoformat(timespec="seconds")


def seed(path, rng):
    """Writes 30 projects and 100,000 tasks over three years; returns what the
    Tasks screen should count and a few tasks to look for."""
    now = datetime.datetime.now().astimezone().replace(microsecond=0)
    start = now - datetime.timedelta(days=DAYS)
    midnight = now.replace(hour=0, minute=0, second=0)
    db = sqlite3.connect(path)
    steps = schema_steps()
    for script in steps:
        db.executescript(script)
    db.execute(f"PRAGMA user_version = {len(steps)}")

    projects = []
    for i, name in enumerate(PROJECT_NAMES):
        # Most are in progress, a few launched, the last three archived.
        status = "archived" if i >= PROJECTS - 3 else "live" if i % 9 == 4 else "active"
        pid = f"00000000-0000-4000-8000-{i:012d}"
        created = start + datetime.timedelta(days=i)
        projects.append((pid, status))
        db.execute(
            "INSERT INTO projects (id, name, icon, description, priority, status, is_default, sort_order,"
            " is_core, created_at, updated_at, launched_at, archived_at, archived_from_status)"
            " VALUES (?, ?, ?, ?, 50, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            (pid, name, ICONS[i], f"Everything about {name.lower()}.", status, int(i == 0), i + 1,
             int(i == 1), stamp(created), stamp(created),
             stamp(created + datetime.timedelta(days=200)) if status == "live" else None,
             stamp(now - datetime.timedelta(days=30)) if status == "archived" else None,
             "active" if status == "archived" else None))
    open_ids = [pid for pid, status in projects if status != "archived"]

    rows, pending_open, done_today = [], 0, 0
    done_count = int(TASKS * DONE_SHARE)
    for n in range(TASKS):
        done = n < done_count
        pid = rng.choice([pid for pid, _ in projects]) if done else rng.choice(open_ids)
        value = rng.choices(["normal", "important", "critical"], weights=[70, 22, 8])[0]
        score = rng.choice([5, 10, 15, 20, 30, 45, 60, 90, 120, 180, 240])
        # Done work spreads over the three years, its last few tasks today;
        # open work was mostly written down in the last weeks.
        if done and n >= done_count - 25:
            completed = midnight + (now - midnight) * rng.random()
            created = completed - datetime.timedelta(hours=rng.uniform(0.2, 30))
            done_today += 1
        elif done:
            # At most 36 hours of work on one, so all of them ended before today.
            created = start + datetime.timedelta(seconds=rng.uniform(0, (DAYS - 3) * 86400))
            completed = created + datetime.timedelta(hours=rng.uniform(0.5, 36))
        else:
            created = now - datetime.timedelta(days=rng.expovariate(1 / 20) % DAYS)
            completed = None
            pending_open += 1
        description = "" if rng.random() < 0.6 else f"Notes for item {n}: check with the team first."
        name = f"{rng.choice(VERBS)} {rng.choice(OBJECTS)} #{n:06d}"
        rows.append((f"{n:08d}-0000-4000-8000-{n:012d}", pid, name, description, value, score,
                     "done" if done else "pending", stamp(created), stamp(completed or created),
                     stamp(completed) if completed else None))
    db.executemany(
        "INSERT INTO tasks (id, project_id, name, description, value, score, status, created_at,"
        " updated_at, completed_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", rows)
    db.commit()
    db.close()
    return {"pendingOpen": pending_open, "doneToday": done_today}


def process_tree_kib(root):
    """Resident memory of a process and all its descendants, in KiB."""
    total, todo = 0, [root]
    while todo:
        pid = todo.pop()
        try:
            with open(f"/proc/{pid}/status") as f:
                total += next((int(line.split()[1]) for line in f if line.startswith("VmRSS:")), 0)
        except FileNotFoundError:
            continue
        todo.extend(kv.child_pids(pid))
    return total


PAGE_FIGURES = """
const pending = document.querySelector('[data-testid=pending-section] [role=list]');
return {
  elements: document.getElementsByTagName('*').length,
  pendingRows: document.querySelectorAll('[data-testid=pending-section] .group').length,
  doneRows: document.querySelectorAll('[data-testid=done-section] .group').length,
  pendingSetSize: pending ? pending.querySelector('[role=listitem]')?.getAttribute('aria-setsize') : null,
};
"""


# Records every state of the Tasks screen that could be drawn: a mutation
# observer runs after each change of the document and before the next paint.
# A state holds both headings' counts and, for each section whose first rows
# are drawn, which of the watched tasks it lists (they sit among its first
# rows, so there they are drawn whenever they are listed).
WATCH_TASKS = """
const names = arguments[0];
if (window.__kvWatch) window.__kvWatch.observer.disconnect();
const count = (css, pattern) => {
  const found = (document.querySelector(css)?.textContent ?? '').match(pattern);
  return found ? Number(found[1]) : null;
};
const listed = (section) => {
  const list = document.querySelector(`[data-testid=${section}]`);
  if (!list.querySelector('[role=listitem][aria-posinset="1"]')) return null;
  const drawn = new Set([...list.querySelectorAll('.group > span')].map((span) => span.textContent));
  return names.filter((name) => drawn.has(name));
};
const states = [];
const record = () => {
  const state = {
    pending: count('[data-testid=pending-section] h3', /\\((\\d+)\\)/),
    done: count('[data-testid=done-heading]', /（(\\d+)）/),
    inPending: listed('pending-section'),
    inDone: listed('done-section'),
    reloading: !document.querySelector('[data-testid=pending-section] [role=list]'),
    error: document.querySelector('[data-testid=tasks-error]')?.textContent ?? null,
  };
  if (JSON.stringify(state) !== JSON.stringify(states[states.length - 1])) states.push(state);
};
const observer = new MutationObserver(record);
observer.observe(document.body, { subtree: true, childList: true, characterData: true });
window.__kvWatch = { states, observer };
record();
return true;
"""


class LargeStoreTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.profile = kv.Profile()
        os.makedirs(cls.profile.data_dir)
        cls.db_path = os.path.join(cls.profile.data_dir, "done.db")
        cls.expected = seed(cls.db_path, random.Random(20240501))
        cls.display = kv.Display().__enter__()
        cls.figures = {}

    @classmethod
    def tearDownClass(cls):
        cls.display.__exit__(None, None, None)
        cls.profile.remove()
        if SHOTS:
            with open(os.path.join(SHOTS, "large-store-figures.json"), "w") as f:
                json.dump(cls.figures, f, indent=2)

    def shot(self, app, name):
        if SHOTS:
            app.screenshot(os.path.join(SHOTS, name))

    def text(self, app, css):
        return app.execute("const e = document.querySelector(arguments[0]); return e ? e.textContent : null;", css)

    def wait_text(self, app, css, expected):
        kv.wait_until(lambda: expected in (self.text(app, css) or ""), PATIENCE,
                      what=f"{css} to contain {expected!r} (it reads {self.text(app, css)!r})")

    def status_of(self, name):
        with sqlite3.connect(f"file:{self.db_path}?mode=ro", uri=True) as db:
            return db.execute("SELECT status FROM tasks WHERE name = ?", (name,)).fetchone()[0]

    def counts_in_store(self):
        """What the Tasks screen should count: pending tasks of open projects, tasks done today."""
        with sqlite3.connect(f"file:{self.db_path}?mode=ro", uri=True) as db:
            pending = db.execute(
                "SELECT COUNT(*) FROM tasks t JOIN projects p ON p.id = t.project_id"
                " WHERE t.status = 'pending' AND p.status IN ('active', 'live')").fetchone()[0]
            done = db.execute("SELECT COUNT(*) FROM tasks WHERE status = 'done' AND substr(completed_at, 1, 10) = ?",
                              (datetime.date.today().isoformat(),)).fetchone()[0]
        return pending, done

    def tick(self, app, section, name, label):
        """Clicks a row's toggle once, as soon as the row is drawn with it
        enabled: while a reload runs the open rows are hidden under the
        loading line, and a user cannot click them. The click goes to the
        button itself: the rows move as earlier ticks land, and a click aimed
        at where a row was a moment before can land on another one."""
        kv.wait_until(lambda: app.execute(
            "const [section, name, label] = arguments;"
            "const row = [...document.querySelectorAll(`[data-testid=${section}] .group`)]"
            "  .find((r) => r.querySelector(':scope > span')?.textContent === name);"
            "const button = row?.querySelector(`button[aria-label='${label}']`);"
            "if (!button || button.disabled || getComputedStyle(button).visibility !== 'visible') return false;"
            "button.click(); return true;", section, name, label), PATIENCE, what=f"{name} to tick in {section}")

    def assert_moved_at_once(self, states, names, source, target):
        """Each drawn state is as new as the one before it: the counts move one
        way only, and a watched task that has left one section and reached the
        other is never drawn back where it came from."""
        for key, step in (("pending", -1 if source == "pending" else 1), ("done", 1 if source == "pending" else -1)):
            drawn = [s[key] for s in states]
            for before, after in zip(drawn, drawn[1:]):
                self.assertGreaterEqual((after - before) * step, 0, f"{key} went from {before} to {after}: {drawn}")
        for name in names:
            for section, leaving in ((f"in{source.capitalize()}", True), (f"in{target.capitalize()}", False)):
                shown = [name in s[section] for s in states if s[section] is not None]
                moved = [i for i, there in enumerate(shown) if there != leaving]
                if moved:
                    self.assertNotIn(leaving, shown[moved[0]:],
                                     f"{name} drawn back in {section} after it moved: {shown}")

    def test_tasks_screen_draws_its_first_rows_and_a_tick_moves_one(self):
        pending_open, done_today = self.expected["pendingOpen"], self.expected["doneToday"]
        with kv.Session(self.display, self.profile, create_timeout=PATIENCE) as app:
            started = time.monotonic()
            app.wait_for_page(timeout=PATIENCE)
            app.find("[data-testid=pending-section] .group", timeout=PATIENCE)
            self.figures["firstRowsSeconds"] = round(time.monotonic() - started, 1)
            self.wait_text(app, "[data-testid=pending-section] h3", f"Pending ({pending_open})")
            self.wait_text(app, "[data-testid=done-heading]", f"Done today（{done_today}）")
            page = app.execute(PAGE_FIGURES)
            self.figures["afterLoad"] = page
            self.figures["processTreeKiB"] = sum(process_tree_kib(p) for p in app.app_pids())
            # Every pending task is counted for screen readers, a screenful is drawn.
            self.assertEqual(page["pendingSetSize"], str(pending_open))
            self.assertLess(page["pendingRows"], 200)
            self.shot(app, "large-store-tasks.png")

            # The middle of the list draws as the main area reaches it.
            app.execute("document.querySelector('main').scrollTop = arguments[0]; return true;",
                        36 * (pending_open // 2))
            kv.wait_until(lambda: app.execute(
                "return [...document.querySelectorAll('[data-testid=pending-section] [role=listitem]')]"
                ".some((e) => Number(e.getAttribute('aria-posinset')) > arguments[0]);", pending_open // 3),
                PATIENCE, what="rows from the middle of the pending list")
            self.shot(app, "large-store-tasks-middle.png")
            name = app.execute(
                "const rows = [...document.querySelectorAll('[data-testid=pending-section] [role=listitem]')];"
                "const top = document.querySelector('main').getBoundingClientRect().top;"
                "const seen = rows.filter((r) => r.getBoundingClientRect().top >= top);"
                "return seen[0].querySelector('.group > span').textContent;")
            self.assertEqual(self.status_of(name), "pending")

            # The tick: the row leaves the pending list and heads the done list.
            started = time.monotonic()
            row = f"//div[contains(@class,'group')][./span[normalize-space()='{name}']]"
            button = app._session("POST", "/element", {
                "using": "xpath", "value": row + "//button[@aria-label='Mark as done']"})[kv.ELEMENT_KEY]
            app._session("POST", f"/element/{button}/click", {})
            self.wait_text(app, "[data-testid=pending-section] h3", f"Pending ({pending_open - 1})")
            self.wait_text(app, "[data-testid=done-heading]", f"Done today（{done_today + 1}）")
            self.figures["tickCountedSeconds"] = round(time.monotonic() - started, 1)
            self.assertEqual(self.status_of(name), "done")
            # The reloaded list is ordered by the last change, so the ticked task
            # comes first among the done ones once the reload is in.
            first_done = ("const first = document.querySelector("
                          "'[data-testid=done-section] [role=listitem][aria-posinset=\"1\"] .group > span');"
                          "return first ? first.textContent : null;")
            kv.wait_until(lambda: app.execute(first_done) == name, PATIENCE, what=f"{name} at the top of the done list")
            self.figures["tickReloadedSeconds"] = round(time.monotonic() - started, 1)
            app.execute("document.querySelector('[data-testid=done-section]').scrollIntoView(); return true;")
            kv.wait_until(lambda: app.execute(first_done) == name, PATIENCE, what=f"{name} still first once in view")
            self.assertFalse(app.execute(
                "return [...document.querySelectorAll('[data-testid=pending-section] .group > span')]"
                ".some((s) => s.textContent === arguments[0]);", name))
            self.figures["afterTick"] = app.execute(PAGE_FIGURES)
            self.figures["processTreeKiBAfterTick"] = sum(process_tree_kib(p) for p in app.app_pids())
            self.shot(app, "large-store-tasks-done.png")

            # A project's timeline of years: its first days draw, each headed by its date.
            app.execute("location.hash = '#/projects/00000000-0000-4000-8000-000000000000'; return true;")
            app.find("[data-testid=timeline] [data-testid=done-group]", timeout=PATIENCE)
            first = self.text(app, "[data-testid=timeline] [role=listitem]")
            self.assertRegex(first, r"^\d{4}-\d\d-\d\d · \d+ items · [\d.]+ pts$")
            self.figures["projectDetail"] = app.execute(
                "return {elements: document.getElementsByTagName('*').length,"
                " timelineItems: document.querySelectorAll('[data-testid=timeline] [role=listitem]').length,"
                " timelineSetSize: document.querySelector('[data-testid=timeline] [role=listitem]')"
                "   .getAttribute('aria-setsize')};")
            self.shot(app, "large-store-detail.png")

            # The records of this week.
            app.execute("location.hash = '#/analysis'; return true;")
            app.click("[data-testid=tab-week]")
            app.find("[data-testid=done-tasks] [role=listitem]", timeout=PATIENCE)
            self.figures["analysisWeek"] = app.execute(
                "return {elements: document.getElementsByTagName('*').length,"
                " records: document.querySelectorAll('[data-testid=done-tasks] [role=listitem]').length};")
            self.shot(app, "large-store-analysis.png")
        print(json.dumps(self.figures, indent=2))

    def test_ticks_in_quick_succession_never_draw_an_older_list(self):
        with kv.Session(self.display, self.profile, create_timeout=PATIENCE) as app:
            app.wait_for_page(timeout=PATIENCE)
            pending, done = self.counts_in_store()
            self.wait_text(app, "[data-testid=pending-section] h3", f"Pending ({pending})")
            self.wait_text(app, "[data-testid=done-heading]", f"Done today（{done}）")
            names = app.execute(
                "return [...document.querySelectorAll('[data-testid=pending-section] [role=listitem]')]"
                ".sort((a, b) => a.getAttribute('aria-posinset') - b.getAttribute('aria-posinset'))"
                ".slice(0, arguments[0]).map((row) => row.querySelector('.group > span').textContent);", QUICK_TICKS)
            self.assertEqual(len(names), QUICK_TICKS)

            # Ticked one after the other, each as soon as the user can: an open
            # row as soon as it shows again, a done row (the done list stays
            # drawn) while the reloads of the ones before still run. Taken
            # back so, the store counts as it did. After each round the user looks at where the
            # tasks went: the done section, then the top of the pending list.
            for source, target, label, status, ticked, look in (
                    ("pending", "done", "Mark as done", "done", QUICK_TICKS,
                     "document.querySelector('[data-testid=done-section]').scrollIntoView();"),
                    ("done", "pending", "Mark as not done", "pending", 0,
                     "document.querySelector('main').scrollTop = 0;")):
                app.execute(WATCH_TASKS, names)
                for name in names:
                    self.tick(app, f"{source}-section", name, label)
                app.execute(look + "return true;")
                listed_in = f"in{target.capitalize()}"
                drawn = []

                def settled():
                    # An older state fails at once rather than being waited out.
                    drawn[:] = app.execute("return window.__kvWatch.states;")
                    self.assert_moved_at_once(drawn, names, source, target)
                    last = drawn[-1]
                    # The last reload is in once the pending list is drawn again
                    # and the section the tasks went to lists them all.
                    return ((last["pending"], last["done"]) == (pending - ticked, done + ticked)
                            and not last["reloading"] and len(last[listed_in] or []) == QUICK_TICKS)
                try:
                    kv.wait_until(settled, PATIENCE, what="the ticks drawn")
                except TimeoutError:
                    self.fail(f"the ticks never all showed in {target} (the store has them"
                              f" {[self.status_of(name) for name in names]}); the screen drew {drawn}")
                self.figures[f"quickTicksTo{target.capitalize()}"] = {
                    "drawnStates": len(drawn),
                    "countedWhileReloading": sum(
                        1 for a, b in zip(drawn, drawn[1:]) if b["reloading"] and a["done"] != b["done"]),
                }
                self.assertEqual([self.status_of(name) for name in names], [status] * QUICK_TICKS)
            self.assertEqual(self.counts_in_store(), (pending, done))


if __name__ == "__main__":
    unittest.main()
