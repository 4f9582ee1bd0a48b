#pragma once
// Hands work to the GTK main thread. Other threads never touch GTK or
// WebKit objects directly; they post a job here.
#include <functional>

namespace kv::shell {

// Runs `job` on the main thread's loop, in posting order. Safe from any
// thread; jobs posted after the loop ended are dropped.
void post_to_main(std::function<void()> job);

// Marks the calling thread as the main thread (once, at start-up).
void mark_main_thread();
bool on_main_thread();

}  // namespace kv::shell
