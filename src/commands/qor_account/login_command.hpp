#pragma once
// qor_login signs this installation in with e-mail and password: the salts
// come from the service, the password's key and the login proof are made
// here, and for an end-to-end account the data key is opened from the
// wrapped key the service returns, or made and handed to the service when
// it holds none. Only then is the whole session replaced and saved, so a
// failure at any step leaves the previous session exactly as it was.
#include <string>

#include "src/qor/engine/engine.hpp"

namespace kv::qor {

// Throws QorError; a failed save leaves the new session in memory.
void qor_login(QorEngine& engine, const std::string& email, const std::string& password);

}  // namespace kv::qor
