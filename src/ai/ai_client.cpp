/*
 * Sends one chat request over HTTP and extracts the answer text from the reply. The provider name
 * selects one of two API shapes, and that single choice decides the URL, the key header, the
 * request body and the reply reader, so these must stay in step. Transport failures, bad statuses,
 * unreadable bodies and blank answers are checked in that order, and each leaves as an AiError. No
 * state is kept between calls.
 */
#include "src/ai/ai_client.hpp"

#include <algorithm>

#include "src/net/http_status.hpp"
#include "src/core/utf8.hpp"
#include "src/core/json.hpp"
#include "src/core/text.hpp"

namespace kv {
namespace {

// Counted in code points: 200 of them take at most 800 bytes of UTF-8, well within the byte limit
// below.
constexpr size_t kErrorBodyChars = 200;
// Enough bytes for kErrorBodyChars characters of any UTF-8 text; the rest of
// an error body is never read.
constexpr size_t kErrorBodyBytes = 4096;
// A review answer is a few pages of text; a reply far beyond that is not one
// we can use, and is never held whole in memory.
constexpr size_t kAnswerBodyBytes = 16u << 20;

std::string dump_compact(const Json& j) {
  // The replace handler turns invalid UTF-8 in a prompt into U+FFFD, where the default handler
  // would throw.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string chat_completions_body(const AiChatInput& in) {
  Json system = Json::object();
  system["role"] = "system";
  system["content"] = in.system;
  Json user = Json::object();
  user["role"] = "user";
  user["content"] = in.user;
  Json body = Json::object();
  body["model"] = in.model;
  body["messages"] = Json::array({system, user});
  body["stream"] = false;
  body["temperature"] = in.temperature;
  return dump_compact(body);
}

// Members in ascending byte order of their names, as the API documents them.
std::string messages_body(const AiChatInput& in) {
  Json message = Json::object();
  message["content"] = in.user;
  message["role"] = "user";
  Json body = Json::object();
  // The messages API requires a token limit, so one is sent here while the chat-completions body
  // has none.
  body["max_tokens"] = 4096;
  body["messages"] = Json::array({message});
  body["model"] = in.model;
  // The system text is a member of its own in this API, not an entry in the message list.
  body["system"] = in.system;
  // The messages API takes temperatures up to 1.0, so 1.3 goes out as 1.0 and 0.7 is unchanged.
  body["temperature"] = std::min(in.temperature, 1.0);
  return dump_compact(body);
}

[[noreturn]] void unreadable(const std::string& reason) {
  throw AiError::request("解析响应失败: " + reason);
}

// Reads {"choices":[{"message":{"content":...}}]} strictly: every choice must
// have the shape, although only the first one is used.
std::optional<std::string> chat_answer(const Json& root) {
  if (!root.is_object()) throw_invalid_type(root, "struct ChatResponse");
  auto choices = root.find("choices");
  if (choices == root.end()) throw JsonReadError("missing field `choices`");
  if (!choices->is_array()) throw_invalid_type(*choices, "a sequence");
  // Stays empty for an empty choices array, which the caller then reports as an invalid response
  // instead of a parse failure.
  std::optional<std::string> first;
  for (size_t i = 0; i < choices->size(); ++i) {
    const Json& choice = (*choices)[i];
    if (!choice.is_object()) throw_invalid_type(choice, "struct ChatChoice");
    auto message = choice.find("message");
    if (message == choice.end()) throw JsonReadError("missing field `message`");
    if (!message->is_object()) throw_invalid_type(*message, "struct ChatMessageResp");
    auto content = message->find("content");
    std::optional<std::string> text =
        read_optional_text(content == message->end() ? nullptr : &*content);
    if (i == 0) first = std::move(text);
  }
  return first;
}

// Takes the text of the first content block. Unlike the chat-completions reader it does not throw
// on a wrong shape: any mismatch gives no value, which ends as InvalidResponse, not as a Request
// error.
std::optional<std::string> messages_answer(const Json& root) {
  if (!root.is_object()) return std::nullopt;
  auto content = root.find("content");
  if (content == root.end() || !content->is_array() || content->empty()) return std::nullopt;
  const Json& first = content->front();
  if (!first.is_object()) return std::nullopt;
  auto text = first.find("text");
  if (text == first.end() || !text->is_string()) return std::nullopt;
  return text->get<std::string>();
}

}  // namespace

http::ClientOptions own_provider_client_options() {
  http::ClientOptions options;
  options.limits.head = std::chrono::seconds(90);
  options.limits.body = std::chrono::seconds(90);
  return options;
}

std::string ai_chat_request(const AiChatInput& input, const http::ClientOptions& options) {
  const bool messages_api = input.provider == "anthropic";
  // Trailing slashes are dropped from a copy so the joined path has just one: a base ending in
  // "/v1//" becomes "/v1/chat/completions".
  std::string base = input.base_url;
  while (!base.empty() && base.back() == '/') base.pop_back();

  http::Request request;
  request.method = "POST";
  request.max_body_bytes = kAnswerBodyBytes;
  if (messages_api) {
    request.url = base + "/messages";
    request.headers = {{"x-api-key", input.api_key, true},
                       {"anthropic-version", "2023-06-01"},
                       {"Content-Type", "application/json"}};
    request.body = messages_body(input);
  } else {
    request.url = base + "/chat/completions";
    request.bearer_token = input.api_key;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = chat_completions_body(input);
  }

  std::unique_ptr<http::Response> response;
  try {
    response = http::Client(options).send(request);
  } catch (const http::Error& e) {
    throw AiError::request(e.what());
  }

  const long status = response->status();
  // These two statuses have error kinds of their own, so they are tested before the general check,
  // and their bodies are not read.
  if (status == 401) throw AiError::unauthorized();
  if (status == 402) throw AiError::insufficient_balance();
  // Any status outside 200 to 299 fails, including a redirect that reaches this point.
  if (status < 200 || status > 299) {
    std::string text;
    try {
      text = utf8::decode_lossy(response->read_body_start(kErrorBodyBytes));
    } catch (const http::Error&) {
      // A failed read of the error body must not hide the status, so the message then ends after
      // the colon.
      text.clear();
    }
    throw AiError::request("HTTP " + http::status_text(status) + ": " +
                           utf8::first_chars(text, kErrorBodyChars));
  }

  std::string body;
  try {
    body = response->read_body();
  } catch (const http::Error& e) {
    unreadable(e.what());
  }

  std::optional<std::string> answer;
  try {
    // Only the chat-completions reading refuses a repeated member it reads;
    // a messages reply keeps its last copy, as it always has.
    answer = messages_api ? messages_answer(parse_json_reading(body, {}))
                          : chat_answer(parse_json_reading(body, {{"choices", "[]", "message", "content"}}));
  } catch (const JsonReadError& e) {
    unreadable(e.what());
  }
  // Trimming serves only the blank test; an answer with surrounding spaces is returned with them.
  if (!answer || trim_unicode(*answer).empty()) throw AiError::invalid_response();
  return *answer;
}

}  // namespace kv
