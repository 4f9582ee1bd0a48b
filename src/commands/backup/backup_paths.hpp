#pragma once
// Path texts of the backup commands.
#include <filesystem>
#include <string>
#include <string_view>

namespace kv {

// The path as UTF-8; bytes that are no UTF-8 become U+FFFD.
std::string path_text(const std::filesystem::path& path);

// The path's text with every backslash turned into a slash.
std::string to_slash_path(const std::filesystem::path& path);

}  // namespace kv
