#include "platform/linux/main_thread.hpp"

#include <glib.h>

#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace kv::shell {
namespace {

std::thread::id g_main_id;
std::mutex g_closing;
bool g_closed = false;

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

bool run_on_main_and_wait(std::function<void()> job) {
  if (on_main_thread()) {
    job();
    return true;
  }
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  {
    // Posting under the lock: either close_main_loop's drain runs the job,
    // or the loop was already closed and nothing is posted.
    std::lock_guard lock(g_closing);
    if (g_closed) return false;
    post_to_main([job = std::move(job), done] {
      try {
        job();
      } catch (...) {
        // The waiter is released all the same.
      }
      done->set_value();
    });
  }
  finished.wait();
  return true;
}

void close_main_loop() {
  {
    std::lock_guard lock(g_closing);
    g_closed = true;
  }
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
}

}  // namespace kv::shell
