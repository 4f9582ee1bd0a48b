#pragma once
// One error convention for the whole back end: a command body that fails throws
// a CommandError whose what() is the exact text the page receives. Each area
// derives its own type (TaskError, ProjectError, ...) so callers can tell them
// apart, but the router only needs the text.
#include <stdexcept>
#include <string>

namespace kv {

class CommandError : public std::runtime_error {
 public:
  explicit CommandError(const std::string& text) : std::runtime_error(text) {}
  const std::string text() const { return what(); }
};

// A broken internal expectation ("just inserted", "db mutex poisoned"). It is
// not an error reply: the command ends without answering, and a database lock
// held at that moment is poisoned for good.
class FatalStop : public std::runtime_error {
 public:
  explicit FatalStop(const std::string& message) : std::runtime_error(message) {}
};

[[noreturn]] void fatal_stop(const std::string& message);

// True while a FatalStop thrown on this thread is unwinding; lock guards read it
// to decide whether to poison their lock.
bool fatal_stop_unwinding();
void clear_fatal_stop();

}  // namespace kv
