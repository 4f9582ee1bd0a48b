/*
 * Reads and replaces the signed-in account's profile and sets the account service's address. The
 * profile functions get the email from the session and use it as the key to the host's store;
 * qor_set_server needs no session and changes the engine's state inside one update. Input is
 * checked before anything is written, so a refused value changes nothing.
 */
#include "src/commands/qor_personal/profile_commands.hpp"

#include "src/core/text.hpp"
#include "src/core/utf8.hpp"
#include "src/qor/engine/server_address.hpp"

namespace kv::qor {
namespace {

constexpr size_t kMaxNicknameChars = 32;
constexpr size_t kMaxAvatarBytes = 700 * 1024;

Json text_or_null(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

}  // namespace

Json qor_get_profile(const QorBridge& bridge) {
  const std::string email = bridge.engine().require_session();
  const std::optional<ProfileData> stored = call_host(bridge.host().host_read_profile, email);
  Json out = Json::object();
  out["avatar"] = text_or_null(stored ? stored->avatar : std::nullopt);
  out["nickname"] = text_or_null(stored ? stored->nickname : std::nullopt);
  return out;
}

void qor_set_profile(const QorBridge& bridge, const std::optional<std::string>& nickname,
                     const std::optional<std::string>& avatar) {
  const std::string email = bridge.engine().require_session();
  std::optional<std::string> name;
  if (nickname) {
    std::string trimmed = trim_unicode(*nickname);
    // Counts characters, not bytes: 32 Chinese characters pass, though they take 96 bytes in
    // UTF-8.
    if (utf8::char_count(trimmed) > kMaxNicknameChars) throw QorError::nickname_too_long();
    if (!trimmed.empty()) name = std::move(trimmed);
  }
  std::optional<std::string> image;
  if (avatar && !avatar->empty()) {
    if (avatar->size() > kMaxAvatarBytes) throw QorError::avatar_too_large();
    image = *avatar;
  }
  call_host(bridge.host().host_write_profile, email, name, image);
}

void qor_set_server(QorEngine& engine, const std::string& url) {
  std::string address = trim_unicode(url);
  while (!address.empty() && address.back() == '/') address.pop_back();
  if (server_address_problem(address)) throw QorError::state("qor.invalid_server");
  engine.update([&](Session& session) {
    const QorState& now = session.state;
    // Any one of the three is enough, so a state that holds only some of them is cleared too.
    const bool holds_account = !now.email.empty() || !now.access_token.empty() || !now.auth_key.empty();
    if (address != now.server_url && holds_account) {
      session.state = QorState{};
      session.set_data_key(std::nullopt);
    }
    // Set after the reset, which would otherwise wipe it. Saving the same address again keeps the
    // sign-in.
    session.state.server_url = address;
  });
}

}  // namespace kv::qor
