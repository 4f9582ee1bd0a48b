// The main of every unit test program. The program's own Linux ports are
// installed first, so code that asks for the user's folders, the keyring or
// the language meets the real system, as it does in the program.
#include <gtest/gtest.h>

#include "platform/linux/ports/linux_ports.hpp"

int main(int argc, char** argv) {
  kv::platform::install_linux_ports();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
