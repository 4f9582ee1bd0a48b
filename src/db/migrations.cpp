/*
 * Raises a SQLite file's schema to a wanted version and puts a first project into an empty
 * projects table. The file's own user_version counts the kSteps scripts it has had, so apply_steps
 * begins at the script with that index and commits each one together with its new number. Scripts
 * such as 5 and 7 copy columns that earlier ones added, so the order is fixed. A new script goes
 * at the end along with a kSchemaVersion one higher: too few scripts would leave null pointers in
 * the array, too many would not compile. Seeding needs the projects table, so it comes after the
 * migrations.
 */
#include "src/db/migrations.hpp"

#include <array>

#include "src/core/clock.hpp"
#include "src/core/uuid.hpp"
#include "src/db/row_ops.hpp"

namespace kv::db {
namespace {

// Each script brings the database from version i to i + 1. Scripts are never
// edited once released: a change of schema is a new step.
const std::array<const char*, kSchemaVersion> kSteps = {
    // 1: first form of every app table
    R"sql(
CREATE TABLE projects (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  icon TEXT NOT NULL DEFAULT '📁',
  description TEXT NOT NULL DEFAULT '',
  priority INTEGER NOT NULL DEFAULT 1 CHECK (priority BETWEEN 1 AND 99),
  status TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active','completed','archived')),
  is_default INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  completed_at TEXT,
  archived_at TEXT,
  archived_from_status TEXT CHECK (archived_from_status IN ('active','completed'))
);
CREATE INDEX idx_projects_status ON projects(status);
CREATE TABLE tasks (
  id TEXT PRIMARY KEY,
  project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE RESTRICT,
  name TEXT NOT NULL,
  description TEXT NOT NULL DEFAULT '',
  value TEXT NOT NULL DEFAULT 'normal' CHECK (value IN ('normal','important','critical')),
  score INTEGER NOT NULL DEFAULT 1 CHECK (score > 0),
  status TEXT NOT NULL DEFAULT 'pending' CHECK (status IN ('pending','done')),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  completed_at TEXT
);
CREATE INDEX idx_tasks_project ON tasks(project_id);
CREATE INDEX idx_tasks_status ON tasks(status);
CREATE INDEX idx_tasks_completed_at ON tasks(completed_at);
CREATE TABLE settings (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE analysis_reports (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  type TEXT NOT NULL CHECK (type IN ('today','yesterday','week','last_week')),
  period_key TEXT NOT NULL,
  content TEXT NOT NULL,
  created_at TEXT NOT NULL,
  UNIQUE (type, period_key)
);
CREATE TABLE ai_logs (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE RESTRICT,
  log_date TEXT NOT NULL,
  file_path TEXT NOT NULL,
  created_at TEXT NOT NULL,
  UNIQUE (project_id, log_date)
);
)sql",
    // 2: priority from 0 to 99, default 50
    R"sql(
CREATE TABLE projects_new (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  icon TEXT NOT NULL DEFAULT '📁',
  description TEXT NOT NULL DEFAULT '',
  priority INTEGER NOT NULL DEFAULT 50 CHECK (priority BETWEEN 0 AND 99),
  status TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active','completed','archived')),
  is_default INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  completed_at TEXT,
  archived_at TEXT,
  archived_from_status TEXT CHECK (archived_from_status IN ('active','completed'))
);
INSERT INTO projects_new
  SELECT id, name, icon, description, priority, status, is_default,
         created_at, updated_at, completed_at, archived_at, archived_from_status
  FROM projects;
DROP TABLE projects;
ALTER TABLE projects_new RENAME TO projects;
CREATE INDEX idx_projects_status ON projects(status);
)sql",
    // 3: manual ordering; completed projects become active
    R"sql(
ALTER TABLE projects ADD COLUMN sort_order INTEGER NOT NULL DEFAULT 0;
UPDATE projects SET status = 'active', completed_at = NULL, archived_from_status = NULL
WHERE status = 'completed';
UPDATE projects SET sort_order = (
  SELECT rn FROM (
    SELECT rowid AS rid, ROW_NUMBER() OVER (
      ORDER BY priority ASC, created_at ASC, rowid ASC
    ) AS rn FROM projects
  ) t WHERE t.rid = projects.rowid
);
)sql",
    // 4: one core project at most
    R"sql(
ALTER TABLE projects ADD COLUMN is_core INTEGER NOT NULL DEFAULT 0;
CREATE UNIQUE INDEX idx_projects_core ON projects(is_core) WHERE is_core = 1;
)sql",
    // 5: live projects with a launch date
    R"sql(
