#pragma once
// The WebKitGTK transport of the page channel (src/runtime/page_channel.hpp)
// and its origin check. The page interface window.__KELVARION__ is the front
// end's own script (web/src/channel), which the page runs before anything
// else; it reaches the back end through document events that a script of
// our own, in a script world apart, turns into script messages with reply.
// Each call is answered exactly once.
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
// with "{", or a marked piece) from a failure of the channel itself.
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "src/core/json.hpp"
#include "src/runtime/host.hpp"
#include "src/runtime/page_channel.hpp"

namespace kv::shell {

// The pending reply of one page call, answered through its script message.
// Dropped unanswered, the page's promise resolves without a value, which the
// page interface reports as an error.
class PageReply final : public ChannelReply {
 public:
  explicit PageReply(WebKitScriptMessageReply* reply);
  ~PageReply() override;

  void ok_text(std::string reply) override;

 protected:
  // Delivered on the main thread.
  void deliver(std::string text) override;
  void stored() override;
  void released() override;

 private:
  // Referenced, used and released on the main thread only.
  WebKitScriptMessageReply* reply_;
};

using CallHandler = std::function<void(const std::string& name, Json args, Responder reply)>;

class PageBridge {
 public:
  // Installs the channel into `manager`: the bridge world's script and the
  // message handler.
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

// The script of the bridge's own world, which alone can post to the channel,
// with this process's `token`.
std::string bridge_world_script(const std::string& token);

}  // namespace kv::shell
