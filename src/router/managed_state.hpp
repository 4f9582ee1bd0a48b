#pragma once
// The managed state: what setup puts in place for the commands. Each
// slot is set once and lives until the program ends.
#include <atomic>

namespace kv::db {
class Db;
}
namespace kv::qor {
class QorBridge;
}

namespace kv {

struct ManagedState {
  std::atomic<db::Db*> db{nullptr};
  std::atomic<qor::QorBridge*> bridge{nullptr};
};

}  // namespace kv
