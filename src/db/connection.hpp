#pragma once
// A thin, strict layer over the SQLite C API. Column reads check the storage
// class first: SQLite would otherwise convert silently (NULL to "", text to 0).
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace kv::db {

// The database layer's error; what() is its text.
class SqliteError : public std::runtime_error {
 public:
  SqliteError(int code, const std::string& text) : std::runtime_error(text), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// A single-row query that found no row.
class NoRowsError : public SqliteError {
 public:
  NoRowsError() : SqliteError(SQLITE_DONE, "Query returned no rows") {}
};

using Param = std::variant<std::nullptr_t, std::int64_t, double, std::string>;
using Params = std::vector<Param>;

// Optional text as a parameter: absent binds NULL.
inline Param opt(const std::optional<std::string>& v) {
  return v ? Param(*v) : Param(nullptr);
}

// Column names of one statement run, read from SQLite once and kept for the
// by-name reads of every row (a statement is re-prepared only before its
// first step, so the names hold for the whole run).
using ColumnNames = std::vector<std::string>;

class Row {
 public:
  // Without `names`, every by-name read asks SQLite for the column names.
  explicit Row(sqlite3_stmt* stmt, ColumnNames* names = nullptr) : stmt_(stmt), names_(names) {}

  int column_count() const;
  // First column whose name equals `name` ignoring ASCII case.
  int index(std::string_view name) const;

  std::string text(int col) const;
  std::optional<std::string> optional_text(int col) const;
  std::int64_t integer(int col) const;
  std::optional<std::int64_t> optional_integer(int col) const;
  double real(int col) const;
  bool is_null(int col) const;

  std::string text(std::string_view name) const { return text(index(name)); }
  std::optional<std::string> optional_text(std::string_view name) const {
    return optional_text(index(name));
  }
  std::int64_t integer(std::string_view name) const { return integer(index(name)); }
  double real(std::string_view name) const { return real(index(name)); }

 private:
  sqlite3_stmt* stmt_;
  ColumnNames* names_;
};

class Connection;

// What tells whether a store may have changed since it was taken: the
// connection, the rows its own statements have changed so far, and the
// commits other connections have made to the file. Rows changed by triggers
// or foreign-key actions are not counted; this schema has neither.
struct DataStamp {
  std::uint64_t connection = 0;
  std::int64_t own_changes = 0;
  std::int64_t data_version = 0;
  bool operator==(const DataStamp&) const = default;
};

// A prepared statement borrowed from the connection's cache; it is reset and
// its bindings cleared when it goes out of scope.
class Statement {
 public:
  Statement(Connection& conn, sqlite3_stmt* stmt, bool cached)
      : conn_(&conn), stmt_(stmt), cached_(cached) {}
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;
  ~Statement();

  Statement& bind(const Params& params);
  // Advances to the next row; false when the statement is done.
  bool step();
  Row row() { return Row(stmt_, &names_); }
  // Runs a statement that returns no rows; returns the number of changed rows.
  int execute(const Params& params = {});

 private:
  Connection* conn_;
  sqlite3_stmt* stmt_;
  bool cached_;  // returned to the cache, else finalized
  ColumnNames names_;  // filled by the first by-name read of this run
};

class Connection {
 public:
  // Opens with exactly the given flags; fails with SqliteError.
  static Connection open(const std::filesystem::path& path, int flags);
  static Connection open_memory();

  Connection(Connection&&) noexcept;
  Connection& operator=(Connection&&) noexcept;
  Connection(const Connection&) = delete;
  ~Connection();

  sqlite3* handle() const { return db_; }
  // Runs a batch of statements separated by semicolons.
  void execute_batch(const std::string& sql);
  // Runs one statement with parameters; returns the number of changed rows.
  int execute(const std::string& sql, const Params& params = {});
  Statement prepare(const std::string& sql);
  std::int64_t changes() const;
  DataStamp data_stamp();

  [[noreturn]] void throw_error(int code) const;

 private:
  explicit Connection(sqlite3* db);
  void close();
  friend class Statement;

  sqlite3* db_ = nullptr;
  // Unique within the process, so a stamp never matches a later connection
  // that happens to reuse the same handle address.
  std::uint64_t serial_ = 0;
  struct CachedStatement {
    sqlite3_stmt* stmt;
    bool in_use;
  };
  std::unordered_map<std::string, CachedStatement> cache_;
  void release(sqlite3_stmt* stmt);
};

// A transaction that rolls back unless committed.
class Transaction {
 public:
  explicit Transaction(Connection& conn, const char* begin = "BEGIN DEFERRED");
  ~Transaction();
  void commit();

 private:
  Connection& conn_;
  bool open_ = true;
};

}  // namespace kv::db
