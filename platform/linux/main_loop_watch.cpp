#include "platform/linux/main_loop_watch.hpp"

#include <glib.h>

#include <string>

#include "platform/linux/ports/harness.hpp"

namespace kv::shell {
namespace {

constexpr guint kTickMs = 5;
constexpr gint64 kNotedGapUs = 16'000;

gint64 g_last_tick_us = 0;

gboolean on_tick(gpointer) {
  // The same clock as the harness notes' time stamps (CLOCK_MONOTONIC).
  const gint64 now = g_get_monotonic_time();
  const gint64 gap = now - g_last_tick_us;
  g_last_tick_us = now;
  if (gap >= kNotedGapUs) platform::harness_note("main-loop-gap " + std::to_string(gap));
  return G_SOURCE_CONTINUE;
}

}  // namespace

void watch_main_loop_under_harness() {
  if (!platform::harness_dir() || g_last_tick_us != 0) return;
  g_last_tick_us = g_get_monotonic_time();
  // At the priority of input and of WebKit's own work, so that a gap is a
  // stretch in which the window could not have answered the user either.
  g_timeout_add_full(G_PRIORITY_DEFAULT, kTickMs, on_tick, nullptr, nullptr);
}

}  // namespace kv::shell
