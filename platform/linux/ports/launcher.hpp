#pragma once
// Opening URLs and folders with the user's default handler through GIO. The
// handler is launched directly (no shell is involved) and not waited for.
// Under the test harness it only notes "launched <uri>": tests read what
// would have been opened, and no browser or file manager appears on the
// test machine.
#include "src/core/os_ports.hpp"

namespace kv::platform {

class GioLauncher final : public Launcher {
 public:
  void open(const std::string& uri) override;
};

}  // namespace kv::platform
