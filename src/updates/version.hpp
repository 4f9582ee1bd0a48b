#pragma once
// Semantic versions (semver.org 2.0.0) and their precedence, which decides
// whether an offered version is newer than the running one: "0.5.0" comes
// after "0.5.0-qor.1", and "0.5.0-qor.10" after "0.5.0-qor.9".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::updates {

struct Version {
  // Numeric parts as their digits (no leading zero), so that no size of
  // number overflows: a longer text is the bigger number.
  std::string major, minor, patch;
  std::vector<std::string> pre_release;  // identifiers; empty for a release
};

// Absent unless `text` is a semantic version. Build metadata ("+build.7") is
// accepted and dropped: it plays no part in precedence.
std::optional<Version> parse_version(std::string_view text);

// Negative, zero or positive as `a` comes before, with or after `b`.
int compare_versions(const Version& a, const Version& b);

}  // namespace kv::updates
