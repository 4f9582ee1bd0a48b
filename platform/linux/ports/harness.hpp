#pragma once
// The seam for the end-to-end harness and the start-up benchmark. Only the
// test build names a harness folder (app/test_build.hpp); the shipped
// program never does, so nothing here has any effect in it.
#include <filesystem>
#include <optional>
#include <string>

namespace kv::platform {

// Called once, before anything else runs.
void set_harness_dir(std::filesystem::path dir);

std::optional<std::filesystem::path> harness_dir();

// Appends "<CLOCK_MONOTONIC ns> <what>" to events.log in the harness folder.
void harness_note(const std::string& what);

// Appends `line` and a line break to `file` in the harness folder.
void harness_append(const std::string& file, const std::string& line);

}  // namespace kv::platform
