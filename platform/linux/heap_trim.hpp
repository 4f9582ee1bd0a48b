#pragma once
// Hands freed heap back to the system after a large reply.
//
// Building and sending a reply of tens of megabytes leaves as much freed
// memory in the allocator's pools, which glibc keeps for the process unless
// asked to return it. Trimming walks every pool under its lock, so it runs
// on a thread of its own, never on the UI thread.
namespace kv::shell {

// Fixes the allocator's thresholds, before the first large block: see
// heap_trim.cpp. Call once, early on the main thread.
void hand_back_large_frees();

// Asks for one trim soon; requests made while one is pending are merged.
// Safe from any thread; never waits.
void trim_heap_soon();

}  // namespace kv::shell
