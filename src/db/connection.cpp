/*
 * Wraps SQLite in connections, statements, typed rows and transactions, and reports failures as
 * SqliteError. A query is prepared, bound and stepped, and its columns are read between steps.
 * Compiled statements stay in the connection's cache under their SQL text; a Statement borrows one
 * and its destructor hands it back. Statements therefore have to be gone before their connection
 * is moved or closed. No lock guards the cache, so a connection must not be used by two threads at
 * once.
 */
#include "src/db/connection.hpp"

#include <strings.h>

#include <atomic>
#include <cstring>

#include "src/core/utf8.hpp"

namespace kv::db {
namespace {

std::string storage_class_name(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    case SQLITE_BLOB: return "Blob";
    default: return "Null";
  }
}

[[noreturn]] void throw_wrong_type(sqlite3_stmt* stmt, int col, int type, const char* wanted) {
  const char* name = sqlite3_column_name(stmt, col);
  throw SqliteError(SQLITE_MISMATCH, "Invalid column type " + storage_class_name(type) +
                                         " at index: " + std::to_string(col) + ", name: " +
                                         (name ? name : "") + " (expected " + wanted + ")");
}

}  // namespace

int Row::column_count() const { return sqlite3_column_count(stmt_); }

// Matches ASCII letters in either case, and the first of several equal names wins. When the row
// carries a names_ list, the names are fetched once and reused for later rows; otherwise they are
// fetched on each call.
int Row::index(std::string_view name) const {
  ColumnNames fetched;
  ColumnNames& names = names_ ? *names_ : fetched;
  if (names.empty()) {
    names.resize(static_cast<size_t>(column_count()));
    for (size_t i = 0; i < names.size(); ++i) {
      const char* col = sqlite3_column_name(stmt_, static_cast<int>(i));
      names[i] = col ? col : "";
    }
  }
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i].size() == name.size() &&
        strncasecmp(names[i].data(), name.data(), name.size()) == 0)
      return static_cast<int>(i);
  }
  throw SqliteError(SQLITE_RANGE, "Invalid column name: " + std::string(name));
}

bool Row::is_null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

std::string Row::text(int col) const {
  // The type is asked before the value, because SQLite's column readers may convert the value and
  // the type is then no longer meaningful.
  int type = sqlite3_column_type(stmt_, col);
  if (type != SQLITE_TEXT) throw_wrong_type(stmt_, col, type, "Text");
  const unsigned char* s = sqlite3_column_text(stmt_, col);
  // The byte count is asked after the text, so that it measures the UTF-8 form just returned.
  int n = sqlite3_column_bytes(stmt_, col);
  if (!utf8::is_valid(std::string_view(reinterpret_cast<const char*>(s), static_cast<size_t>(n))))
    throw SqliteError(SQLITE_MISMATCH, "Invalid UTF-8 text at index: " + std::to_string(col));
  return std::string(reinterpret_cast<const char*>(s), static_cast<size_t>(n));
}

std::optional<std::string> Row::optional_text(int col) const {
  // Only NULL counts as absent; another wrong type still throws in text().
  if (is_null(col)) return std::nullopt;
  return text(col);
}

std::int64_t Row::integer(int col) const {
  int type = sqlite3_column_type(stmt_, col);
  if (type != SQLITE_INTEGER) throw_wrong_type(stmt_, col, type, "Integer");
  return sqlite3_column_int64(stmt_, col);
}

std::optional<std::int64_t> Row::optional_integer(int col) const {
  if (is_null(col)) return std::nullopt;
  return integer(col);
}

double Row::real(int col) const {
  int type = sqlite3_column_type(stmt_, col);
  // Whole numbers may be stored as integers, so a stored 3 reads as 3.0; text is still refused.
  if (type == SQLITE_INTEGER) return static_cast<double>(sqlite3_column_int64(stmt_, col));
  if (type != SQLITE_FLOAT) throw_wrong_type(stmt_, col, type, "Real");
  return sqlite3_column_double(stmt_, col);
}

Statement::Statement(Statement&& other) noexcept
    : conn_(other.conn_), stmt_(other.stmt_), cached_(other.cached_),
      names_(std::move(other.names_)) {
  // The emptied source's destructor then does nothing, so the statement is not finalized or
  // released twice.
  other.stmt_ = nullptr;
}

Statement::~Statement() {
  if (!stmt_) return;
  if (!cached_) {
    sqlite3_finalize(stmt_);
    return;
  }
  // The connection owns a cached statement, so it is only made ready for its next user: the reset
  // ends a read still in progress, and clearing drops the old values before release() marks it
  // free.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  conn_->release(stmt_);
}

Statement& Statement::bind(const Params& params) {
  int needed = sqlite3_bind_parameter_count(stmt_);
  // SQLite would treat an unbound parameter as NULL without complaint, so the count must match
  // exactly.
  if (needed != static_cast<int>(params.size()))
    throw SqliteError(SQLITE_RANGE, "Wrong number of parameters passed to query. Got " +
                                        std::to_string(params.size()) + ", needed " +
                                        std::to_string(needed));
  for (size_t i = 0; i < params.size(); ++i) {
    // SQLite numbers parameters from 1.
    int idx = static_cast<int>(i) + 1;
    // SQLITE_TRANSIENT makes SQLite copy text while binding, so `params` need not outlive this
    // call.
    int rc = std::visit(
        [&](const auto& v) -> int {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::nullptr_t>) return sqlite3_bind_null(stmt_, idx);
          else if constexpr (std::is_same_v<T, std::int64_t>) return sqlite3_bind_int64(stmt_, idx, v);
          else if constexpr (std::is_same_v<T, double>) return sqlite3_bind_double(stmt_, idx, v);
          else return sqlite3_bind_text(stmt_, idx, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        },
        params[i]);
    if (rc != SQLITE_OK) conn_->throw_error(rc);
  }
  return *this;
}

