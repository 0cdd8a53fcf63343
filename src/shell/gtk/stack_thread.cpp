/*
 * Passes a name and a callable to a new POSIX thread through a record on the caller's stack, which
 * stays valid because the caller waits in the join.
 */
#include "shell/gtk/stack_thread.hpp"

#include <pthread.h>

#include <exception>

#include "base/platform/os_error.hpp"

namespace orvex::shell {

namespace {

struct ThreadStart {
  const char* name;
  std::function<void()> work;
};

void* thread_main(void* data) {
  auto* start = static_cast<ThreadStart*>(data);
  // Linux allows 15 characters plus the terminator; a longer name is refused and the thread keeps
  // its earlier one.
  pthread_setname_np(pthread_self(), start->name);
  start->work();
  return nullptr;
}

}  // namespace

std::expected<void, std::string> run_on_stack_thread(const char* name, std::size_t stack_size,
                                                     std::function<void()> work) {
  ThreadStart start{name, std::move(work)};
  pthread_attr_t attributes;
  if (int rc = pthread_attr_init(&attributes); rc != 0) return std::unexpected(platform::os_error_text(rc));
  int rc = pthread_attr_setstacksize(&attributes, stack_size);
  pthread_t thread{};
  // Skipped when the stack size was refused, so `rc` keeps the first error.
  if (rc == 0) rc = pthread_create(&thread, &attributes, thread_main, &start);
  pthread_attr_destroy(&attributes);
  if (rc != 0) return std::unexpected(platform::os_error_text(rc));
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace orvex::shell
