#pragma once
// The session of the Qor edition as "qor-state.json" keeps it. An empty text
// means "none" for every field.
#include <string>

namespace kv::qor {

struct QorState {
  std::string server_url;       // the account service chosen by the user; empty: the default
  std::string email;            // the account of this session; empty: nobody
  std::string device_id;        // this installation's entry with the service
  std::string salt1;            // Argon2id salt, hex as the service spelled it
  std::string salt2;            // message of the login proof
  std::string auth_key;         // the login proof; sealed at rest
  std::string wrapped_dek_kek;  // the data key wrapped under the password's key, Base64
  std::string access_token;     // sealed at rest
  std::string refresh_token;    // sealed at rest
  bool e2e = false;             // backups encrypted end to end: the data key is needed

  bool operator==(const QorState&) const = default;

  // An account, its login proof and an access token are all there.
  bool signed_in() const { return !email.empty() && !auth_key.empty() && !access_token.empty(); }
};

}  // namespace kv::qor
