/*
 * Carries the page's calls to a handler, and answers and events back to the page. PageBridge
 * injects a script into a world apart, and on_message turns what arrives from there into a page
 * mark, a request for a piece of a large answer, or a command for the handler. A PageReply keeps
 * WebKit's reply until some thread answers, and gives it up on the main thread. Large answers wait
 * in the store behind large_replies(), which a timer and a page load clear. Without an attached
 * view, calls and events are dropped.
 */
#include "platform/linux/page_bridge.hpp"

#include <atomic>

#include "platform/linux/asset_server.hpp"
#include "platform/linux/heap_trim.hpp"
#include "platform/linux/main_thread.hpp"
#include "platform/linux/page_marks.hpp"
#include "platform/linux/ports/harness.hpp"
#include "src/core/utf8.hpp"
#include "src/core/uuid.hpp"

namespace kv::shell {
namespace {

constexpr char kChannel[] = "kelvarion";
constexpr char kBridgeWorld[] = "kelvarion-bridge";

// Runs in the bridge world of the main frame only; it is the one script that
// can reach the channel. It answers every call it takes exactly once, in the
// document events the page's transport (web/src/channel/documentTransport.ts)
// listens to: "kelvarion:answer-to" with the call's id, then
// "kelvarion:reply" or "kelvarion:failure" with the text.
constexpr char kBridgeWorldScript[] = R"JS((() => {
  if (window.top !== window || !location.href.startsWith("@ORIGIN@/")) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.kelvarion;
  if (!channel) return;
  const post = channel.postMessage.bind(channel);
  const token = "@TOKEN@";
  const answer = (type, id, text) => {
    document.dispatchEvent(new CustomEvent("kelvarion:answer-to", { detail: String(id) }));
    document.dispatchEvent(new CustomEvent(type, { detail: text }));
  };

  document.addEventListener("kelvarion:call", async (event) => {
    if (typeof event.detail !== "string") return;
    let call;
    try {
      call = JSON.parse(event.detail);
    } catch (e) {
      return;
    }
    if (!call || !Number.isSafeInteger(call.id)) return;
    const piece = typeof call.piece === "string";
    const message = piece ? { token, piece: call.piece } : { token, cmd: call.cmd, args: call.args };
    try {
      // Resolves only when the receiver never answered (with undefined).
      const reply = await post(JSON.stringify(message));
      answer("kelvarion:reply", call.id, typeof reply === "string" ? reply : "");
    } catch (e) {
      // Answers come as the error text; anything else is the channel's own.
      const text = (e && e.message) ? String(e.message) : String(e);
      const answered = piece ? "+.!".includes(text[0] || " ") : text.startsWith("{");
      answer(answered ? "kelvarion:reply" : "kelvarion:failure", call.id, text);
    }
  });
})();)JS";

// The search resumes behind the inserted value, so a value that holds the marker itself is not
// replaced again. The marker must not be empty.
void replace_all(std::string& text, const std::string& marker, const std::string& value) {
  for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + value.size()))
    text.replace(at, marker.size(), value);
}

std::atomic<bool> g_first_ok{false};

// One sweep per stored answer, just after its time is up; the main loop
// frees what nobody took.
void schedule_sweep() {
  g_timeout_add_seconds_full(
      G_PRIORITY_LOW, static_cast<guint>(ReplyStore::kKeep.count() + 1),
      [](gpointer) {
        large_replies().drop_expired();
        trim_heap_soon();
        return G_SOURCE_REMOVE;
      },
      nullptr, nullptr);
}

}  // namespace

// In the script a slash follows the origin, so the address test does not match a longer host name
// that starts alike. The token is pasted between quotes as it is and must hold no quote or
// backslash; the constructor passes a UUID.
std::string bridge_world_script(const std::string& token) {
  std::string script = kBridgeWorldScript;
  replace_all(script, "@ORIGIN@", kAppOrigin);
  replace_all(script, "@TOKEN@", token);
  return script;
}

// The extra reference keeps WebKit's reply alive after on_message returns. It is given up once: by
// deliver's job when there was an answer, else by the destructor.
PageReply::PageReply(WebKitScriptMessageReply* reply)
    : ChannelReply(large_replies()), reply_(webkit_script_message_reply_ref(reply)) {}

PageReply::~PageReply() {
  if (answered()) return;
  // Released unanswered, WebKit answers the page with undefined.
  WebKitScriptMessageReply* reply = reply_;
  if (on_main_thread()) webkit_script_message_reply_unref(reply);
  else post_to_main([reply] { webkit_script_message_reply_unref(reply); });
}

void PageReply::ok_text(std::string reply) {
  // exchange returns false to one caller alone, so the note is written once even when answers come
  // from several threads.
  if (!g_first_ok.exchange(true)) platform::harness_note("first-invoke-ok");
  ChannelReply::ok_text(std::move(reply));
}

void PageReply::deliver(std::string text) {
  // WebKit reads the text as UTF-8 and takes one that is not for no text at
  // all, which it then fails on. The core's answers are always valid; this
  // keeps any other caller's from ending the program.
  if (!utf8::is_valid(text)) text = utf8::decode_lossy(text);
  // Copied out of the object, since the last Responder may be dropped, and this object with it,
  // before the main thread gets to the job.
  WebKitScriptMessageReply* reply = reply_;
  post_to_main([reply, text = std::move(text)] {
    webkit_script_message_reply_return_error_message(reply, text.c_str());
    webkit_script_message_reply_unref(reply);
  });
}

