#pragma once
// Reads one command's arguments by key and kind. The first argument that
// fails throws ArgumentError with a text naming the key and the command.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "src/core/errors.hpp"
#include "src/core/json.hpp"
#include "src/router/app_handle.hpp"
#include "src/router/list_sink.hpp"
#include "src/router/managed_state.hpp"

namespace kv {

class ArgumentError : public CommandError {
 public:
  using CommandError::CommandError;
};

class CommandArgs {
 public:
  CommandArgs(std::string_view command, const Json& body, AppHandle* app, ManagedState& state,
              ListSink* list_sink = nullptr)
      : command_(command), body_(body), app_(app), state_(state), list_sink_(list_sink) {}

  std::string_view command() const { return command_; }
  AppHandle& app();
  db::Db& db();             // managed state under the key "state"
  qor::QorBridge& bridge();  // managed state under the key "bridge"
  // Where a long list answer may go in parts (list_sink.hpp); null when the
  // caller takes only whole answers.
  ListSink* list_sink() const { return list_sink_; }

  std::string text(std::string_view key) const;
  std::optional<std::string> optional_text(std::string_view key) const;
  bool boolean(std::string_view key) const;
  std::uint64_t unsigned_integer(std::string_view key) const;
  // One of "today", "yesterday", "week", "last_week".
  std::string period(std::string_view key) const;

  // A record read by its own reader, e.g. read_create_task_input.
  template <typename Reader>
  auto record(std::string_view key, Reader reader) const -> decltype(reader(std::declval<const Json&>())) {
    return required(key, [&](const Json& v) { return reader(v); });
  }

 private:
  const Json* member(std::string_view key) const;
  [[noreturn]] void fail(std::string_view key, const std::string& reason) const;
  // Looks up a required member and applies `read`, turning reader failures
  // into this command's argument text.
  template <typename Read>
  decltype(auto) required(std::string_view key, Read read) const {
    const Json* v = member(key);
    if (!v) fail(key, "missing key `" + std::string(key) + "`");
    try {
      return read(*v);
    } catch (const JsonReadError& e) {
      fail(key, e.what());
    }
  }

  std::string_view command_;
  const Json& body_;
  AppHandle* app_;
  ManagedState& state_;
  ListSink* list_sink_;
};

}  // namespace kv
