// Running one piece of work on a named thread with a stack size of our choosing, and waiting for it.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace orvex::shell {

inline constexpr std::size_t kContextStackSize = 8 * 1024 * 1024;
inline constexpr const char* kContextThreadError = "unable to create thread with 8MiB stack";

// Runs `work` on a new thread named `name` with `stack_size` bytes of stack and joins it.
// Fails only when the thread cannot be started.
std::expected<void, std::string> run_on_stack_thread(const char* name, std::size_t stack_size,
                                                     std::function<void()> work);

}  // namespace orvex::shell
