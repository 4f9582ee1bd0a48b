#include "platform/linux/page_bridge.hpp"

#include <atomic>

#include "platform/linux/asset_server.hpp"
#include "platform/linux/heap_trim.hpp"
#include "platform/linux/main_thread.hpp"
#include "platform/linux/page_marks.hpp"
#include "platform/linux/ports/harness.hpp"
#include "platform/linux/reply_store.hpp"
#include "src/core/json_text.hpp"
#include "src/core/utf8.hpp"
#include "src/core/uuid.hpp"

namespace kv::shell {
namespace {

constexpr char kChannel[] = "kelvarion";
constexpr char kBridgeWorld[] = "kelvarion-bridge";

// Kept small and dependency-free: it runs before any page script. Calls go to
// the bridge world as "kelvarion:call" events on the document; each answer
// comes back as "kelvarion:answer-to" (the call's id) followed at once by
// "kelvarion:reply" (the JSON text {"ok": value}, {"error": text} or
// {"large": id}, or a piece of a large answer) or "kelvarion:failure" (the
// channel's own error). The id travels apart so that a long text crosses as
// it is: joined to anything, it would be copied once more. Only strings cross
// between the worlds. A rejection is always the one error text, never an
// Error object.
constexpr char kPageInterface[] = R"JS((() => {
  if (window.__KELVARION__) return;
  const has = (o, key) => Object.prototype.hasOwnProperty.call(o, key);
  const pending = new Map();
  let nextCall = 1;
  const callbacks = new Map();
  let nextCallback = 1;

  let answerTo = null;
  function settle(event, failed) {
    const id = answerTo;
    answerTo = null;
    const text = event.detail;
    if (typeof text !== "string") return;
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    if (failed) call.reject(text);
    else call.resolve(text);
  }
  document.addEventListener("kelvarion:answer-to", (e) => {
    answerTo = typeof e.detail === "string" ? Number(e.detail) : null;
  });
  document.addEventListener("kelvarion:reply", (e) => settle(e, false));
  document.addEventListener("kelvarion:failure", (e) => settle(e, true));

  // One message through the bridge world; resolves with the answer's text.
  function exchange(message) {
    const id = nextCall++;
    const detail = JSON.stringify({ ...message, id });
    return new Promise((resolve, reject) => {
      pending.set(id, { resolve, reject });
      document.dispatchEvent(new CustomEvent("kelvarion:call", { detail }));
    });
  }

  async function invoke(cmd, args) {
    const name = String(cmd);
    const reply = await exchange({ cmd: name, args: args === undefined ? {} : args });
    if (typeof reply !== "string" || reply === "") throw `command ${name} ended without a reply`;
    let r = JSON.parse(reply);
    if (has(r, "large")) r = await takeLarge(name, r.large, r.list === true);
    if (has(r, "error")) throw r.error;
    return r.ok;
  }

  // A large answer comes as {"large": id}: it waits in the back end, once,
  // and is taken piece by piece: "+" and a piece, then "." and the last one,
  // or "!" and the answer the command ended with instead. A whole answer's
  // pieces are joined and parsed here, in the page's process. A list's
  // ("list": true) are runs of whole elements, each parsed as it comes
  // while the command still writes the rest.
  async function takeLarge(name, id, list) {
    const failed = `command ${name}: its reply could not be read`;
    const parsed = (text) => {
      try {
        return JSON.parse(text);
      } catch (e) {
        throw failed;
      }
    };
    const pieces = [];
    const ask = () => {
      const asked = exchange({ piece: String(id) });
      asked.catch(() => {});  // read by the loop, unless a parse failed first
      return asked;
    };
    let next = ask();
    for (;;) {
      let piece;
      try {
        piece = await next;
      } catch (e) {
        throw failed;
      }
      const mark = typeof piece === "string" ? piece[0] : "";
      if (mark === "!") return parsed(piece.slice(1));
      if (mark !== "+" && mark !== ".") throw failed;
      // The next piece is on its way while this one is read.
      if (mark === "+") next = ask();
      const body = piece.slice(1);
      if (!list) pieces.push(body);
      else if (body !== "") pieces.push(parsed("[" + body + "]"));
      if (mark === ".") break;
    }
    if (list) return { ok: [].concat(...pieces) };
    // The pieces are let go before the parse: it allocates as much again,
    // and may collect them on the way.
    const text = pieces.join("");
    pieces.length = 0;
    return parsed(text);
  }

  function listen(event, handler) {
    const id = nextCallback++;
    callbacks.set(id, handler);
    const registered = invoke("plugin:event|listen", { event, target: { kind: "Any" }, handler: id });
    registered.catch(() => callbacks.delete(id));
    const unlisten = () => {
      callbacks.delete(id);
      return registered.then((eventId) => invoke("plugin:event|unlisten", { event, eventId }), () => null);
    };
    unlisten.ready = registered;
    return unlisten;
  }

  function deliver(message) {
    for (const id of message.handlers) {
      const handler = callbacks.get(id);
      if (!handler) continue;
      try { handler(message.payload); } catch (e) { console.error(e); }
    }
  }

