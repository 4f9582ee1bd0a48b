#pragma once
// The one shared database handle: a single SQLite connection behind one lock.
// A holder that stops fatally poisons the lock for good.
#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>

#include "src/core/errors.hpp"
#include "src/core/fair_mutex.hpp"
#include "src/db/connection.hpp"

namespace kv::db {

// Errors of the data-folder, open and migration steps.
class DbError : public CommandError {
 public:
  enum class Kind { Sqlite, Env, Io };
  static DbError sqlite(const std::string& db_text) {
    return DbError(Kind::Sqlite, "数据库错误: " + db_text);
  }
  static DbError env(const std::string& text) {
    return DbError(Kind::Env, "无法解析应用数据目录: " + text);
  }
  static DbError io(const std::string& text) {
    return DbError(Kind::Io, "创建数据目录失败: " + text);
  }
  Kind kind() const { return kind_; }

 private:
  DbError(Kind kind, const std::string& text) : CommandError(text), kind_(kind) {}
  Kind kind_;
};

class Db {
 public:
  explicit Db(Connection conn) : conn_(std::move(conn)) {}
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  class Lock {
   public:
    Lock(Lock&& other) noexcept;
    Lock& operator=(Lock&&) = delete;
    ~Lock();
    Connection& conn() { return db_->conn_; }
    Connection* operator->() { return &db_->conn_; }

   private:
    friend class Db;
    explicit Lock(Db& db);
    Db* db_;
    std::unique_lock<FairMutex> guard_;
  };

  // For app commands: a poisoned lock stops the command fatally.
  Lock lock();
  // For callers that report a poisoned lock as an error instead.
  std::optional<Lock> try_lock();
  bool poisoned() const { return poisoned_.load(); }

 private:
  Connection conn_;
  // Fair, so that a long read in slices lets the jobs that came meanwhile
  // in between its slices.
  FairMutex mutex_;
  std::atomic<bool> poisoned_{false};
};

// The data folder: the user's data folder (the UserFolders port) joined with
// "Kelvarion". Creates nothing; fails with DbError::env carrying the port's
// text.
std::filesystem::path data_dir();

}  // namespace kv::db
