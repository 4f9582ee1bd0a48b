#pragma once
// The test build: the same program, built as a second executable
// (kelvarion-test-build) for the end-to-end tests and the benchmarks that
// run the program, and never shipped. It alone carries the test harness:
// the folder KELVARION_TEST_HARNESS names answers its file dialogs and
// message boxes and records what it reports (platform/linux/ports/harness.hpp)
// and the deep links it receives. It takes the updater's endpoint and public
// key from the file "updater.json" ({"endpoint", "pubkey"}) in that folder,
// where the test writes its stand-in's address and a key made for that test,
// and allows plain http to loopback. The release executable has none of this.
#include "app/config/app_context.hpp"

namespace kv::app {

// First thing in main(): takes the harness folder from the environment.
void start_test_harness();

// Throws std::runtime_error when the file is there but not of that form.
void apply_test_build_settings(AppContext& context);

}  // namespace kv::app
