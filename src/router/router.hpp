#pragma once
// Routes each named command of the page to its body. The name table decides,
// once per call, which lane a call's work goes to: app commands run one at a
// time in arrival order, Qor commands and the long whole-store reads become
// jobs on the worker pool and reply from there.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "src/core/json.hpp"
#include "src/core/worker_pool.hpp"
#include "src/router/command_args.hpp"

namespace kv {

struct Reply {
  enum class Kind { Value, Error, None };  // None: the body stopped fatally
  Kind kind = Kind::None;
  Json value;          // with Value
  std::string error;   // with Error: the one text the page receives
  // With Value from a text handler: the value already written as JSON text
  // (`value` is then null).
  std::string value_text;

  static Reply ok(Json v) { return {Kind::Value, std::move(v), {}, {}}; }
  static Reply ok_text(std::string json) { return {Kind::Value, nullptr, {}, std::move(json)}; }
  static Reply err(std::string text) { return {Kind::Error, nullptr, std::move(text), {}}; }
  static Reply none() { return {}; }
};

struct Call {
  std::string name;
  Json args = Json::object();
  AppHandle* app = nullptr;
  std::function<void(Reply)> respond;  // called exactly once
  // Where a long list answer may go in parts; kept alive by `respond`.
  ListSink* list_sink = nullptr;
};

// Where the work of a call runs. The router hands each lane a job that runs
// the body and replies.
struct Lanes {
  std::function<void(std::function<void()>)> app;
  std::function<void(std::function<void()>)> pool;
};

// App commands that only read and can take a good part of a second on a
// large store. They need no place in the commands' order (the page reloads
// after every write it makes), so they run on the pool and take the store's
// lock in short slices: a write never waits behind one.
bool runs_on_pool(std::string_view app_command);

// A command body with its argument reading: reads its arguments in the order
// of the command table, runs, and returns the reply value (nullptr for none).
using CommandHandler = std::function<Json(CommandArgs&)>;
// The same for a body whose reply can hold the whole store: it writes the
// value as JSON text while it reads the rows, so no tree of it is ever built.
using TextHandler = std::function<std::string(CommandArgs&)>;

// What the page receives when a body lets an error escape that is no
// CommandError: "internal error in {command}". The error's own text goes to
// standard error only; a library's message may quote paths or stored values
// and was never worded for the page.
std::string internal_error_text(std::string_view command);

// The test programs switch this on at start: such an error then aborts the
// test run, so a library's message that slipped past its area's own wording
// fails in CI instead of reaching a user as a fixed text.
void abort_on_stray_errors(bool on);

extern const std::array<std::string_view, 40> kAppCommands;
extern const std::array<std::string_view, 35> kQorCommands;

class Router {
 public:
  // App commands run at once on the dispatching thread, Qor commands and
  // the long reads on `pool`, until set_lanes() says otherwise.
  Router(ManagedState& state, WorkerPool& pool);

  // The program's lanes: the runtime queues app commands on its command
  // thread. Set before the first dispatch.
  void set_lanes(Lanes lanes) { lanes_ = std::move(lanes); }

  // Gives a command of the table its body; binding an unknown name is a
  // programming error (std::logic_error).
  void bind(std::string_view name, CommandHandler handler);
  void bind_text(std::string_view name, TextHandler handler);

  // Whether `name` has a body.
  bool bound(std::string_view name) const {
    return handlers_.count(std::string(name)) > 0 || text_handlers_.count(std::string(name)) > 0;
  }

  // Hands the call's work to its lane. False only for a name outside the
  // table; the call is then untouched and the caller answers it.
  bool dispatch_command(Call& call);

 private:
  Reply run(const std::string& name, const Json& args, AppHandle* app, ListSink* list_sink);

  ManagedState& state_;
  Lanes lanes_;
  std::unordered_map<std::string, CommandHandler> handlers_;
  std::unordered_map<std::string, TextHandler> text_handlers_;
};

}  // namespace kv
