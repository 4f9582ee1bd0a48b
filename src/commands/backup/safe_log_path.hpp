#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

// Accepts only a relative path whose first component is exactly "logs" and
// that holds no "..", no NUL and no drive, share or root prefix; returns it
// unchanged. Both "/" and "\" separate components.
std::optional<std::string> safe_log_path(std::string_view stored);

// The file a safe stored path names under the data folder.
std::filesystem::path resolve_log_path(const std::filesystem::path& data_dir,
                                       std::string_view safe_path);

}  // namespace kv
