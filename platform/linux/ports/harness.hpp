#pragma once
// The seam for the end-to-end harness and the start-up benchmark. Only the
// harness sets KELVARION_TEST_HARNESS (a folder); without it nothing here
// has any effect.
#include <filesystem>
#include <optional>
#include <string>

namespace kv::platform {

std::optional<std::filesystem::path> harness_dir();

// Appends "<CLOCK_MONOTONIC ns> <what>" to events.log in the harness folder.
void harness_note(const std::string& what);

}  // namespace kv::platform
