#pragma once
// An update that cannot go on. what() is a bare code the page translates
// ("updater.signature_mismatch"); the particulars (a server's status, the
// system's words for a failed write) are kept apart in detail(), for the
// program's error output, since they mean little in the user's language.
#include <string>

#include "src/core/errors.hpp"

namespace kv::updates {

class UpdateError : public CommandError {
 public:
  explicit UpdateError(const std::string& code, std::string detail = {})
      : CommandError(code), detail_(std::move(detail)) {}
  const std::string& detail() const { return detail_; }

 private:
  std::string detail_;
};

}  // namespace kv::updates
