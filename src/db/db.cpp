#include "src/db/db.hpp"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace kv::db {

Db::Lock::Lock(Db& db) : db_(&db), guard_(db.mutex_) {}

Db::Lock::Lock(Lock&& other) noexcept : db_(other.db_), guard_(std::move(other.guard_)) {}

Db::Lock::~Lock() {
  if (guard_.owns_lock() && fatal_stop_unwinding()) db_->poisoned_.store(true);
}

Db::Lock Db::lock() {
  Lock held(*this);
  if (poisoned_.load()) fatal_stop("db mutex poisoned");
  return held;
}

std::optional<Db::Lock> Db::try_lock() {
  Lock held(*this);
  if (poisoned_.load()) return std::nullopt;
  return held;
}

std::filesystem::path data_dir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // The XDG rule: a relative value is invalid and is ignored.
  if (xdg && *xdg && xdg[0] == '/') return std::filesystem::path(xdg) / "Kelvarion";
  const char* home = std::getenv("HOME");
  if (!home || !*home || home[0] != '/') {
    const passwd* pw = getpwuid(getuid());
    home = pw ? pw->pw_dir : nullptr;
  }
  if (!home || !*home || home[0] != '/') throw DbError::env("无法解析系统数据目录");
  return std::filesystem::path(home) / ".local" / "share" / "Kelvarion";
}

}  // namespace kv::db
