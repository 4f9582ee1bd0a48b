#pragma once
// Once per start, a stored session signs in again with its login proof, so
// it begins with a fresh pair of tokens. Only the two tokens change, and
// only while the session is still the one the request was made for: a
// sign-out, another account or another server meanwhile drops the reply.
// Every failure is dropped too: the stored tokens stay, and the refresh
// rule renews them when they are refused.
namespace kv {
struct ManagedState;
}

namespace kv::qor {

// Runs on the worker pool; makes at most one request.
void startup_login_task(ManagedState& state);

}  // namespace kv::qor
