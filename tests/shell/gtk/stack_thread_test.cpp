/*
 * Checks that run_on_stack_thread runs its work on another thread with the asked name and stack,
 * and answers an error without running it when the stack cannot be had. The locals are read
 * straight after the call, so the first test relies on the work having finished by then.
 */
#include "shell/gtk/stack_thread.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <string>
#include <thread>

namespace orvex::shell {
namespace {

TEST(StackThread, RunsTheWorkOnANamedThreadWithTheAskedStack) {
  std::size_t stack = 0;
  std::string name;
  std::thread::id worker;
  auto started = run_on_stack_thread("generated-ctx", kContextStackSize, [&] {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    // Linux limits a thread name to 15 characters and a terminator; "generated-ctx" takes 13.
    char buffer[16] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof(buffer));
    name = buffer;
    worker = std::this_thread::get_id();
  });
  ASSERT_TRUE(started) << started.error();
  EXPECT_GE(stack, std::size_t{8 * 1024 * 1024});
  EXPECT_EQ(name, "generated-ctx");
  EXPECT_NE(worker, std::this_thread::get_id());
}

TEST(StackThread, AStackThatCannotBeHadIsAnError) {
  bool ran = false;
  auto started = run_on_stack_thread("too-big", SIZE_MAX / 2, [&] { ran = true; });
  EXPECT_FALSE(started);
  EXPECT_FALSE(ran);
  EXPECT_EQ(std::string(kContextThreadError), "unable to create thread with 8MiB stack");
}

}  // namespace
}  // namespace orvex::shell
