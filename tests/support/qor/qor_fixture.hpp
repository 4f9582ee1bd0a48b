#pragma once
// What the Qor edition's tests share: a private data and configuration
// folder (sealed secrets use a key file there, never the user's keyring),
// the account-service stand-in, engines pointed at it, and accounts put in
// place on it with keys made as the program makes them.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "src/qor/crypto/keys.hpp"
#include "src/qor/engine/engine.hpp"
#include "src/qor/engine/qor_state.hpp"
#include "tests/standins/qor_standin.hpp"
#include "tests/support/env_guard.hpp"
#include "tests/support/test_support.hpp"

namespace kv::test {

// A throw-away data folder and configuration folder for one test.
class QorHome {
 public:
  QorHome();
  ~QorHome();
  QorHome(const QorHome&) = delete;
  QorHome& operator=(const QorHome&) = delete;

  std::filesystem::path data() const { return dir_.path() / "data"; }
  std::filesystem::path session_file() const;
  // The session file as the program would have written it.
  void write_session(const qor::QorState& state) const;
  qor::QorState read_session() const;
  bool session_file_exists() const;
  std::string session_text() const;

 private:
  TempDir dir_;
  EnvGuard env_;
};

// An account as the stand-in holds it, with what the password makes of it.
struct StandinAccount {
  std::string email;
  std::string password;
  std::string salt1, salt2;
  std::string auth_key;
  std::string wrapped_dek_kek;  // empty: the service holds none
  qor::Key32 data_key{};
  bool e2e = true;
};

// Makes the keys of `email` and `password` and puts the verified account on
// the stand-in; `wrapped` false leaves the service without a data key.
StandinAccount put_account(const QorStandin& standin, const std::string& email, const std::string& password,
                           bool e2e = true, bool wrapped = true);

// Engine options for tests: short deadlines, a cancellation group of the
// test's own, and fixed device facts.
qor::EngineOptions test_engine_options(http::Cancellation* cancellation = nullptr);

// The session a sign-in to `account` on `server` leaves, with the tokens the
// stand-in issues for it (one real POST /auth/login).
qor::QorState signed_in_session(const QorStandin& standin, const StandinAccount& account,
                                const std::string& device_id = "dev-1");

}  // namespace kv::test
