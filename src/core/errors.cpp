/*
 * Throws FatalStop after raising a per-thread flag, which stays up until clear_fatal_stop lowers
 * it.
 */
#include "src/core/errors.hpp"

namespace kv {
namespace {
thread_local bool fatal_in_flight = false;
}

void fatal_stop(const std::string& message) {
  fatal_in_flight = true;
  throw FatalStop(message);
}

bool fatal_stop_unwinding() { return fatal_in_flight; }
void clear_fatal_stop() { fatal_in_flight = false; }

}  // namespace kv
