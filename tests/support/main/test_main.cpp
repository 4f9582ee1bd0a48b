// The main of every unit test program. The program's own Linux ports are
// installed first, so code that asks for the user's folders, the keyring or
// the language meets the real system, as it does in the program; and an
// error that reaches the router's catch-all aborts the run.
#include <gtest/gtest.h>

#include "platform/linux/ports/linux_ports.hpp"
#include "src/router/router.hpp"

int main(int argc, char** argv) {
  kv::platform::install_linux_ports();
  // A command error that no area worded fails the test that caused it.
  kv::abort_on_stray_errors(true);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
