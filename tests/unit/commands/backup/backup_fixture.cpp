/*
 * Builds and tears down the private environment in which backup tests run, and gives them ways to
 * fill it and to compare it before and after. SetUp redirects the data and config folders into the
 * temporary root before asking for the data folder, then opens the database there; TearDown undoes
 * this in reverse. The database helpers each take the lock of the one shared db_ for the length of
 * the call. A typical test seeds rows and log files, takes a snapshot, runs a command and compares
 * with a second snapshot.
 */
#include "tests/unit/commands/backup/backup_fixture.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "src/secrets/master_key.hpp"

namespace kv::test {

namespace fs = std::filesystem;

// Notes the old value, or that there was none, before overwriting it, so TearDown can tell a
// variable to restore from one to unset.
void BackupTest::set_env(const std::string& name, const std::string& value) {
  const char* old = std::getenv(name.c_str());
  saved_env_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  ::setenv(name.c_str(), value.c_str(), 1);
}

void BackupTest::SetUp() {
  // The variables have to be set before data_dir is called below, so that the folder lies under
  // root_ and not in the user's home.
  set_env("XDG_DATA_HOME", (root_.path() / "share").string());
  set_env("XDG_CONFIG_HOME", (root_.path() / "config").string());
  set_env("DBUS_SESSION_BUS_ADDRESS", "disabled:");
  // Keys remembered under an earlier environment must not carry over; TearDown does the same once
  // the old variables are back.
  secrets::forget_master_keys();
  data_dir_ = db::data_dir();
  // Creates data_dir_ as well, being the parent of logs, so the database file has a folder to be
  // opened in.
  fs::create_directories(data_dir_ / "logs");
  db_ = std::make_unique<db::Db>(open_test_db(data_dir_ / "done.db"));
}

void BackupTest::TearDown() {
  // Closes the database while its folder still exists, since root_ outlives this method.
  db_.reset();
  // Going backwards matters when a name was set twice: the first entry holds the value from before
  // the test, so it has to be written last.
  for (auto it = saved_env_.rbegin(); it != saved_env_.rend(); ++it) {
    if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
    else ::unsetenv(it->first.c_str());
  }
  secrets::forget_master_keys();
}

void BackupTest::exec(const std::string& sql) {
  auto lock = db_->lock();
  lock.conn().execute_batch(sql);
}

// Reads the first column of the first row only. The two markers keep a missing row and a NULL
// apart from an empty text.
std::string BackupTest::query_text(const std::string& sql) {
  auto lock = db_->lock();
  auto stmt = lock.conn().prepare(sql);
  if (!stmt.step()) return "<no row>";
  auto row = stmt.row();
  if (row.is_null(0)) return "<null>";
  return row.text(0);
}

std::int64_t BackupTest::count(const std::string& table) {
  auto lock = db_->lock();
  // The name is pasted into the SQL, so it must be a plain table name. COUNT(*) yields one row
  // even for an empty table, which is why step's result is not looked at.
  auto stmt = lock.conn().prepare("SELECT COUNT(*) FROM " + table);
  stmt.step();
  return stmt.row().integer(0);
}

// Two snapshots are equal only if the listed tables hold the same values of the same types and the
// root holds the same files. A table missing from the list can change unnoticed, so a new one that
// backups touch belongs in it.
std::string BackupTest::snapshot() {
  std::ostringstream out;
  {
    auto lock = db_->lock();
    sqlite3* h = lock.conn().handle();
    for (const char* table :
         {"projects", "tasks", "settings", "analysis_reports", "ai_logs", "profile", "soul_notes",
          "soul_notes_config", "system_achievements", "ai_personalization", "webdav_config",
          "work_schedule"}) {
      out << "# " << table << "\n";
      sqlite3_stmt* stmt = nullptr;
      // Sorting by the first two columns keeps the order in which rows were inserted out of the
      // text.
      std::string sql = std::string("SELECT * FROM ") + table + " ORDER BY 1, 2";
      sqlite3_prepare_v2(h, sql.c_str(), -1, &stmt, nullptr);
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
          // The type is read before the text, because fetching text may convert the value and
          // leave its type undefined. Printing it tells NULL, "5:|", from empty text, "3:|", and
          // the integer 1, "1:1|", from the text '1', "3:1|".
          int type = sqlite3_column_type(stmt, c);
          const unsigned char* text = sqlite3_column_text(stmt, c);
          out << type << ':' << (text ? reinterpret_cast<const char*>(text) : "") << '|';
        }
        out << "\n";
      }
      sqlite3_finalize(stmt);
    }
  }
  // The map sorts by relative path, as a directory walk has no fixed order.
  std::map<std::string, std::string> files;
  for (auto it = fs::recursive_directory_iterator(root_.path()); it != fs::end(it); ++it) {
    std::string name = it->path().filename().string();
    // Also skips companions such as done.db-wal, whose bytes can change while the rows stay the
    // same.
    if (name.rfind("done.db", 0) == 0) continue;
    std::string rel = fs::relative(it->path(), root_.path()).string();
    // Folders are listed too, so an empty one left behind shows up. Whatever is not a regular file
    // gets the same mark and is not opened, which for a pipe could block.
    files[rel] = it->is_regular_file() ? read_file(it->path()) : "<dir>";
  }
  for (const auto& [name, content] : files) out << "@ " << name << " = " << content << "\n";
  return out.str();
}

