"""End-to-end: a reply too large for one message reaches the page in
pieces, whole and once.

The store is written before the first start with long, mixed-script task
notes, so the full task list passes the size above which the channel only
carries an id, and takes several pieces, while each project's list stays
under it. The page then takes the text piece by piece; a second take of the
same id, or a take after the page has loaded again, finds nothing.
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
window.__largeIds = [];
window.addEventListener('kelvarion:reply', (event) => {
  const reply = JSON.parse(event.detail);
  if (reply.large) { window.__largeIds.push(reply.large); event.stopImmediatePropagation(); }
}, true);
return true;
"""

# Takes a stored reply piece by piece as the page interface does, through the
# bridge's events; done({pieces, text}) once the last piece came, or
# done({pieces, failure}) when a take is refused.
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
    if (event.type === 'kelvarion:failure') return done({ pieces: pieces.length, failure: text });
    pieces.push(text.slice(1));
    if (text[0] === '.') done({ pieces: pieces.length, text: pieces.join('') });
    else next();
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
        ids = kv.wait_until(lambda: self.app.execute("return window.__largeIds;"), what="a large reply's id")
        self.assertEqual(len(ids), 1, "only the full list is over the size")
        first = self.take(ids[0])
        self.assertGreaterEqual(first["pieces"], 3)
        self.assertEqual(len(json.loads(first["text"])["ok"]), PROJECTS * TASKS_PER_PROJECT)
        for gone in (ids[0], "00000000-0000-4000-8000-000000000000", ""):
            self.assertEqual(self.take(gone), {"pieces": 0, "failure": "no such reply"}, gone)

    def test_loading_the_page_again_drops_the_replies_nobody_read(self):
        self.settle()
        self.app.execute(CATCH_LARGE)
        self.app.execute("window.__KELVARION__.invoke('list_tasks', {}); return true;")
        ids = kv.wait_until(lambda: self.app.execute("return window.__largeIds;"), what="a large reply's id")
        # The reload waits for the script's answer: a reload inside the script
        # can unload the page before the driver has it.
        self.app.execute("setTimeout(() => location.reload(), 0); return true;")

        def new_page_up():
            try:
                return self.app.execute(
                    "return window.__largeIds === undefined && document.readyState === 'complete'"
                    " && !!window.__KELVARION__;")
            except RuntimeError:
                return False  # asked while the old page was unloading
        kv.wait_until(new_page_up, 20, what="the new page")
        self.assertEqual(self.take(ids[0])["pieces"], 0)
        self.assertEqual(len(self.app.invoke("list_tasks")), PROJECTS * TASKS_PER_PROJECT)


if __name__ == "__main__":
    unittest.main()
