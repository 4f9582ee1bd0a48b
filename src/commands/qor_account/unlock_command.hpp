#pragma once
// qor_unlock opens the signed-in account's data key again after a start,
// from the typed password and the session's own salt and wrapped key; only
// a session without a wrapped key makes a new data key and hands its
// wrapped form to the service (under the refresh rule).
#include <string>

#include "src/qor/engine/engine.hpp"

namespace kv::qor {

// Throws QorError: "尚未登录" (a state error) unless signed in, the key
// derivation's or unwrapping's Crypto error (a wrong password:
// "解锁失败（密码或恢复码不正确）"), the upload's error. An account
// without end-to-end encryption has nothing to unlock: nothing is done.
void qor_unlock(QorEngine& engine, const std::string& password);

}  // namespace kv::qor
