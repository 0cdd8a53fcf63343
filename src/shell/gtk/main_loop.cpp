#include "shell/gtk/main_loop.hpp"

#include <glib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include "shell/gtk/callback_data.hpp"

namespace orvex::shell {

namespace {

using Job = std::move_only_function<void()>;

// No thread until the shell binds one.
std::atomic<std::thread::id> loop_thread{};

gboolean run_job(gpointer data) {
  // Whoever iterates the default context dispatches the job: that must be the loop's thread.
  assert_on_main_loop();
  CallbackData<Job>::of(data)();
  return G_SOURCE_REMOVE;
}

}  // namespace

void bind_main_loop_thread() { loop_thread.store(std::this_thread::get_id()); }

bool on_main_loop_thread() {
  const std::thread::id bound = loop_thread.load();
  if (bound == std::thread::id()) return g_main_context_is_owner(g_main_context_default());
  return bound == std::this_thread::get_id();
}

void run_on_main_loop(Job job) {
  if (on_main_loop_thread()) {
    job();
    return;
  }
  // Always a queued source, never g_main_context_invoke: that runs the job on the calling thread
  // whenever the loop happens not to hold its context (before it starts, after it ends).
  CallbackData<Job> queued(std::move(job));
  g_idle_add_full(G_PRIORITY_DEFAULT, run_job, queued.release(), CallbackData<Job>::destroy);
}

#ifndef NDEBUG
void assert_on_main_loop(std::source_location where) {
  const std::thread::id bound = loop_thread.load();
  const std::thread::id here = std::this_thread::get_id();
  if (bound == std::thread::id() || bound == here) return;
  std::ostringstream message;
  message << "loop-only state touched off the main loop thread: " << where.function_name() << " ("
          << where.file_name() << ":" << where.line() << ") on thread " << here << ", the loop runs on thread "
          << bound;
  std::fprintf(stderr, "%s\n", message.str().c_str());
  std::abort();
}
#endif

}  // namespace orvex::shell