void PageReply::stored() { schedule_sweep(); }

void PageReply::released() { trim_heap_soon(); }

// Create the bridge before the view loads the page: the scripts run at document start, so a
// document already loaded would have no channel.
PageBridge::PageBridge(WebKitUserContentManager* manager, CallHandler handler)
    : manager_(static_cast<WebKitUserContentManager*>(g_object_ref(manager))),
      handler_(std::move(handler)),
      token_(new_uuid_v4()) {
  const std::string origin_pattern = std::string(kAppOrigin) + "/*";
  const char* allow[] = {origin_pattern.c_str(), nullptr};
  WebKitUserScript* bridge = webkit_user_script_new_for_world(
      bridge_world_script(token_).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, allow, nullptr);
  webkit_user_content_manager_add_script(manager_, bridge);
  webkit_user_script_unref(bridge);
  if (auto marks = page_marks_script(token_)) {
    WebKitUserScript* watcher = webkit_user_script_new_for_world(
        marks->c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, allow, nullptr);
    webkit_user_content_manager_add_script(manager_, watcher);
    webkit_user_script_unref(watcher);
  }
  webkit_user_content_manager_register_script_message_handler_with_reply(manager_, kChannel,
                                                                         kBridgeWorld);
  signal_ = g_signal_connect(manager_, "script-message-with-reply-received::kelvarion",
                             G_CALLBACK(on_message), this);
}

// Null detaches, after which calls and events are dropped. The view is held without a reference,
// so pass null here before it is destroyed if the bridge lives on.
void PageBridge::attach(WebKitWebView* view) {
  if (view_ && load_signal_) g_signal_handler_disconnect(view_, load_signal_);
  load_signal_ = 0;
  view_ = view;
  if (!view_) return;
  load_signal_ = g_signal_connect(view_, "load-changed",
                                  G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                                    // Committed is the moment the new document replaces the old
                                    // one. Before that the load could still fail and leave the old
                                    // page in place, with its large answers gone.
                                    if (event != WEBKIT_LOAD_COMMITTED) return;
                                    large_replies().drop_all();
                                    trim_heap_soon();
                                  }),
                                  nullptr);
}

PageBridge::~PageBridge() {
  g_signal_handler_disconnect(manager_, signal_);
  g_object_unref(manager_);
}

// FALSE leaves the message unanswered, so the bridge script's await ends with undefined and the
// page gets an empty reply. The view's address, the value's type, the JSON and the token are
// checked in turn before the message is acted on.
gboolean PageBridge::on_message(WebKitUserContentManager*, JSCValue* value,
                                WebKitScriptMessageReply* reply, gpointer self_ptr) {
  auto* self = static_cast<PageBridge*>(self_ptr);
  const char* uri = self->view_ ? webkit_web_view_get_uri(self->view_) : nullptr;
  if (!uri || !is_app_uri(uri) || !jsc_value_is_string(value)) return FALSE;
  char* raw = jsc_value_to_string(value);
  std::string text = raw ? raw : "";
  g_free(raw);

  Json message;
  try {
    message = parse_json(text);
  } catch (const std::exception&) {
    return FALSE;
  }
  if (!message.is_object() || !message.contains("token") || message["token"] != self->token_)
    return FALSE;
  if (message.contains("mark") && message["mark"].is_string()) {
    note_page_mark(message["mark"].get<std::string>());
    return FALSE;
  }
  if (message.contains("piece") && message["piece"].is_string()) {
    answer_piece(large_replies(), message["piece"].get<std::string>(),
                 std::make_shared<PageReply>(reply));
    return TRUE;
  }
  if (!message.contains("cmd") || !message["cmd"].is_string()) return FALSE;

  auto responder = std::make_shared<PageReply>(reply);
  // JSON.stringify leaves out `args` when the page gave none, so a missing member becomes an empty
  // object; a null stays null.
  Json args = message.contains("args") ? std::move(message["args"]) : Json::object();
  self->handler_(message["cmd"].get<std::string>(), std::move(args), std::move(responder));
  return TRUE;
}

void PageBridge::dispatch_event(const std::string& event, const Json& payload,
                                const Json& listeners) {
  if (!view_ || listeners.empty()) return;
  const char* uri = webkit_web_view_get_uri(view_);
  if (!uri || !is_app_uri(uri)) return;
  Json message = Json::object();
  message["event"] = event;
  message["payload"] = payload;
  message["handlers"] = listeners;
  // The guard skips the call while the front end's script has not yet set up its interface.
  // Invalid UTF-8 in the payload is written as the replacement character, where a strict dump
  // would throw.
  std::string script = "window.__KELVARION__ && window.__KELVARION__.__deliver(" +
                       message.dump(-1, ' ', false, Json::error_handler_t::replace) + ");";
  // The null world name picks the page's own world, where __KELVARION__ lives, and not the
  // bridge's. The result is not awaited.
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

}  // namespace kv::shell
