#pragma once
// qor_logout asks the service to forget this device (when there is a
// signed-in session with a device id), then clears the session whatever the
// service said, keeping only the server address, and forgets the data key.
#include "src/qor/engine/engine.hpp"

namespace kv::qor {

// Throws only the StateFile error of saving the cleared session, which is
// cleared in memory all the same.
void qor_logout(QorEngine& engine);

}  // namespace kv::qor
