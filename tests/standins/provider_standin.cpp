/*
 * Plays an AI provider over HTTP: the end of the request path picks one of two wire formats, and
 * the mode set by the test picks the outcome. The server calls respond() for a request, which
 * checks the route first, then raw mode, then the key, and only then the remaining modes. The
 * setters and respond() share one mutex, because a test may change settings while the server's
 * threads are answering. A change therefore applies to requests answered after it.
 */
#include "tests/standins/provider_standin.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace kv::test {
namespace {

using nlohmann::ordered_json;

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Echoes the model the client asked for. A body that is not JSON, or has no string under "model",
// falls back to "standin" instead of failing the exchange.
std::string model_of(const ReceivedRequest& req) {
  try {
    auto body = nlohmann::json::parse(req.body);
    if (body.contains("model") && body["model"].is_string()) return body["model"];
  } catch (const std::exception&) {
  }
  return "standin";
}

std::string chat_body(const std::string& model, const std::string& text) {
  ordered_json message = {{"role", "assistant"}, {"content", text}};
  // ordered_json keeps the keys in the order written here, where plain json would sort them. The
  // usage figures agree with each other: 10 + 5 = 15.
  ordered_json body = {
      {"id", "chatcmpl-standin"},
      {"object", "chat.completion"},
      {"created", 1767225600},
      {"model", model},
      {"choices", ordered_json::array({{{"index", 0}, {"message", message}, {"finish_reason", "stop"}}})},
      {"usage", {{"prompt_tokens", 10}, {"completion_tokens", 5}, {"total_tokens", 15}}}};
  return body.dump();
}

std::string messages_body(const std::string& model, const std::string& text) {
  ordered_json body = {
      {"id", "msg_standin"},
      {"type", "message"},
      {"role", "assistant"},
      {"model", model},
      {"content", ordered_json::array({{{"type", "text"}, {"text", text}}})},
      {"stop_reason", "end_turn"},
      {"usage", {{"input_tokens", 10}, {"output_tokens", 5}}}};
  return body.dump();
}

CannedResponse json_response(int status, std::string body) {
  // The values are matched to CannedResponse's fields by position: the last two are no delay and
  // no stall, and announce_length keeps its default of true. Reordering those fields would break
  // this line.
  return {status, {{"Content-Type", "application/json"}}, std::move(body), {}, false};
}

}  // namespace

// The handler holds this, which stays valid because the mutex and server members make the object
// impossible to copy or move.
ProviderStandin::ProviderStandin()
    : server_([this](const ReceivedRequest& r) { return respond(r); }) {}

void ProviderStandin::set_mode(Mode mode) {
  std::lock_guard<std::mutex> lock(mutex_);
  mode_ = mode;
}
void ProviderStandin::set_answer(std::string text) {
  std::lock_guard<std::mutex> lock(mutex_);
  answer_ = std::move(text);
}
void ProviderStandin::set_error_body(std::string body) {
  std::lock_guard<std::mutex> lock(mutex_);
  error_body_ = std::move(body);
}
void ProviderStandin::set_delay(std::chrono::milliseconds delay) {
  std::lock_guard<std::mutex> lock(mutex_);
  delay_ = delay;
}
void ProviderStandin::set_raw(CannedResponse response) {
  std::lock_guard<std::mutex> lock(mutex_);
  raw_ = std::move(response);
}
void ProviderStandin::set_expected_key(std::string key) {
  std::lock_guard<std::mutex> lock(mutex_);
  key_ = std::move(key);
}

ReceivedRequest ProviderStandin::last_request() const {
  auto all = requests();
  if (all.empty()) {
    // Marks the test as failed but lets it go on with an empty request, so the caller needs no
    // check of its own.
    ADD_FAILURE() << "the provider stand-in received no request";
    return {};
  }
  return all.back();
}

CannedResponse ProviderStandin::respond(const ReceivedRequest& req) {
  // Held while the answer is built, not while it is sent: a delay or stall is only noted in the
  // returned response, so the setters need not wait for it.
  std::lock_guard<std::mutex> lock(mutex_);
  // Only the end of the target counts, so any base path works, but a query string after the route
  // leads to the 404.
  const bool chat = ends_with(req.target, "/chat/completions");
  const bool messages = ends_with(req.target, "/messages");
  if (req.method != "POST" || (!chat && !messages))
    return json_response(404, R"({"error":{"message":"no such route"}})");
  // Comes before the key check, so the raw response goes out whatever key was sent, though only on
  // a known route.
  if (mode_ == Mode::Raw) return raw_;

  // The chat route carries the key as "Bearer KEY" in Authorization, the messages route bare in
  // x-api-key. A missing header counts as an empty string.
  std::string given = chat ? req.header("Authorization").value_or("")
                           : req.header("x-api-key").value_or("");
  std::string wanted = chat ? "Bearer " + key_ : key_;
  // A wrong key wins over every mode below, so a test of the 402 or 429 answers must send the
  // expected key.
  if (mode_ == Mode::Unauthorized || given != wanted)
    return json_response(401, R"({"error":{"message":"Authentication Fails","type":"authentication_error"}})");

  auto answer = [&](const std::string& text) {
    const std::string model = model_of(req);
    return json_response(200, chat ? chat_body(model, text) : messages_body(model, text));
  };
  switch (mode_) {
    case Mode::InsufficientBalance:
      return json_response(402, R"({"error":{"message":"Insufficient Balance"}})");
    case Mode::TooManyRequests:
      return json_response(429, error_body_);
    case Mode::NotJson:
      return {200, {{"Content-Type", "text/html"}}, "<html><body>Bad gateway</body></html>", {}, false};
    case Mode::EmptyAnswer:
      return answer("");
    case Mode::SlowHead: {
      CannedResponse r = answer(answer_);
      r.head_delay = delay_;
      return r;
    }
    case Mode::StalledBody: {
      CannedResponse r = answer(answer_);
      r.stall_body = true;
      return r;
    }
    // Only Answer gets here, since Raw and Unauthorized have returned above.
    default:
      return answer(answer_);
  }
}

}  // namespace kv::test
