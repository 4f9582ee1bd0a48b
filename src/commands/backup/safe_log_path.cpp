#include "src/commands/backup/safe_log_path.hpp"

#include <cctype>
#include <vector>

namespace kv {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool has_windows_prefix(std::string_view s) {
  // "C:" (drive, with or without a root after it), "\\server\share",
  // "\\?\..." and "\\.\..." all count as a prefix.
  if (s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':') return true;
  return s.size() >= 2 && is_separator(s[0]) && is_separator(s[1]);
}

}  // namespace

std::optional<std::string> safe_log_path(std::string_view stored) {
  if (stored.find('\0') != std::string_view::npos) return std::nullopt;
  if (has_windows_prefix(stored)) return std::nullopt;
  // Any "..", in any position and with either separator, is refused.
  if (stored.find("..") != std::string_view::npos) return std::nullopt;
  if (stored.empty() || is_separator(stored[0])) return std::nullopt;
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= stored.size(); ++i) {
    if (i == stored.size() || is_separator(stored[i])) {
      std::string_view part = stored.substr(start, i - start);
      // A single dot counts only in first place.
      if (!part.empty() && !(part == "." && !parts.empty())) parts.push_back(part);
      start = i + 1;
    }
  }
  if (parts.empty() || parts.front() != "logs") return std::nullopt;
  return std::string(stored);
}

std::filesystem::path resolve_log_path(const std::filesystem::path& data_dir,
                                       std::string_view safe_path) {
  std::filesystem::path out = data_dir;
  size_t start = 0;
  for (size_t i = 0; i <= safe_path.size(); ++i) {
    if (i == safe_path.size() || is_separator(safe_path[i])) {
      std::string_view part = safe_path.substr(start, i - start);
      if (!part.empty() && part != ".") out /= std::string(part);
      start = i + 1;
    }
  }
  return out;
}

}  // namespace kv
