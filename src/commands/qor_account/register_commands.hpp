#pragma once
// qor_register makes a new account's keys here and sends the service only
// what it may hold: the login proof, the salts and the data key wrapped
// under the password's key and under the recovery key. The recovery code
// itself goes to the user alone (the request carries null in its place), so
// the service can never open an end-to-end key. qor_verify confirms the
// address with the code the service mailed.
#include <string>

#include "src/core/json.hpp"
#include "src/qor/engine/engine.hpp"

namespace kv::qor {

// {"expiresIn": n, "recoveryCode": text or null}. The new account's identity
// replaces the session, signed out. Once the service has accepted the
// account, a failed save of the session no longer fails the command: the
// recovery code is shown only here, and the account signs in from any
// device with its password. Throws QorError.
Json qor_register(QorEngine& engine, const std::string& email, const std::string& password, bool e2e);

// Any 2xx reply completes it; the session is neither read nor written.
void qor_verify(const QorEngine& engine, const std::string& email, const std::string& code);

}  // namespace kv::qor