  Object.defineProperty(window, "__KELVARION__", {
    value: Object.freeze({ invoke, listen, __deliver: deliver }),
    writable: false, configurable: false, enumerable: false,
  });
})();)JS";

// Runs in the bridge world of the main frame only; it is the one script that
// can reach the channel. It answers every call it takes exactly once.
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

std::string page_interface_script() { return kPageInterface; }

std::string bridge_world_script(const std::string& token) {
  std::string script = kBridgeWorldScript;
  replace_all(script, "@ORIGIN@", kAppOrigin);
  replace_all(script, "@TOKEN@", token);
  return script;
}

PageReply::PageReply(WebKitScriptMessageReply* reply)
    : reply_(webkit_script_message_reply_ref(reply)) {}

PageReply::~PageReply() {
  // A stream whose command stopped without an answer must still end: the
  // page is waiting on it.
  if (!stream_.empty() && !stream_ended_) large_replies().fail(stream_, "");
  if (answered_.exchange(true)) return;
  // Released unanswered, WebKit answers the page with undefined.
  WebKitScriptMessageReply* reply = reply_;
  if (on_main_thread()) webkit_script_message_reply_unref(reply);
  else post_to_main([reply] { webkit_script_message_reply_unref(reply); });
}

void PageReply::ok_text(std::string reply) {
  if (!g_first_ok.exchange(true)) platform::harness_note("first-invoke-ok");
  if (!stream_.empty()) {
    stream_ended_ = true;
    large_replies().close(stream_);
    trim_heap_soon();
    return;
  }
  if (reply.size() <= kLargeReply) {
    send(std::move(reply));
    return;
  }
  if (answered_.load()) return;
  // In ASCII alone the page's side keeps it in one byte per character,
  // which halves what it copies and parses there. Long lists are written so.
  if (!is_ascii(reply)) reply = json_ascii_only(reply);
  std::string id = large_replies().put(std::move(reply));
  schedule_sweep();
  send(R"({"large":")" + id + R"("})");
  // The command's value is freed by now; the text itself goes once taken.
  trim_heap_soon();
}

namespace {

// A piece goes as its mark and its text: "+" more to come, "." the last,
// "!" the answer the command ended with instead.
void answer_piece(WebKitScriptMessageReply* message, std::string_view id) {
  auto reply = std::make_shared<PageReply>(message);
  large_replies().take(id, kReplyPiece, [reply](std::optional<ReplyStore::Piece> piece) {
    if (!piece) {
      reply->send("no such reply");
      return;
    }
    using Kind = ReplyStore::Piece::Kind;
    std::string text;
    text.reserve(piece->text.size() + 1);
    text += piece->kind == Kind::More ? '+' : piece->kind == Kind::Last ? '.' : '!';
    text += piece->text;
    piece->text = std::string();
    reply->send(std::move(text));
    if (piece->kind != Kind::More) trim_heap_soon();
  });
}

}  // namespace

void PageReply::error(const std::string& text) {
  if (!stream_.empty()) {
    stream_ended_ = true;
    large_replies().fail(stream_, error_reply_text(text));
    return;
  }
  send(error_reply_text(text));
}

void PageReply::take(std::string part) {
  if (stream_.empty()) {
    stream_ = large_replies().open();
    schedule_sweep();
    send(R"({"large":")" + stream_ + R"(","list":true})");
  }
  large_replies().append(stream_, std::move(part));
}

void PageReply::send(std::string text) {
  if (answered_.exchange(true)) return;
  // WebKit reads the text as UTF-8 and takes one that is not for no text at
  // all, which it then fails on. The core's answers are always valid; this
  // keeps any other caller's from ending the program.
  if (!utf8::is_valid(text)) text = utf8::decode_lossy(text);
  WebKitScriptMessageReply* reply = reply_;
  post_to_main([reply, text = std::move(text)] {
    webkit_script_message_reply_return_error_message(reply, text.c_str());
    webkit_script_message_reply_unref(reply);
  });
}

PageBridge::PageBridge(WebKitUserContentManager* manager, CallHandler handler)
    : manager_(static_cast<WebKitUserContentManager*>(g_object_ref(manager))),
      handler_(std::move(handler)),
      token_(new_uuid_v4()) {
  const std::string origin_pattern = std::string(kAppOrigin) + "/*";
  const char* allow[] = {origin_pattern.c_str(), nullptr};
  WebKitUserScript* page = webkit_user_script_new(
      page_interface_script().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(manager_, page);
  webkit_user_script_unref(page);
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

void PageBridge::attach(WebKitWebView* view) {
  if (view_ && load_signal_) g_signal_handler_disconnect(view_, load_signal_);
  load_signal_ = 0;
  view_ = view;
  if (!view_) return;
  load_signal_ = g_signal_connect(view_, "load-changed",
                                  G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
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
    answer_piece(reply, message["piece"].get<std::string>());
    return TRUE;
  }
  if (!message.contains("cmd") || !message["cmd"].is_string()) return FALSE;

  auto responder = std::make_shared<PageReply>(reply);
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
  std::string script = "window.__KELVARION__ && window.__KELVARION__.__deliver(" +
                       message.dump(-1, ' ', false, Json::error_handler_t::replace) + ");";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

}  // namespace kv::shell