CREATE TABLE projects_new (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  icon TEXT NOT NULL DEFAULT '📁',
  description TEXT NOT NULL DEFAULT '',
  priority INTEGER NOT NULL DEFAULT 50 CHECK (priority BETWEEN 0 AND 99),
  status TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active','live','completed','archived')),
  is_default INTEGER NOT NULL DEFAULT 0,
  sort_order INTEGER NOT NULL DEFAULT 0,
  is_core INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  completed_at TEXT,
  launched_at TEXT,
  archived_at TEXT,
  archived_from_status TEXT CHECK (archived_from_status IN ('active','live','completed'))
);
INSERT INTO projects_new
  SELECT id, name, icon, description, priority, status, is_default, sort_order, is_core,
         created_at, updated_at, completed_at, NULL, archived_at, archived_from_status
  FROM projects;
DROP TABLE projects;
ALTER TABLE projects_new RENAME TO projects;
CREATE INDEX idx_projects_status ON projects(status);
CREATE UNIQUE INDEX idx_projects_core ON projects(is_core) WHERE is_core = 1;
)sql",
    // 6: account profile
    R"sql(
CREATE TABLE profile (
  email TEXT PRIMARY KEY,
  nickname TEXT,
  avatar TEXT,
  updated_at TEXT NOT NULL
);
)sql",
    // 7: final form of projects (no completed status)
    R"sql(
CREATE TABLE projects_new (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  icon TEXT NOT NULL DEFAULT '📁',
  description TEXT NOT NULL DEFAULT '',
  priority INTEGER NOT NULL DEFAULT 50 CHECK (priority BETWEEN 0 AND 99),
  status TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active','live','archived')),
  is_default INTEGER NOT NULL DEFAULT 0,
  sort_order INTEGER NOT NULL DEFAULT 0,
  is_core INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  launched_at TEXT,
  archived_at TEXT,
  archived_from_status TEXT CHECK (archived_from_status IN ('active','live'))
);
INSERT INTO projects_new
  SELECT id, name, icon, description, priority,
         CASE status WHEN 'completed' THEN 'active' ELSE status END,
         is_default, sort_order, is_core, created_at, updated_at, launched_at, archived_at,
         CASE archived_from_status WHEN 'completed' THEN NULL ELSE archived_from_status END
  FROM projects;
DROP TABLE projects;
ALTER TABLE projects_new RENAME TO projects;
CREATE INDEX idx_projects_status ON projects(status);
CREATE UNIQUE INDEX idx_projects_core ON projects(is_core) WHERE is_core = 1;
)sql",
    // 8: soul notes
    R"sql(
CREATE TABLE soul_notes (
  email TEXT NOT NULL,
  id TEXT NOT NULL,
  text TEXT NOT NULL,
  sort_order INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  PRIMARY KEY (email, id)
);
CREATE INDEX idx_soul_notes_email ON soul_notes(email);
CREATE TABLE soul_notes_config (
  email TEXT PRIMARY KEY,
  enabled INTEGER NOT NULL DEFAULT 0,
  interval_secs INTEGER NOT NULL DEFAULT 300,
  seeded INTEGER NOT NULL DEFAULT 0,
  updated_at TEXT NOT NULL
);
)sql",
    // 9: new built-in soul notes, only where all five old ones are untouched
    R"sql(
UPDATE soul_notes SET text = CASE text
    WHEN '每一步完成，都是来时路上的一枚脚印。' THEN '行百里者半九十'
    WHEN '日拱一卒，回头看时已是千里。' THEN '不忘初心，方得始终'
    WHEN '没有直接产出的付出，同样值得被记录。' THEN '一张一弛，文武之道也'
    WHEN '你比自己以为的走得更远——回看记录便知。' THEN '临渊羡鱼，不如退而结网'
    WHEN '认真做事，然后让记录替你讲述。' THEN '学而不思则罔，思而不学则殆'
  END
