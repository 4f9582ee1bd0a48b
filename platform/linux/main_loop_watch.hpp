#pragma once
// Under the test harness only: watches how long the GTK main loop goes
// without turning, so the benchmarks can tell whether anything held the
// window (a reply handed over in one piece, say) beyond a frame.
namespace kv::shell {

// Main thread, once the loop's context exists. Without the harness it does
// nothing. Each gap of a frame (16 ms) or more between two turns of a 5 ms
// tick is noted as "main-loop-gap <microseconds>" when the loop turns again,
// so the gap ended at the note's time stamp.
void watch_main_loop_under_harness();

}  // namespace kv::shell
