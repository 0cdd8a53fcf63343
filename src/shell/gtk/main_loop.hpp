// The thread that runs the GTK main loop: work handed to it from any thread, and the check that
// state only the loop may touch is touched there.
//
// GTK, WebKit and what the shell builds on them (window `main`, the page bridge and its event
// listeners, the tray, the application's window registry) belong to the loop's thread. Other
// threads hand work over with run_on_main_loop; loop-only code calls assert_on_main_loop, which in a
// debug build aborts when it runs anywhere else, so that a stray call is found the first time it
// happens rather than as a rare crash inside GTK.
#pragma once

#include <functional>
#include <source_location>

namespace orvex::shell {

// Records the calling thread as the loop's. The shell calls it as it starts its loop; until then
// nothing is checked.
void bind_main_loop_thread();

// Whether the caller is the loop's thread. Before any binding: whether the caller is iterating the
// default main context at this moment.
bool on_main_loop_thread();

// Runs `job` on the loop's thread: at once when called there, otherwise queued to the default main
// context at default priority, jobs from one thread in the order they were queued. What the job
// holds is released on the loop's thread once it has run.
void run_on_main_loop(std::move_only_function<void()> job);

// Debug builds: once a loop thread is bound, aborts with a message naming `where` when the caller
// is another thread. Release builds: nothing.
#ifdef NDEBUG
inline void assert_on_main_loop(std::source_location = std::source_location::current()) {}
#else
void assert_on_main_loop(std::source_location where = std::source_location::current());
#endif

}  // namespace orvex::shell
