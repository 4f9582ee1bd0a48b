/*
 * Turns file system paths into text. Swapping single bytes is sound because UTF-8 never uses the
 * backslash byte inside a multi-byte character.
 */
#include "src/commands/backup/backup_paths.hpp"

#include "src/core/utf8.hpp"

namespace kv {

std::string path_text(const std::filesystem::path& path) { return utf8::decode_lossy(path.native()); }

std::string to_slash_path(const std::filesystem::path& path) {
  std::string text = path_text(path);
  for (char& c : text)
    if (c == '\\') c = '/';
  return text;
}

}  // namespace kv
