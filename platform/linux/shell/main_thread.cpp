#include "platform/linux/shell/main_thread.hpp"

#include <glib.h>

#include <thread>

namespace kv::shell {
namespace {

std::thread::id g_main_id;

gboolean run_job(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void free_job(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void mark_main_thread() { g_main_id = std::this_thread::get_id(); }

bool on_main_thread() { return std::this_thread::get_id() == g_main_id; }

void post_to_main(std::function<void()> job) {
  // Always queued, even from the main thread itself, so jobs run in the
  // order they were posted.
  auto* boxed = new std::function<void()>(std::move(job));
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_job, boxed, free_job);
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

}  // namespace kv::shell
