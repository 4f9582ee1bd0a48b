#pragma once
#include <string>

#include "src/core/errors.hpp"

namespace kv {

// The settings commands' error. Its text is a key the page translates; the
// rejected language or key and the database's own message are not shown.
class SettingsError : public CommandError {
 public:
  static SettingsError invalid_language() { return SettingsError("settings.invalid_language"); }
  static SettingsError invalid_api_key() { return SettingsError("settings.invalid_api_key"); }
  static SettingsError database() { return SettingsError("settings.sqlite"); }

 private:
  explicit SettingsError(const std::string& key) : CommandError(key) {}
};

}  // namespace kv
