#pragma once
// Where this program lives, for the updater (which replaces that file) and
// for a restart (which starts it again).
#include <filesystem>
#include <string>

namespace kv::shell {

// The executable this process was started from, as the kernel names it,
// resolved on the first call. Call it at start: once an update has renamed
// a new file over it, /proc/self/exe names the old, deleted one.
const std::filesystem::path& running_executable();

// This system's entry in the update manifest's "platforms": "linux-x86_64".
std::string update_platform();

}  // namespace kv::shell
