#pragma once
// The host API: what the portable core asks of a platform backend
// (platform/<os>), which owns the window, the web view and its UI thread.
// The other direction, what a backend asks of the core, is Runtime
// (runtime.hpp). A second platform implements this interface and the OS
// ports (src/core/os_ports.hpp), and nothing else.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "src/core/json.hpp"
#include "src/router/app_handle.hpp"
#include "src/router/list_sink.hpp"
#include "src/runtime/reply_text.hpp"

namespace kv {

// The pending answer to one call of the page. Any thread may answer it,
// once; the backend delivers the answer on its UI thread.
class CallReply {
 public:
  virtual ~CallReply() = default;
  // The answer as finished text, {"ok": value} (reply_text.hpp), taken over
  // without a copy. It is written on the thread that ran the command, so the
  // UI thread never has to turn a large value into text.
  virtual void ok_text(std::string reply) = 0;
  virtual void error(const std::string& text) = 0;
  // Writes `value` on the calling thread and answers with it.
  void ok(const Json& value) { ok_text(ok_reply_text(value)); }
  // Where a long list answer may go in parts while its command still runs
  // (list_sink.hpp); null for a backend that takes only whole answers. Once
  // a part went there, ok_text() only ends the list and error() ends it as
  // that error.
  virtual ListSink* list_sink() { return nullptr; }
};
using Responder = std::shared_ptr<CallReply>;

enum class FileDialogKind { Open, Save };

class Host {
 public:
  virtual ~Host() = default;

  // Hands an event to the page's listeners `handlers` (their ids). Called
  // from any thread; brings the event to the UI thread and never waits.
  virtual void deliver_event(const std::string& event, const Json& payload,
                             const Json& handlers) = 0;

  // Shows a native open or save dialog on the UI thread and waits for the
  // answer; absent when the user cancels. Never called on the UI thread.
  virtual std::optional<std::filesystem::path> ask_file(FileDialogKind kind,
                                                        const FileDialogRequest& request) = 0;

  // UI thread: runs a plugin command ("plugin:NAME|COMMAND") that passed
  // the permission check, answering `reply` once, now or later.
  virtual void run_plugin(const std::string& name, const Json& args, const Responder& reply) = 0;

  // Shows a failure the user must read before the program ends; returns
  // once it is dismissed, or at once when the window is already gone.
  // Called from the command thread.
  virtual void show_fatal_error(const std::string& text) = 0;

  // UI thread: brings the main window forward, for a second start.
  virtual void bring_forward() = 0;
};

}  // namespace kv
