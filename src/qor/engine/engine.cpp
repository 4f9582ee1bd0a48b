/*
 * Guards the session and its client with one mutex. Readers copy values out under the lock.
 * Changes all pass through update_if, which edits a copy, decides whether the data key may stay,
 * rebuilds the client if needed, installs the copy and writes the file.
 */
#include "src/qor/engine/engine.hpp"

#include "src/qor/engine/state_file.hpp"
#include "src/qor/errors/qor_error.hpp"

namespace kv::qor {
namespace {

QorState load_state(const std::filesystem::path& file) {
  try {
    return read_state_file(file);
  } catch (const QorError&) {
    return QorState{};
  }
}

}  // namespace

// The initialisers depend on the order in which the members are declared: client_for reads
// options_ and http_, and the address comes from session_, so client_ must stay last.
QorEngine::QorEngine(std::filesystem::path session_file, EngineOptions options)
    : session_file_(std::move(session_file)),
      options_(std::move(options)),
      http_(std::make_shared<const http::Client>(options_.http)),
      device_id_(session_file_.parent_path() / "qor-device-id"),
      session_{load_state(session_file_)},
      client_(client_for(session_.state.server_url)) {}

ApiClient QorEngine::client_for(const std::string& server_url) const {
  return ApiClient(server_url.empty() ? options_.default_server_url : server_url, http_);
}

ApiClient QorEngine::client() const {
  std::lock_guard lock(mutex_);
  return client_;
}

QorState QorEngine::state() const {
  std::lock_guard lock(mutex_);
  return session_.state;
}

QorStatus QorEngine::status() const {
  std::lock_guard lock(mutex_);
  const QorState& s = session_.state;
  QorStatus status;
  status.server_url = client_.base_url();
  status.logged_in = s.signed_in();
  // Without end-to-end encryption no key is needed, so such a session, the empty one included,
  // counts as unlocked.
  status.unlocked = session_.data_key_.has_value() || !s.e2e;
  status.e2e = s.e2e;
  if (!s.email.empty()) status.email = s.email;
  status.device_id = s.device_id;
  return status;
}

Key32 QorEngine::current_data_key() const {
  std::lock_guard lock(mutex_);
  if (!session_.data_key_) throw QorError::state("会话已锁定，请先输入密码解锁");
  return *session_.data_key_;
}

std::string QorEngine::require_session() const {
  std::lock_guard lock(mutex_);
  if (session_.state.email.empty()) throw QorError::state("尚未登录");
  return session_.state.email;
}

void QorEngine::update(const std::function<void(Session&)>& edit) {
  update_if([&](Session& session) {
    edit(session);
    return true;
  });
}

bool QorEngine::update_if(const std::function<bool(Session&)>& edit) {
  // The mutex is not recursive: an edit that calls state(), client() or another locking method of
  // this engine would deadlock.
  std::lock_guard lock(mutex_);
  // Working on a copy means an edit that throws or returns false changes nothing.
  Session after = session_;
  // Cleared because the copy inherits the flag from an earlier edit, which would otherwise let an
  // old key survive a change of account.
  after.key_given_ = false;
  if (!edit(after)) return false;
  const QorState& before = session_.state;
  const bool other_account =
      after.state.email != before.email || after.state.wrapped_dek_kek != before.wrapped_dek_kek;
  if (other_account && !after.key_given_) after.data_key_.reset();
  if (after.state.server_url != before.server_url) client_ = client_for(after.state.server_url);
  // `before` refers to session_.state, so every comparison with it has to come ahead of this line.
  session_ = std::move(after);
  write_state_file(session_.state, session_file_);
  return true;
}

}  // namespace kv::qor
