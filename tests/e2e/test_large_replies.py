"""End-to-end: a reply too large for one message reaches the page in
pieces, whole and once.

The store is written before the first start with long, mixed-script task
notes, so the full task list passes the size above which it goes in parts
while the command still reads the rest, and takes several parts, while each
project's list stays under the size above which the channel carries only an
id. The page then takes the list part by part; a second take of the same id,
or a take after the page has loaded again, finds nothing. A list whose
command fails after its first parts went out ends as that failure.
"""

import datetime
import json
import os
import sqlite3
import unittest

import kvdriver as kv
from test_large_store import schema_steps

PROJECTS = 24
TASKS_PER_PROJECT = 120
# About 0.9 KB a task: the whole list is some 2.7 MB (three pieces), one
# project's some 120 KB.
NOTE = ("Ask about the \"draft\" \\ notes\tfirst; 日本語のメモ ✓ 🚀 — naïve café. " * 12).strip()

# Swallows the channel's {"large": id} answers before the page interface sees
# them, so their text stays in the store for the test to take itself.
CATCH_LARGE = """
window.__large = [];
window.addEventListener('kelvarion:reply', (event) => {
  const reply = JSON.parse(event.detail);
  if (reply.large && window.__large) { window.__large.push(reply); event.stopImmediatePropagation(); }
}, true);
return true;
"""

# Takes a stored reply piece by piece as the page interface does, through the
# bridge's events; done({pieces}) with each piece's mark and text once the
# last came, or done({pieces, failure}) when a take is refused.
TAKE = """
const [replyId, done] = arguments;
const pieces = [];
let call = 1000000;
const next = () => {
  const id = call++;
  let answerTo = null;
  const to = (event) => { answerTo = event.detail; };
  const settle = (event) => {
    if (answerTo !== String(id)) return;
    document.removeEventListener('kelvarion:answer-to', to);
    document.removeEventListener('kelvarion:reply', settle);
    document.removeEventListener('kelvarion:failure', settle);
    const text = event.detail;
    if (event.type === 'kelvarion:failure') return done({ pieces, failure: text });
    pieces.push(text);
    if (text[0] === '+') next();
    else done({ pieces });
  };
  document.addEventListener('kelvarion:answer-to', to);
  document.addEventListener('kelvarion:reply', settle);
  document.addEventListener('kelvarion:failure', settle);
  document.dispatchEvent(new CustomEvent('kelvarion:call', { detail: JSON.stringify({ id, piece: replyId }) }));
};
next();
"""


def seed(path):
    now = datetime.datetime.now().astimezone().replace(microsecond=0)
    db = sqlite3.connect(path)
    steps = schema_steps()
    for script in steps:
        db.executescript(script)
    db.execute(f"PRAGMA user_version = {len(steps)}")
    projects = []
    for p in range(PROJECTS):
        pid = f"00000000-0000-4000-8000-{p:012d}"
        projects.append(pid)
        stamp = (now - datetime.timedelta(days=30 - p)).isoformat(timespec="seconds")
        db.execute(
            "INSERT INTO projects (id, name, icon, description, priority, status, is_default, sort_order,"
            " is_core, created_at, updated_at) VALUES (?, ?, '📁', '', 50, 'active', ?, ?, 0, ?, ?)",
            (pid, f"Project {p}", int(p == 0), p + 1, stamp, stamp))
        for n in range(TASKS_PER_PROJECT):
            at = (now - datetime.timedelta(minutes=p * TASKS_PER_PROJECT + n)).isoformat(timespec="seconds")
            done = n % 3 == 0
            db.execute(
                "INSERT INTO tasks (id, project_id, name, description, value, score, status, created_at,"
                " updated_at, completed_at) VALUES (?, ?, ?, ?, 'normal', 30, ?, ?, ?, ?)",
                (f"{p:08d}-0000-4000-8000-{n:012d}", pid, f"Task {n} of project {p} «{n % 7}»",
                 f"{NOTE} #{n}", "done" if done else "pending", at, at, at if done else None))
    db.commit()
    db.close()
    return projects


def add_unreadable_oldest_task(path, project):
    """A task whose value the program cannot read, listed last of all."""
    db = sqlite3.connect(path)
    db.execute("PRAGMA ignore_check_constraints = ON")
    db.execute(
        "INSERT INTO tasks (id, project_id, name, description, value, score, status, created_at,"
        " updated_at, completed_at) VALUES ('bad', ?, 'bad', '', 'urgent', 30, 'pending',"
        " '2000-01-01T00:00:00+00:00', '2000-01-01T00:00:00+00:00', NULL)", (project,))
    db.commit()
    db.close()


def list_of(pieces):
    """The list a streamed answer's pieces (runs of whole elements) make."""
    return [task for piece in pieces if piece[1:] for task in json.loads("[" + piece[1:] + "]")]


class LargeReplyTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.profile = kv.Profile()
        os.makedirs(cls.profile.data_dir)
        cls.projects = seed(os.path.join(cls.profile.data_dir, "done.db"))
        cls.display = kv.Display().__enter__()
        cls.app = kv.Session(cls.display, cls.profile).__enter__()
        cls.app.wait_for_page()

    @classmethod
    def tearDownClass(cls):
        cls.app.close()
        cls.display.__exit__(None, None, None)
        cls.profile.remove()

    def settle(self):
        """Waits until the start screen has drawn its own list, so that no call
        of the page itself is under way when a test catches answers."""
        self.app.find("[data-testid=pending-section] [role=listitem]", timeout=30)

    def take(self, reply_id):
        return self.app.execute_async(TAKE, reply_id)

    def test_a_large_list_arrives_whole_and_equal_to_its_small_pieces(self):
        whole = self.app.invoke("list_tasks")
        pieces = [task for pid in self.projects for task in self.app.invoke("list_tasks", {"projectId": pid})]
        self.assertEqual(len(whole), PROJECTS * TASKS_PER_PROJECT)
        by_id = lambda tasks: sorted(tasks, key=lambda t: t["id"])
        self.assertEqual(by_id(whole), by_id(pieces))
        self.assertTrue(whole[0]["description"].startswith(NOTE))
        # The page goes on answering, small replies and large ones.
        self.assertEqual(self.app.invoke("get_language"), "auto")
        self.assertEqual(len(self.app.invoke("list_tasks")), PROJECTS * TASKS_PER_PROJECT)

    def test_only_large_replies_go_in_pieces_and_each_is_taken_once(self):
        self.settle()
        self.app.execute(CATCH_LARGE)
        self.app.execute_async(
            "const [projectId, done] = arguments;"
            "window.__KELVARION__.invoke('list_tasks', {projectId}).then(() => done(true));"
            "window.__KELVARION__.invoke('list_tasks', {});"
            "window.__KELVARION__.invoke('get_language', {});", self.projects[0])
        large = kv.wait_until(lambda: self.app.execute("return window.__large;"), what="a large reply's id")
        self.assertEqual(len(large), 1, "only the full list is over the size")
        self.assertTrue(large[0]["list"], "a long list goes in parts")
        first = self.take(large[0]["large"])
        self.assertGreaterEqual(len(first["pieces"]), 3)
        self.assertEqual([p[0] for p in first["pieces"]][:-1], ["+"] * (len(first["pieces"]) - 1))
        self.assertEqual(first["pieces"][-1][0], ".")
        self.assertEqual(len(list_of(first["pieces"])), PROJECTS * TASKS_PER_PROJECT)
        for gone in (large[0]["large"], "00000000-0000-4000-8000-000000000000", ""):
            self.assertEqual(self.take(gone), {"pieces": [], "failure": "no such reply"}, gone)

    def test_loading_the_page_again_drops_the_replies_nobody_read(self):
        self.settle()
        self.app.execute(CATCH_LARGE)
        self.app.execute("window.__KELVARION__.invoke('list_tasks', {}); return true;")
        large = kv.wait_until(lambda: self.app.execute("return window.__large;"), what="a large reply's id")
        # The reload waits for the script's answer: a reload inside the script
        # can unload the page before the driver has it.
        self.app.execute("setTimeout(() => location.reload(), 0); return true;")

        def new_page_up():
            try:
                return self.app.execute(
                    "return window.__large === undefined && document.readyState === 'complete'"
                    " && !!window.__KELVARION__;")
            except RuntimeError:
                return False  # asked while the old page was unloading
        kv.wait_until(new_page_up, 20, what="the new page")
        self.assertEqual(self.take(large[0]["large"])["pieces"], [])
        self.assertEqual(len(self.app.invoke("list_tasks")), PROJECTS * TASKS_PER_PROJECT)



class UnreadableRowTest(unittest.TestCase):
    """The whole list's command fails on the last task it reads, after the
    page has taken its first parts."""

    def test_the_list_ends_as_the_commands_failure_and_the_page_goes_on(self):
        profile = kv.Profile()
        self.addCleanup(profile.remove)
        os.makedirs(profile.data_dir)
        store = os.path.join(profile.data_dir, "done.db")
        projects = seed(store)
        add_unreadable_oldest_task(store, projects[0])
        with kv.Display() as display, kv.Session(display, profile) as app:
            app.wait_for_page()
            app.execute(CATCH_LARGE)
            app.execute("window.__KELVARION__.invoke('list_tasks', {}); return true;")
            large = kv.wait_until(lambda: app.execute("return window.__large;"), what="a large reply's id")
            taken = app.execute_async(TAKE, large[0]["large"])
            self.assertGreaterEqual(len(taken["pieces"]), 2, "parts went out before the failure")
            self.assertEqual(taken["pieces"][0][0], "+")
            self.assertEqual(taken["pieces"][-1][0], "!")
            failure = json.loads(taken["pieces"][-1][1:])["error"]
            self.assertIn("urgent", failure)

            # Through the page interface, the call fails with that text.
            app.execute("window.__large = undefined; return true;")
            answer = app.invoke_raw("list_tasks")
            self.assertEqual(answer, {"ok": False, "error": failure})
            self.assertEqual(len(app.invoke("list_tasks", {"projectId": projects[1]})), TASKS_PER_PROJECT)


if __name__ == "__main__":
    unittest.main()
