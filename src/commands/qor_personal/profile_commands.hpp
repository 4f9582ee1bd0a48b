#pragma once
// The account's profile (nickname and avatar) and the account service's
// address.
#include <optional>
#include <string>

#include "src/core/json.hpp"
#include "src/qor/bridge/qor_bridge.hpp"

namespace kv::qor {

// {"avatar", "nickname"}, each the stored text or null.
Json qor_get_profile(const QorBridge& bridge);

// Replaces both fields: the nickname trimmed (blank: none, at most 32
// characters), the avatar as given (empty: none, at most 716,800 bytes). The
// session is asked for before either is looked at.
void qor_set_profile(const QorBridge& bridge, const std::optional<std::string>& nickname,
                     const std::optional<std::string>& avatar);

// The address trimmed and without trailing slashes; refused with
// "qor.invalid_server" unless it is https (or http on this computer) or
// empty (the built-in address). Moving a signed-in session to another
// address signs it out here first, so its tokens and keys never reach a
// server they were not issued by.
void qor_set_server(QorEngine& engine, const std::string& url);

}  // namespace kv::qor
