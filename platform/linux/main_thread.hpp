#pragma once
// Hands work to the GTK main thread. Other threads never touch GTK or
// WebKit objects directly; they post a job here.
#include <functional>

namespace kv::shell {

// Runs `job` on the main thread's loop, in posting order. Safe from any
// thread; jobs posted after the loop ended are dropped.
void post_to_main(std::function<void()> job);

// Runs `job` on the main thread and returns once it has run (at once when
// called there). Returns false without running it once the loop is closed,
// so a caller never waits for a loop that will not turn again.
bool run_on_main_and_wait(std::function<void()> job);

// Called on the main thread after its loop has ended: runs the jobs posted
// so far, and from then on run_on_main_and_wait refuses.
void close_main_loop();

// Marks the calling thread as the main thread (once, at start-up).
void mark_main_thread();
bool on_main_thread();

}  // namespace kv::shell