void BackupTest::add_log(const std::string& project_id, const std::string& date,
                         const std::string& text) {
  // The row stores the path relative to the data folder, while the file is written below
  // data_dir_.
  std::string rel = "logs/" + project_id + "/" + date + ".md";
  fs::create_directories(data_dir_ / "logs" / project_id);
  std::ofstream(data_dir_ / rel, std::ios::binary) << text;
  // The values are put between quotes unescaped, so the id and date must not contain a single
  // quote. The log text goes to the file only and may hold anything.
  exec("INSERT INTO ai_logs (project_id, log_date, file_path, created_at) VALUES ('" + project_id +
       "', '" + date + "', '" + rel + "', '" + date + "T10:00:00+08:00')");
}

// Gives every table that snapshot lists at least one row, with values that are hard to carry
// through a file: quotes, a backslash, a tab, line breaks, Chinese text, an emoji and NULLs. Both
// accounts own a note with the id n1, so notes stay distinct only by email and id together.
void BackupTest::seed_rich_data() {
  exec(R"sql(
    INSERT INTO projects (id, name, icon, description, priority, status, is_default, sort_order,
                          is_core, created_at, updated_at, launched_at, archived_at, archived_from_status)
    VALUES
      ('p-live', 'Live "one"', 'data:image/png;base64,AAA', 'tab	and
newline', 70, 'live', 0, 1, 1, '2026-01-02T09:00:00+08:00', '2026-01-03T09:00:00+08:00',
       '2026-01-03', NULL, NULL),
      ('p-arch', '归档项目', '🗂', '', 10, 'archived', 0, 2, 0, '2026-01-04T09:00:00+08:00',
       '2026-01-05T09:00:00+08:00', '2026-01-04T10:00:00+08:00', '2026-01-05T09:00:00+08:00', 'live');
    INSERT INTO tasks (id, project_id, name, description, value, score, status, created_at,
                       updated_at, completed_at)
    VALUES
      ('t1', 'p-live', 'Write \ report', '', 'critical', 90, 'done', '2026-01-03T09:00:00+08:00',
       '2026-01-03T11:00:00+08:00', '2026-01-03T11:00:00+08:00'),
      ('t2', 'p-live', 'Plan', 'd', 'important', 30, 'pending', '2026-01-03T09:00:00+08:00',
       '2026-01-03T09:00:00+08:00', NULL),
      ('t3', 'p-arch', '旧任务', '', 'normal', 15, 'done', '2026-01-04T09:00:00+08:00',
       '2026-01-04T09:30:00+08:00', '2026-01-04T09:30:00+08:00');
    INSERT INTO analysis_reports (type, period_key, content, created_at) VALUES
      ('today', '2026-01-03', '# Review
Good day.', '2026-01-03T20:00:00+08:00'),
      ('week', '2026-W01', 'Week text', '2026-01-04T20:00:00+08:00');
    INSERT INTO system_achievements (id, unlocked_at) VALUES ('first_task', '2026-01-03T11:00:00+08:00');
    INSERT INTO settings (key, value) VALUES ('lang', 'zh-CN'), ('deepseek_api_key', 'sk-secret');
    INSERT INTO profile (email, nickname, avatar, updated_at) VALUES
      ('a@example.com', 'Ann', NULL, '2026-01-01T00:00:00+08:00'),
      ('b@example.com', NULL, 'data:image/png;base64,BBB', '2026-01-01T00:00:00+08:00');
    INSERT INTO soul_notes (email, id, text, sort_order, created_at, updated_at) VALUES
      ('a@example.com', 'n1', '行百里者半九十', 1, '2026-01-01T00:00:00+08:00', '2026-01-01T00:00:00+08:00'),
      ('b@example.com', 'n1', 'Note', 0, '2026-01-01T00:00:00+08:00', '2026-01-01T00:00:00+08:00');
    INSERT INTO soul_notes_config (email, enabled, interval_secs, seeded, updated_at) VALUES
      ('a@example.com', 1, 60, 1, '2026-01-01T00:00:00+08:00');
    INSERT INTO ai_personalization (email, enabled, role, goals, tone, focus, temperature, updated_at)
      VALUES ('a@example.com', 1, 'dev', 'ship
learn', 'direct', 'quality,balance', 0.3, '2026-01-01T00:00:00+08:00'),
             ('b@example.com', 0, '', '', 'encouraging', '', 1, '2026-01-01T00:00:00+08:00');
    INSERT INTO webdav_config (email, enabled, url, username, password, last_success_at, updated_at)
      VALUES ('a@example.com', 1, 'https://dav.example.com/kv', 'ann', 'stored-secret',
              '2026-01-02T00:00:00+08:00', '2026-01-01T00:00:00+08:00');
    INSERT INTO work_schedule (email, workdays, start, "end", updated_at) VALUES
      ('a@example.com', '1,1,1,1,0,0,0', '08:30', '17:00', '2026-01-01T00:00:00+08:00');
  )sql");
  // One log ends with a line break and the other does not, so a change to the end of a file is
  // noticed.
  add_log("p-live", "2026-01-03", "# Project review\n\n进展顺利。\n");
  add_log("p-arch", "2026-01-05", "Archived review");
}

// Writes into root_, not the data folder, and snapshot sees the file; create it before taking the
// first picture. Folders in the name must already exist.
fs::path BackupTest::write_file(const std::string& name, const std::string& bytes) {
  fs::path path = root_.path() / name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// A file that cannot be opened reads as empty text.
std::string BackupTest::read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

WriterlessPipe::WriterlessPipe(fs::path path) : path_(std::move(path)) {
  if (::mkfifo(path_.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo " << path_;
  // Started last, once the pipe exists and the members that the thread uses are set. Each round
  // blocks in open until a reader comes, then closes at once, which gives that reader end of file.
  rescuer_ = std::thread([this] {
    while (!done_) {
      int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);  // waits for a reader
      if (fd >= 0) ::close(fd);
      else if (errno != EINTR) return;
    }
  });
}

WriterlessPipe::~WriterlessPipe() {
  // Set before the pipe is opened for reading, so the thread, once released, finds the loop
  // condition false. O_NONBLOCK lets that open return without a writer, and the descriptor stays
  // open until after join so that the thread cannot block again.
  done_ = true;
  // A reader held open lets the thread's last open return.
  int reader = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  rescuer_.join();
  if (reader >= 0) ::close(reader);
}

bool have_tool(const std::string& tool) {
  return run("command -v " + tool + " >/dev/null 2>&1") == 0;
}

int run(const std::string& command) {
  int status = std::system(command.c_str());
  // The exit code is defined only after a normal exit. A command killed by a signal gives -1,
  // which cannot be mistaken for success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kv::test
