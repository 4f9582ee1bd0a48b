#pragma once
// A stand-in AI provider on loopback that speaks both wire formats: POST
// {base}/chat/completions (OpenAI-compatible) and POST {base}/messages
// (Anthropic-style). It checks the API key, records every request and can be
// told to fail in the ways real providers do.
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/standins/loopback_server.hpp"

namespace kv::test {

class ProviderStandin {
 public:
  enum class Mode {
    Answer,               // a normal answer (401 when the key is wrong)
    Unauthorized,         // 401
    InsufficientBalance,  // 402
    TooManyRequests,      // 429 with the error body
    NotJson,              // 200 with an HTML page
    EmptyAnswer,          // 200 with an empty answer text
    SlowHead,             // a normal answer after the delay
    StalledBody,          // 200, half of the body, then nothing
    Raw,                  // the raw response as set
  };

  static constexpr const char* kKey = "sk-standin-key";

  ProviderStandin();

  // "http://127.0.0.1:PORT/v1"
  std::string base_url() const { return server_.origin() + "/v1"; }

  void set_mode(Mode mode);
  void set_answer(std::string text);      // default "stand-in answer"
  void set_error_body(std::string body);  // the 429 body
  void set_delay(std::chrono::milliseconds delay);  // for SlowHead
  void set_raw(CannedResponse response);  // for Raw
  void set_expected_key(std::string key);

  std::vector<ReceivedRequest> requests() const { return server_.requests(); }
  size_t request_count() const { return server_.request_count(); }
  // The most recent request; fails the test when there is none.
  ReceivedRequest last_request() const;

 private:
  CannedResponse respond(const ReceivedRequest& request);

  mutable std::mutex mutex_;
  Mode mode_ = Mode::Answer;
  std::string answer_ = "stand-in answer";
  std::string error_body_ = R"({"error":{"message":"Rate limit reached","type":"rate_limit"}})";
  std::chrono::milliseconds delay_{0};
  CannedResponse raw_;
  std::string key_ = kKey;
  LoopbackServer server_;  // last: it calls respond() until it is gone
};

}  // namespace kv::test