WHERE text IN ('每一步完成，都是来时路上的一枚脚印。', '日拱一卒，回头看时已是千里。',
               '没有直接产出的付出，同样值得被记录。', '你比自己以为的走得更远——回看记录便知。',
               '认真做事，然后让记录替你讲述。')
  AND email IN (
    SELECT email FROM soul_notes
    WHERE text IN ('每一步完成，都是来时路上的一枚脚印。', '日拱一卒，回头看时已是千里。',
                   '没有直接产出的付出，同样值得被记录。', '你比自己以为的走得更远——回看记录便知。',
                   '认真做事，然后让记录替你讲述。')
    GROUP BY email
    HAVING COUNT(*) = 5 AND COUNT(DISTINCT text) = 5
  );
UPDATE soul_notes SET text = CASE text
    WHEN 'Progress is made one completed task at a time.' THEN 'The darkest hour is just before the dawn.'
    WHEN 'Small steps every day add up to a long road behind you.' THEN 'Where there''s a will, there''s a way.'
    WHEN 'Effort without visible output still counts — record it.' THEN 'All work and no play makes Jack a dull boy.'
    WHEN 'You have come further than you think. Look back and see.' THEN 'If wishes were horses, beggars would ride.'
    WHEN 'Do the work, then let the record tell your story.' THEN 'A little learning is a dangerous thing.'
  END
WHERE text IN ('Progress is made one completed task at a time.',
               'Small steps every day add up to a long road behind you.',
               'Effort without visible output still counts — record it.',
               'You have come further than you think. Look back and see.',
               'Do the work, then let the record tell your story.')
  AND email IN (
    SELECT email FROM soul_notes
    WHERE text IN ('Progress is made one completed task at a time.',
                   'Small steps every day add up to a long road behind you.',
                   'Effort without visible output still counts — record it.',
                   'You have come further than you think. Look back and see.',
                   'Do the work, then let the record tell your story.')
    GROUP BY email
    HAVING COUNT(*) = 5 AND COUNT(DISTINCT text) = 5
  );
)sql",
    // 10: the old "official provider" choice becomes a switch of its own
    R"sql(
INSERT OR IGNORE INTO settings (key, value)
SELECT 'ai_use_official', '1'
WHERE EXISTS (
  SELECT 1 FROM settings WHERE key = 'ai_provider' AND value = 'kelvarion'
);
UPDATE settings SET value = 'openai_compatible' WHERE key = 'ai_provider' AND value = 'kelvarion';
)sql",
    // 11: system achievements
    R"sql(
CREATE TABLE system_achievements (
  id TEXT PRIMARY KEY,
  unlocked_at TEXT NOT NULL
);
)sql",
    // 12: AI personalization
    R"sql(
CREATE TABLE ai_personalization (
  email TEXT PRIMARY KEY,
  enabled INTEGER NOT NULL DEFAULT 0,
  role TEXT NOT NULL DEFAULT '',
  goals TEXT NOT NULL DEFAULT '',
  tone TEXT NOT NULL DEFAULT 'encouraging',
  focus TEXT NOT NULL DEFAULT '',
  temperature REAL NOT NULL DEFAULT 0.7,
  updated_at TEXT NOT NULL
);
)sql",
    // 13: WebDAV target
    R"sql(
CREATE TABLE webdav_config (
  email TEXT PRIMARY KEY,
  enabled INTEGER NOT NULL DEFAULT 0,
  url TEXT NOT NULL DEFAULT '',
  username TEXT NOT NULL DEFAULT '',
  password TEXT NOT NULL DEFAULT '',
  last_success_at TEXT,
  updated_at TEXT NOT NULL
);
)sql",
    // 14: no change
    "",
    // 15: work schedule
    R"sql(
CREATE TABLE work_schedule (
  email TEXT PRIMARY KEY,
  workdays TEXT NOT NULL DEFAULT '1,1,1,1,1,0,0',
  start TEXT NOT NULL DEFAULT '09:00',
  "end" TEXT NOT NULL DEFAULT '18:00',
  updated_at TEXT NOT NULL
);
)sql",
};

