/*
 * Command arguments are looked up in the JSON body and converted by kind, and a reader's
 * JsonReadError is rethrown as an ArgumentError naming command and key. The app, database and
 * bridge accessors also throw ArgumentError while their pointer is null.
 */
#include "src/router/command_args.hpp"

namespace kv {
namespace {

std::string state_not_managed(std::string_view key, std::string_view command) {
  return "command " + std::string(command) + ": `" + std::string(key) +
         "` is not available yet";
}

}  // namespace

const Json* CommandArgs::member(std::string_view key) const {
  // A body that is not an object counts as having no keys, so required arguments report a missing
  // key and optional ones reach their reader as null.
  if (!body_.is_object()) return nullptr;
  auto it = body_.find(std::string(key));
  return it == body_.end() ? nullptr : &*it;
}

void CommandArgs::fail(std::string_view key, const std::string& reason) const {
  throw ArgumentError("command " + std::string(command_) + ": argument `" + std::string(key) +
                      "` is invalid: " + reason);
}

AppHandle& CommandArgs::app() {
  if (!app_) throw ArgumentError(state_not_managed("app", command_));
  return *app_;
}

db::Db& CommandArgs::db() {
  // The slot is loaded once, so the pointer that is checked is also the one returned.
  db::Db* db = state_.db.load();
  if (!db) throw ArgumentError(state_not_managed("state", command_));
  return *db;
}

qor::QorBridge& CommandArgs::bridge() {
  qor::QorBridge* bridge = state_.bridge.load();
  if (!bridge) throw ArgumentError(state_not_managed("bridge", command_));
  return *bridge;
}

std::string CommandArgs::text(std::string_view key) const {
  return required(key, [](const Json& v) { return read_text(v); });
}

std::optional<std::string> CommandArgs::optional_text(std::string_view key) const {
  const Json* v = member(key);
  try {
    // This bypasses required, which would refuse a missing key before the reader saw it.
    return read_optional_text(v);
  } catch (const JsonReadError& e) {
    fail(key, e.what());
  }
}

bool CommandArgs::boolean(std::string_view key) const {
  return required(key, [](const Json& v) { return read_bool(v); });
}

std::uint64_t CommandArgs::unsigned_integer(std::string_view key) const {
  return required(key, [](const Json& v) { return read_u64(v); });
}

std::string CommandArgs::period(std::string_view key) const {
  return required(key, [](const Json& v) {
    return read_variant(v, {"today", "yesterday", "week", "last_week"});
  });
}

}  // namespace kv