bool Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  conn_->throw_error(rc);
}

int Statement::execute(const Params& params) {
  bind(params);
  // Rows are stepped over unread, so the statement runs to its end.
  while (step()) {
  }
  // This counts the latest INSERT, UPDATE or DELETE on the connection; after another kind of
  // statement it still shows the earlier figure.
  return sqlite3_changes(conn_->db_);
}

Connection Connection::open(const std::filesystem::path& path, int flags) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still yields a handle that holds the message and must be closed, so
    // the text is copied first. Closing null does nothing.
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    throw SqliteError(rc, text);
  }
  sqlite3_extended_result_codes(db, 1);
  Connection conn(db);
  // An 8 MiB page cache (the default is 2 MiB) holds the indexes the
  // totals and the achievement figures read at 100,000 tasks, so those reads
  // work from memory. The sweeps of the whole task table read it from the
  // system's file cache instead: holding all of it here would cost the app
  // some 30 MiB for a few milliseconds. Pages are taken only as they are
  // read, so a small store costs no more than before. No memory map instead:
  // an I/O error under a mapping arrives as SIGBUS and ends the app, where a
  // read into the cache reports it as an error.
  conn.execute_batch("PRAGMA cache_size = -8192");
  return conn;
}

Connection::Connection(sqlite3* db) : db_(db) {
  // Numbers start at 1 and are atomic because connections may be opened on several threads. A move
  // carries the number along.
  static std::atomic<std::uint64_t> opened{0};
  serial_ = ++opened;
}

Connection Connection::open_memory() {
  return open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
}

Connection::Connection(Connection&& other) noexcept
    : db_(other.db_), serial_(other.serial_), cache_(std::move(other.cache_)) {
  other.db_ = nullptr;
  // A moved-from map need not be empty, and close() on the source would finalize statements that
  // now belong to this object.
  other.cache_.clear();
}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    db_ = other.db_;
    serial_ = other.serial_;
    cache_ = std::move(other.cache_);
    other.db_ = nullptr;
    other.cache_.clear();
  }
  return *this;
}

Connection::~Connection() { close(); }

void Connection::close() {
  // Cached statements are finalized before the handle closes. sqlite3_close_v2 puts off the real
  // close while an uncached one is still open. Clearing the map and the handle makes a second
  // close() harmless.
  for (auto& [sql, cached] : cache_) sqlite3_finalize(cached.stmt);
  cache_.clear();
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

void Connection::throw_error(int code) const {
  // SQLite keeps only the message of the latest call, so this must run right after the failure. If
  // that message says nothing, the general text for the code is used.
  std::string text = sqlite3_errmsg(db_);
  if (text == "not an error" || text.empty()) text = sqlite3_errstr(code);
  throw SqliteError(code, text);
}

void Connection::execute_batch(const std::string& sql) {
  char* err = nullptr;
  int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    std::string text = err ? err : sqlite3_errstr(rc);
    // SQLite allocated the message, so it is freed once copied, before the throw.
    sqlite3_free(err);
    throw SqliteError(rc, text);
  }
}

int Connection::execute(const std::string& sql, const Params& params) {
  // The temporary Statement goes back to the cache only after the change count has been read.
  return prepare(sql).execute(params);
}

void Connection::release(sqlite3_stmt* stmt) {
  for (auto& [sql, cached] : cache_)
    if (cached.stmt == stmt) cached.in_use = false;
}

Statement Connection::prepare(const std::string& sql) {
  // The exact text is the key, and entries stay until the connection closes, so varying values
  // belong in parameters rather than in the SQL.
  auto it = cache_.find(sql);
  if (it != cache_.end() && !it->second.in_use) {
    it->second.in_use = true;
    return Statement(*this, it->second.stmt, true);
  }
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  // The length includes the terminating zero, which spares SQLite a copy of the text.
  int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size() + 1),
                              SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
  if (rc != SQLITE_OK) throw_error(rc);
  // Blank text or a lone comment compiles without error to no statement.
  if (!stmt) throw SqliteError(SQLITE_MISUSE, "empty statement");
  // The same text already running (a nested use) gets a statement of its own.
  bool cache_it = it == cache_.end();
  // A nested use finds the text already present, so its statement stays out of the cache and is
  // finalized by its own destructor.
  if (cache_it) cache_.emplace(sql, CachedStatement{stmt, true});
  return Statement(*this, stmt, cache_it);
}

std::int64_t Connection::changes() const { return sqlite3_changes64(db_); }

DataStamp Connection::data_stamp() {
  Statement version = prepare("PRAGMA data_version");
  version.bind({});
  version.step();
  // Two counters are needed: total changes covers rows written through this connection, while
  // data_version moves only when another connection commits. The serial keeps stamps of different
  // connections apart.
  return {serial_, sqlite3_total_changes64(db_), version.row().integer(0)};
}

Transaction::Transaction(Connection& conn, const char* begin) : conn_(conn) {
  // If this throws, the object was never built, so no destructor runs and no ROLLBACK is sent.
  conn_.execute_batch(begin);
}

Transaction::~Transaction() {
  if (!open_) return;
  try {
    conn_.execute_batch("ROLLBACK");
  } catch (...) {
    // A failed rollback leaves nothing more to undo here.
  }
}

void Transaction::commit() {
  conn_.execute_batch("COMMIT");
  // Cleared only after COMMIT succeeds; if it throws, the destructor still rolls back.
  open_ = false;
}

}  // namespace kv::db
