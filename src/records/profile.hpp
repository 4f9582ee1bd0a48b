#pragma once
// An account's profile as the store keeps it: each field a text or unset.
#include <optional>
#include <string>

namespace kv {

struct ProfileData {
  std::optional<std::string> nickname;
  std::optional<std::string> avatar;  // the page's image data URL, never examined
  bool operator==(const ProfileData&) const = default;
};

}  // namespace kv
