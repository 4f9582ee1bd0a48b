#pragma once
#include <string>

#include "src/core/errors.hpp"

namespace kv {

// No master key could be had, so a secret could not be sealed. The detail
// names the place that failed (a folder, the key file), never a secret.
class SecretsError : public CommandError {
 public:
  explicit SecretsError(const std::string& detail)
      : CommandError("secrets.unavailable: " + detail) {}
};

}  // namespace kv
