/*
 * Hands out the one connection under its mutex. A holder's fatal stop leaves a lasting flag, which
 * lock() and try_lock() read only once they hold the mutex, so both wait their turn first.
 */
#include "src/db/db.hpp"

#include "src/core/os_ports.hpp"

namespace kv::db {

Db::Lock::Lock(Db& db) : db_(&db), guard_(db.mutex_) {}

Db::Lock::Lock(Lock&& other) noexcept : db_(other.db_), guard_(std::move(other.guard_)) {}

// A moved-from guard owns nothing, so only the last holder can set the flag. The guard is released
// after this body, so the next waiter already sees it.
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
  try {
    return user_folders().data_home() / "Kelvarion";
  } catch (const OsError& e) {
    throw DbError::env(e.what());
  }
}

}  // namespace kv::db