// The connection must not be inside a transaction here, since BEGIN would fail. A file at version
// 13 with target 15 runs kSteps[13] and kSteps[14] and is stamped 14, then 15. `target` may be at
// most kSchemaVersion, because it is the loop's bound on the array index.
void apply_steps(Connection& conn, int target) {
  // SQLite keeps this number in the file itself and starts a new file at 0, so a new database runs
  // from the first script. The comparison below is unsigned so that one test covers both cases: -1
  // turns into 2^64 - 1, far above a target of 15.
  std::int64_t version = query_row_no_args(conn, "PRAGMA user_version");
  // A newer (or nonsensical negative) version is left alone entirely.
  if (static_cast<std::uint64_t>(version) >= static_cast<std::uint64_t>(target)) return;
  // Steps 2, 5 and 7 rebuild projects to change its CHECK rules, and drop the old table while rows
  // of tasks and ai_logs may still refer to it. With foreign keys on, DROP TABLE first deletes the
  // rows, and ON DELETE RESTRICT would stop it. Both child tables refer to projects by name, so
  // they fit the new table once it is renamed. The switch has to come before BEGIN because SQLite
  // ignores it inside a transaction.
  conn.execute_batch("PRAGMA foreign_keys = OFF");
  // If step 7 fails on a file at version 4, steps 5 and 6 stay committed and user_version reads 6,
  // so the next run takes up step 7 again.
  for (int i = static_cast<int>(version); i < target; ++i) {
    // Stands outside the try: when BEGIN itself fails there is nothing to roll back.
    conn.execute_batch("BEGIN DEFERRED");
    // Statement order inside a script counts too. Step 10 reads the old ai_provider value before
    // replacing it. Step 3 numbers projects from 1 by priority, then age: priorities 5, 1 (older)
    // and 1 (newer) get sort_order 3, 1 and 2. Step 9 changes an email's notes only when they hold
    // all five old texts exactly once; with one edited or doubled, that email is left as it is.
    // Its CASE has no ELSE, so the WHERE list must name the same texts: another one would become
    // NULL and break NOT NULL.
    try {
      // A rebuild copies rows under the new CHECK rules, so values they no longer allow must be
      // changed on the way: step 7 copies status 'completed' as 'active' and an
      // archived_from_status of 'completed' as NULL, which a CHECK lets pass. Without that, one
      // such row would fail the step. DROP TABLE takes the table's indexes with it, so each
      // rebuild creates them again.
      conn.execute_batch(kSteps[static_cast<size_t>(i)]);
      conn.execute_batch("PRAGMA user_version = " + std::to_string(i + 1) + ";");
      // Inside the try because a COMMIT that fails, on a busy file for instance, can leave the
      // transaction open, and the rollback below then ends it.
      conn.execute_batch("COMMIT");
    } catch (...) {
      // After some errors, a full disk among them, SQLite may already have rolled back by itself,
      // and ROLLBACK then fails for want of a transaction. That second error is swallowed here, so
      // the rethrow below still carries the first.
      try {
        conn.execute_batch("ROLLBACK");
      } catch (...) {
        // The step's own failure is the one reported.
      }
      throw;  // foreign keys stay off: the program does not start on this file
    }
  }
  // Reached only when the whole loop has committed. A file that needed no step returned before the
  // switch, so its setting stays as the caller left it.
  conn.execute_batch("PRAGMA foreign_keys = ON");
}

}  // namespace

void run_migrations(Connection& conn) { apply_steps(conn, kSchemaVersion); }

// A later run_migrations on the same file goes on from there: after a target of 4, it starts with
// step 5.
void run_migrations_to(Connection& conn, int target) { apply_steps(conn, target); }

// Archived projects count as well, so a store holding nothing else gets no default project. Once
// any project exists, a repeated call does nothing. COUNT(*) gives a row even for an empty table,
// so the read does not end in NoRowsError.
void seed_default_project(Connection& conn) {
  if (query_row_no_args(conn, "SELECT COUNT(*) FROM projects") != 0) return;
  // ?2 is bound once and used twice, so created_at and updated_at hold the same text. Columns left
  // out take their defaults: in the newest schema sort_order and is_core become 0, so the new row
  // does not take the single core place that idx_projects_core allows.
  conn.execute(
      "INSERT INTO projects\n"
      "               (id, name, icon, description, priority, status, is_default, created_at, "
      "updated_at)\n"
      "             VALUES (?1, '默认项目', '📁', '', 50, 'active', 1, ?2, ?2)",
      {new_uuid_v4(), now_rfc3339()});
}

}  // namespace kv::db
