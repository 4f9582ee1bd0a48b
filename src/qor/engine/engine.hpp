#pragma once
// The Qor engine: the session record, the account-service client built from
// its server address, and the data key while the session is unlocked, all
// behind one lock. The lock is held for short steps only (copying values
// out, or a change together with the session-file write that follows it),
// never across a request, a key derivation or a host callback.
//
// Every change goes through update(): the engine lock is the session file's
// one ordered writer, so a save never puts an older record over a newer one.
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "src/net/http_client.hpp"
#include "src/qor/client/api_client.hpp"
#include "src/qor/crypto/keys.hpp"
#include "src/qor/engine/build_settings.hpp"
#include "src/qor/engine/device_identity.hpp"
#include "src/qor/engine/qor_state.hpp"

namespace kv::qor {

// Where the session stands, as the page is told.
struct QorStatus {
  std::string server_url;  // the client's base URL: the default when none is set
  bool logged_in = false;  // e-mail, login proof and access token all present
  bool unlocked = true;    // the data key is in memory, or the account has no e2e
  bool e2e = false;
  std::optional<std::string> email;  // none when empty
  std::string device_id;
};

// The record with the data key that belongs to it, as an edit of the
// engine sees them.
class Session {
 public:
  Session() = default;
  explicit Session(QorState record) : state(std::move(record)) {}

  QorState state;

  const std::optional<Key32>& data_key() const { return data_key_; }
  // Puts in the key of the session's account (none: locked).
  void set_data_key(std::optional<Key32> key) {
    data_key_ = key;
    key_given_ = true;
  }

 private:
  friend class QorEngine;
  std::optional<Key32> data_key_;
  bool key_given_ = false;
};

struct EngineOptions {
  std::string default_server_url = qor::default_server_url();
  http::ClientOptions http = account_http_options();
  DeviceFacts (*device_facts)() = [] { return read_device_facts(); };
};

class QorEngine {
 public:
  // Reads the session file. A missing or unusable file gives the empty
  // session and is left as it is until the next save replaces it.
  explicit QorEngine(std::filesystem::path session_file, EngineOptions options = {});
  QorEngine(const QorEngine&) = delete;
  QorEngine& operator=(const QorEngine&) = delete;

  const std::filesystem::path& session_file() const { return session_file_; }

  // A copy of the client for one operation; copies share the HTTP client.
  ApiClient client() const;
  QorState state() const;
  QorStatus status() const;
  // Throws QorError::state("会话已锁定，请先输入密码解锁") when there is none.
  Key32 current_data_key() const;
  // The session's e-mail; QorError::state("尚未登录") when there is none.
  std::string require_session() const;

  // Runs `edit` on the session under the lock, then writes the whole record
  // before the lock is released. When the write fails the change stays in
  // memory and QorError::state_file is thrown. A data key belongs to the
  // account and wrapped key it was opened from: an edit that changes either
  // without putting in a key of its own drops the key held before.
  void update(const std::function<void(Session&)>& edit);
  // The same, for a change that applies only to the session it was made
  // for: `edit` returns false to leave the session (and the file) alone.
  bool update_if(const std::function<bool(Session&)>& edit);

  // This installation's device id and the device name sent at sign-in.
  std::string device_id() { return device_id_.get(); }
  std::string device_label() const { return qor::device_label(options_.device_facts()); }

 private:
  ApiClient client_for(const std::string& server_url) const;

  const std::filesystem::path session_file_;
  const EngineOptions options_;
  const std::shared_ptr<const http::Client> http_;
  DeviceId device_id_;

  mutable std::mutex mutex_;
  Session session_;
  ApiClient client_;
};

}  // namespace kv::qor
