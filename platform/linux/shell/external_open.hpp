#pragma once
// Opening URLs and folders with the user's default handler. The handler is
// launched directly (no shell is involved) and not waited for.
#include <string>

namespace kv::shell {

// Launches the default handler for `uri`; throws kv::CommandError with the
// system's reason when none can be started. May block briefly: never call
// it on the main thread. Under the test harness it only notes
// "launched <uri>".
void launch_default_handler(const std::string& uri);

}  // namespace kv::shell
