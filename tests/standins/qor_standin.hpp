#pragma once
// The account-service stand-in (qor_account_standin.py beside this file) as a
// test fixture: started as a subprocess on an ephemeral loopback port, told
// to misbehave through its knobs, asked what it received, and stopped by its
// pid when the fixture goes.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <string>
#include <vector>

#include "src/core/json.hpp"
#include "tests/standins/script_process.hpp"

namespace kv::test {

class QorStandin {
 public:
  // Throws std::runtime_error when the stand-in cannot be started.
  QorStandin();
  ~QorStandin();
  QorStandin(const QorStandin&) = delete;
  QorStandin& operator=(const QorStandin&) = delete;

  int port() const { return port_; }
  std::string base_url() const;  // "http://127.0.0.1:PORT"

  // One knob request; the reply's JSON body.
  Json control(const std::string& method, const std::string& path, const Json& body = nullptr) const;

  // The next `fault["times"]` (default 1) requests of `fault["route"]`
  // misbehave as the stand-in's header describes.
  void fault(const Json& fault) const { control("POST", "/_standin/fault", fault); }
  // Lets the answers held back under `name` (a fault's "hold") go.
  void release(const std::string& name) const { control("POST", "/_standin/release", {{"name", name}}); }
  void expire_access_tokens() const { control("POST", "/_standin/expire-access-tokens"); }
  // An account put in place, verified.
  void put_account(const Json& account) const { control("POST", "/_standin/account", account); }
  void reset() const { control("POST", "/_standin/reset"); }

  // Requests of one route so far ("POST /auth/login").
  int count(const std::string& route) const;
  // Every request received, oldest first: method, path, body, authorization.
  Json requests() const { return control("GET", "/_standin/requests"); }
  std::vector<std::string> log() const;
  Json state() const { return control("GET", "/_standin/state"); }
  // The code the stand-in mailed to `email` at registration.
  std::string verification_code(const std::string& email) const;

 private:
  ScriptProcess process_;
  int port_ = 0;
};

// A test suite sharing one account-service stand-in, started once for the
// whole suite (the stand-in is a process of its own) and reached through
// standin(). Each case resets it as it needs.
class StandinSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { standin_ = new QorStandin(); }
  static void TearDownTestSuite() {
    delete standin_;
    standin_ = nullptr;
  }
  static const QorStandin& standin() { return *standin_; }

 private:
  static inline QorStandin* standin_ = nullptr;
};

}  // namespace kv::test
