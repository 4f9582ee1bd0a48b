#pragma once
// The update manifest the maker publishes at the updater's endpoint:
//
//   {"version": "0.6.0", "notes": "...", "pub_date": "2025-01-02T03:04:05Z",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "..."}}}
//
// "notes" and "pub_date" may be missing or null. "signature" is the Base64
// of the package's minisign signature file, the same form as the key.
#include <optional>
#include <string>
#include <string_view>

#include "src/updates/version.hpp"

namespace kv::updates {

struct Release {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string url;        // of the package for this platform
  std::string signature;  // Base64 of its minisign signature file
};

// The release the manifest `body` offers to `platform` when its version is
// newer than `current`; nothing when it is not. Throws UpdateError:
// "updater.invalid_manifest" for a document not of the form above,
// "updater.no_platform" when a newer version has no package for `platform`.
std::optional<Release> offered_release(std::string_view body, std::string_view platform,
                                       const Version& current);

}  // namespace kv::updates
