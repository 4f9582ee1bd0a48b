#include "tests/support/qor/qor_fixture.hpp"

#include <fstream>

#include "src/qor/client/account_calls.hpp"
#include "src/qor/crypto/encoding.hpp"
#include "src/qor/engine/state_file.hpp"
#include "src/secrets/master_key.hpp"

namespace kv::test {

QorHome::QorHome() {
  env_.set("DBUS_SESSION_BUS_ADDRESS", "disabled:");
  env_.set("XDG_CONFIG_HOME", (dir_.path() / "config").string());
  // Runs once the environment points at this test's folders, so that keys looked up from here on
  // are not those of an earlier test.
  secrets::forget_master_keys();
  std::filesystem::create_directories(data());
}

// The body runs before the members are destroyed, so the keys are dropped while the test's
// environment and folder are still in place.
QorHome::~QorHome() { secrets::forget_master_keys(); }

std::filesystem::path QorHome::session_file() const { return data() / qor::kStateFileName; }

void QorHome::write_session(const qor::QorState& state) const { qor::write_state_file(state, session_file()); }

qor::QorState QorHome::read_session() const { return qor::read_state_file(session_file()); }

bool QorHome::session_file_exists() const { return std::filesystem::exists(session_file()); }

// Returns the raw bytes of the file, without parsing. A missing file gives an empty string, not an
// error.
std::string QorHome::session_text() const {
  std::ifstream in(session_file(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

StandinAccount put_account(const QorStandin& standin, const std::string& email, const std::string& password,
                           bool e2e, bool wrapped) {
  StandinAccount a;
  a.email = email;
  a.password = password;
  a.e2e = e2e;
  a.salt1 = qor::random_salt_hex();
  a.salt2 = qor::random_salt_hex();
  // The password and salt1 give the key-encryption key, and that key with salt2 gives the auth
  // key. The service receives the auth key and the salts but not the password.
  const qor::Key32 kek = qor::derive_key(password, a.salt1);
  a.auth_key = qor::hmac_sha256_hex(kek, a.salt2);
  a.data_key = qor::random_data_key();
  // The random data key reaches the service only in wrapped form. Without wrapping, the field is
  // sent empty, and the caller still gets the data key in the result.
  if (wrapped) a.wrapped_dek_kek = qor::wrap_data_key(a.data_key, kek);
  standin.put_account({{"email", a.email},
                       {"auth_key", a.auth_key},
                       {"salt1", a.salt1},
                       {"salt2", a.salt2},
                       {"wrapped_dek_kek", a.wrapped_dek_kek},
                       {"e2e", e2e}});
  return a;
}

qor::EngineOptions test_engine_options(http::Cancellation* cancellation) {
  qor::EngineOptions options;
  options.http.limits.head = std::chrono::seconds(5);
  options.http.limits.body = std::chrono::seconds(5);
  // The pointer is stored as it is, so the test's cancellation object must outlive the requests
  // made with these options.
  options.http.cancellation = cancellation;
  options.device_facts = [] { return qor::DeviceFacts{"test-host", "Debian GNU/Linux 12 (bookworm)"}; };
  return options;
}

qor::QorState signed_in_session(const QorStandin& standin, const StandinAccount& account,
                                const std::string& device_id) {
  qor::ApiClient client(standin.base_url(), std::make_shared<const http::Client>(qor::account_http_options()));
  qor::LoginResponse reply =
      qor::api_login(client, {account.email, account.auth_key, device_id, "test-host", "desktop"});
  // Only the two tokens come from the reply; the salts, keys and e2e flag are copied from the
  // account. The device id is the one sent in the login, so session and tokens name the same
  // device.
  qor::QorState s;
  s.server_url = standin.base_url();
  s.email = account.email;
  s.device_id = device_id;
  s.salt1 = account.salt1;
  s.salt2 = account.salt2;
  s.auth_key = account.auth_key;
  s.wrapped_dek_kek = account.wrapped_dek_kek;
  s.access_token = reply.access_token;
  s.refresh_token = reply.refresh_token;
  s.e2e = account.e2e;
  return s;
}

}  // namespace kv::test
