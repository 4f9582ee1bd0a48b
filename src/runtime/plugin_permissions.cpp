/*
 * Judges whether a page call to a plugin command may go through, by exact command name, window
 * label and whether the content is local. Denied grants are searched before allowed ones, so a
 * matching denial wins, and a command that no allowed grant matches is refused. The functions hold
 * no state and work only on their arguments.
 */
#include "src/runtime/plugin_permissions.hpp"

namespace kv {
namespace {

bool any_grant_matches(const std::vector<Grant>& grants, std::string_view window, bool local) {
  // One matching grant is enough; a grant with no window patterns matches nothing.
  for (const auto& grant : grants) {
    if (grant.local_only && !local) continue;
    for (const auto& pattern : grant.windows)
      if (glob_match(pattern, window)) return true;
  }
  return false;
}

}  // namespace

bool is_plugin_command(std::string_view name) { return name.rfind(kPluginPrefix, 0) == 0; }

bool permission_allows(const PermissionRecord& record, std::string_view command,
                       std::string_view window, bool local) {
  const std::string key(command);
  if (auto denied = record.denied.find(key);
      denied != record.denied.end() && any_grant_matches(denied->second, window, local))
    return false;
  auto allowed = record.allowed.find(key);
  return allowed != record.allowed.end() && any_grant_matches(allowed->second, window, local);
}

std::string refusal_text(const std::string& name, const std::string& window) {
  return name + " not allowed on window \"" + window + "\": the command is outside its permissions";
}

bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative matcher with one back-tracking point per star: linear enough
  // for URL-sized input, and no recursion for hostile patterns.
  size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // Lets the last star swallow one more character and retries: with "a*c" on "abcc" the first
      // "c" matches too early, so the star takes "bc" and the final "c" matches.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace kv
