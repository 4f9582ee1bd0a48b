#pragma once
// Per-user folders of the XDG base-directory rules.
#include <filesystem>
#include <optional>

namespace kv::platform {

// $XDG_CONFIG_HOME when it is an absolute path, else the home folder joined
// with ".config"; absent when no home folder can be found.
std::optional<std::filesystem::path> config_home();

}  // namespace kv::platform
