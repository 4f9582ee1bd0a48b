#pragma once
// The page interface window.__KELVARION__ (invoke, listen) and the message
// channel under it: each page call arrives as a script message with reply and
// is answered exactly once.
//
// WebKitGTK does not tell the receiver which frame sent a message, so the
// check is made where the message starts: the channel exists only in a script
// world of our own, and the one script in that world is injected into the
// app's main frame alone. Page scripts (and any sub-frame) reach the channel
// only through that script, which forwards calls of its own document. The
// receiver still checks that the view shows the app and that the message
// carries this process's token, which only that script knows.
//
// Answers travel back as the reply's error text, never as a script value.
// Building a script value in the UI process (webkit_script_message_reply_
// return_value) corrupts WebKitGTK 2.50's heap every few dozen to few hundred
// replies of some kilobytes, and the program dies in a later, unrelated free;
// the error text is a plain string that never meets a script engine on this
// side. The bridge world's script tells an answer (JSON text, which starts
// with "{") from a failure of the channel itself.
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "src/core/json.hpp"
#include "src/router/list_sink.hpp"
#include "src/runtime/host.hpp"

namespace kv::shell {

// Above this size an answer waits in the reply store and the page takes it
// in pieces of at most kReplyPiece: the UI thread converts and copies each
// text it sends in one go, and a piece this size takes it a millisecond or
// two.
inline constexpr std::size_t kLargeReply = 256 * 1024;
inline constexpr std::size_t kReplyPiece = 1024 * 1024;

// The pending reply of one page call. Any thread may answer it; the answer
// is delivered on the main thread. Dropped unanswered, the page's promise
// resolves without a value, which the page interface reports as an error.
class PageReply final : public CallReply, public ListSink {
 public:
  explicit PageReply(WebKitScriptMessageReply* reply);
  ~PageReply();
  PageReply(const PageReply&) = delete;
  PageReply& operator=(const PageReply&) = delete;

  // Up to kLargeReply the text goes through the channel; a larger one waits
  // in the reply store and the channel carries {"large": id}.
  void ok_text(std::string reply) override;
  void error(const std::string& text) override;

  // A long list's first part opens a stream in the reply store and answers
  // the call with {"large": id, "list": true}; the page then takes the parts
  // as they come, and ok_text() or error() ends the stream.
  ListSink* list_sink() override { return this; }

  // Answers with `text` as it is, once (a piece of a large answer).
  void send(std::string text);

 protected:
  void take(std::string part) override;

 private:
  // Referenced, used and released on the main thread only.
  WebKitScriptMessageReply* reply_;
  std::atomic<bool> answered_{false};
  // The command's thread opens, fills and ends the stream.
  std::string stream_;
  bool stream_ended_ = false;
};

using CallHandler = std::function<void(const std::string& name, Json args, Responder reply)>;

class PageBridge {
 public:
  // Installs the page interface and the channel into `manager`.
  PageBridge(WebKitUserContentManager* manager, CallHandler handler);
  ~PageBridge();
  PageBridge(const PageBridge&) = delete;
  PageBridge& operator=(const PageBridge&) = delete;

  // The view whose page may call; messages while it shows another origin are
  // dropped. Large answers still waiting are dropped whenever it loads a
  // page: the page that would fetch them is gone.
  void attach(WebKitWebView* view);

  // Delivers a back-end event to the page's listeners (main thread).
  void dispatch_event(const std::string& event, const Json& payload, const Json& listeners);

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer self);

  WebKitUserContentManager* manager_;
  CallHandler handler_;
  WebKitWebView* view_ = nullptr;
  std::string token_;
  gulong signal_ = 0;
  gulong load_signal_ = 0;
};

// The page's script that defines window.__KELVARION__.
std::string page_interface_script();

// The script of the bridge's own world, which alone can post to the channel,
// with this process's `token`.
std::string bridge_world_script(const std::string& token);

}  // namespace kv::shell
