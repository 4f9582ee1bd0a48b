#pragma once
// Routes each named command of the page to its body. App commands run on the
// calling thread, one at a time; Qor commands become jobs on the worker pool
// and reply from there.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "src/core/json.hpp"
#include "src/core/worker_pool.hpp"
#include "src/lib/router/command_args.hpp"

namespace kv {

struct Reply {
  enum class Kind { Value, Error, None };  // None: the body stopped fatally
  Kind kind = Kind::None;
  Json value;          // with Value
  std::string error;   // with Error: the one text the page receives

  static Reply ok(Json v) { return {Kind::Value, std::move(v), {}}; }
  static Reply err(std::string text) { return {Kind::Error, nullptr, std::move(text)}; }
  static Reply none() { return {}; }
};

struct Call {
  std::string name;
  Json args = Json::object();
  AppHandle* app = nullptr;
  std::function<void(Reply)> respond;  // called exactly once
};

// A command body with its argument reading: reads its arguments in the order
// of the command table, runs, and returns the reply value (nullptr for none).
using CommandHandler = std::function<Json(CommandArgs&)>;

extern const std::array<std::string_view, 40> kAppCommands;
extern const std::array<std::string_view, 33> kQorCommands;

class Router {
 public:
  Router(ManagedState& state, WorkerPool& pool) : state_(state), pool_(pool) {}

  // Gives a command of the table its body; binding an unknown name is a
  // programming error (std::logic_error).
  void bind(std::string_view name, CommandHandler handler);

  // False only for a name outside the table; the call is then untouched and
  // the shell answers it.
  bool dispatch_command(Call& call);

 private:
  Reply run(const std::string& name, const Json& args, AppHandle* app);

  ManagedState& state_;
  WorkerPool& pool_;
  std::unordered_map<std::string, CommandHandler> handlers_;
};

}  // namespace kv
