"""The table owner check of cmake/check_table_owners.py, run on small source
trees: SQL on a table passes in its owner, the schema and an allowed pair,
and is named, with its file, line and owner, anywhere else."""
import os
import shutil
import sys
import tempfile
import textwrap
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
sys.path.insert(0, os.path.join(ROOT, "cmake"))
import check_table_owners  # noqa: E402

OWNERS = {"tasks": "src/tasks/task_store.cpp", "projects": "src/projects/project_store.cpp"}


class TableOwnersTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="kv-owners-")
        self.write("src/tasks/task_store.cpp", 'auto q = "SELECT id FROM tasks";\n')
        self.write("src/projects/project_store.cpp", 'auto q = "DELETE FROM projects";\n')

    def tearDown(self):
        shutil.rmtree(self.root)

    def write(self, rel, text):
        path = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(textwrap.dedent(text))

    def check(self, also_allowed=None):
        return check_table_owners.check(self.root, OWNERS, also_allowed or {})

    def test_owners_and_the_schema_pass(self):
        self.write("src/db/migrations.cpp", 'R"(CREATE TABLE tasks (id TEXT); CREATE TABLE projects (id TEXT))"\n')
        self.write("src/db/read_indexes.cpp", '"CREATE INDEX IF NOT EXISTS i ON tasks(id)"\n')
        self.assertEqual(self.check(), [])

    def test_sql_outside_the_owner_is_named_with_file_line_and_owner(self):
        cases = {
            "one literal": 'x();\nauto q = "DELETE FROM tasks";\n',
            "joined literals": 'x();\nauto q = "SELECT id, name\\n"\n    "  FROM\\n"  // why\n    "tasks";\n',
            "raw literal": 'x();\nauto q = R"sql(UPDATE\n  tasks SET x = 1)sql";\n',
            "lower case": 'x();\nauto q = "insert into tasks (id) values (?1)";\n',
            "pragma": "x();\nauto q = \"SELECT name FROM pragma_index_list('tasks')\";\n",
            "joined to another table": 'x();\nauto q = "SELECT 1 FROM notes n JOIN tasks t ON t.id = n.id";\n',
        }
        for name, text in cases.items():
            with self.subTest(name):
                self.write("src/backup/export.cpp", text)
                self.assertEqual(self.check(), [
                    "src/backup/export.cpp:2: SQL on `tasks` belongs in src/tasks/task_store.cpp"])

    def test_table_names_outside_sql_are_not_findings(self):
        self.write("src/backup/export.cpp", """\
            // DELETE FROM tasks is the task store's
            /* SELECT * FROM tasks */
            auto key = "tasks";
            auto text = "tasks done FROM";
            auto other = "SELECT 1 FROM tasks_archive";
            char quote = '"'; auto after = "FROM the start";
            """)
        self.assertEqual(self.check(), [])

    def test_an_allowed_pair_passes_for_its_table_only(self):
        self.write("src/tasks/task_store.cpp",
                   'auto q = "SELECT t.id FROM tasks t JOIN projects p ON p.id = t.project_id";\n')
        self.assertEqual(self.check({("src/tasks/task_store.cpp", "projects"): "joined for the name"}), [])
        self.assertEqual(self.check(), [
            "src/tasks/task_store.cpp:1: SQL on `projects` belongs in src/projects/project_store.cpp"])

    def test_an_owner_that_is_not_there_is_named(self):
        os.remove(os.path.join(self.root, "src/projects/project_store.cpp"))
        self.assertEqual(self.check(), [
            "src/projects/project_store.cpp: named as the owner of `projects`, but there is no such file"])


if __name__ == "__main__":
    unittest.main()
