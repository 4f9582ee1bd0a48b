/*
 * Runs the given builder on a pthread with a fixed stack size and hands its result back to the
 * waiting caller. A ContextJob on the caller's stack carries the builder in and the result out; it
 * stays alive throughout because the caller joins the thread before reading it.
 */
#include "app/config/context_thread.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace kv::app {
namespace {

struct ContextJob {
  const std::function<AppContext()>* build;
  std::optional<AppContext> result;
};

void* context_thread_main(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  // An exception that left the thread's start function would end in std::terminate, so a throw
  // becomes an empty result.
  try {
    job->result = (*job->build)();
  } catch (...) {
    job->result.reset();
  }
  return nullptr;
}

[[noreturn]] void stop(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::fflush(stderr);
  std::_Exit(101);
}

}  // namespace

AppContext build_context_on_thread(const std::function<AppContext()>& build) {
  ContextJob job{&build, std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStackBytes);
  pthread_t thread;
  int err = pthread_create(&thread, &attr, context_thread_main, &job);
  pthread_attr_destroy(&attr);
  // pthread_create returns its error number and does not set errno.
  if (err != 0) {
    std::string message = std::string("unable to create thread with 8MiB stack: ") + std::strerror(err);
    stop(message.c_str());
  }
  pthread_join(thread, nullptr);
  if (!job.result) stop("the generated application context failed fatally during its creation");
  return std::move(*job.result);
}

}  // namespace kv::app
