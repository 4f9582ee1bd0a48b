#pragma once
// Sign-in handed over from the web site through a `kelvarion://…tt=…` link.
// The transfer token is exchanged for a session on the worker pool; the page
// follows on the "qor://signin-state" event: {"phase":"start"}, then
// {"email":…,"phase":"confirm"} once the service has answered, or
// {"error":…,"phase":"fail"}. The received session replaces the stored one
// only when the page confirms it (qor_confirm_signin), and only while the
// session is still the one the link arrived for. A link that starts the
// program is often answered before the page listens: what the page missed
// is found in the status ("pendingSignIn") or kept for qor_take_signin_outcome.
#include <optional>
#include <string>
#include <string_view>

#include "src/qor/bridge/background_loops.hpp"
#include "src/qor/bridge/qor_bridge.hpp"

namespace kv {
struct ManagedState;
}

namespace kv::qor {

inline constexpr char kSignInStateEvent[] = "qor://signin-state";

// The transfer token of a link: the text after the first "tt=" up to the
// next "tt=" or the end, trimmed, nothing decoded. None when there is no
// "tt=" or nothing is left after trimming.
std::optional<std::string> transfer_token(std::string_view url);

// Starts the exchange of the link's token on the pool and returns at once;
// a link without a token is ignored. Safe from any thread.
void handle_signin_link(ManagedState& state, const Post& post, const std::string& url);

// The exchange itself; sends "start", then "confirm" or "fail". Without a
// bridge it does nothing.
void signin_exchange_task(QorBridge& bridge, const std::string& token);

// The page's answer. Declining drops the waiting session. Accepting stores
// it and saves the session file, then sends "ok"; it throws QorError (and
// sends "fail") when nothing waits, when the session changed since the link
// arrived, or when the file cannot be written (the new session then stays
// in memory).
void confirm_signin(QorBridge& bridge, bool accept);

// The last "ok" or "fail" payload that no page heard, once; null when none
// is kept or the page has heard of a sign-in since.
Json take_signin_outcome(QorBridge& bridge);

// The status record with "pendingSignIn" (the waiting account) put in its
// place among the sorted keys, so a page that was not listening when the
// link arrived still finds it. Unchanged while nothing waits.
Json with_pending_signin(const Json& status, const PendingSignIn& pending);

}  // namespace kv::qor
