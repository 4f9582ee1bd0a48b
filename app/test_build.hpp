#pragma once
// The test build: the same program, built as a second executable
// (kelvarion-test-build) for the end-to-end tests of updates and never
// shipped. It takes the updater's endpoint and public key from the file
// "updater.json" ({"endpoint", "pubkey"}) in the harness folder, where the
// test writes its stand-in's address and a key made for that test, and
// allows plain http to loopback. The release executable has no such switch.
#include "app/config/app_context.hpp"

namespace kv::app {

// Throws std::runtime_error when the file is there but not of that form.
void apply_test_build_settings(AppContext& context);

}  // namespace kv::app
