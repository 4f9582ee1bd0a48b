#pragma once
// What the program does when it is asked to exit, once the window is gone
// and before the backend tears down: the last backups of the Qor edition.
// It never prevents the exit, and bounds how long the process lingers.
namespace kv {
struct ManagedState;

void handle_exit_requested(ManagedState& state);

}  // namespace kv
