// Calls one command of the application's table the way the bridge does, and waits for its answer.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <string_view>

#include "app/commands/dispatcher.hpp"
#include "base/json/parse.hpp"
#include "base/json/writer.hpp"

namespace orvex::test {

// The answer as compact JSON, or "error:" + its text.
inline std::string call_command(std::shared_ptr<const commands::AppHandle> app, std::string name, std::string_view args) {
  auto answer = std::make_shared<std::promise<commands::Answer>>();
  auto parsed = json::parse(args);
  EXPECT_TRUE(parsed.has_value()) << args;
  commands::Invocation invocation{std::move(name), parsed.value_or(json::Value()), "main",
                                  [answer](commands::Answer a) { answer->set_value(std::move(a)); }};
  auto future = answer->get_future();
  if (!commands::invoke_handler(commands::application_commands(), std::move(app), invocation)) return "unknown";
  if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return "no answer";
  commands::Answer got = future.get();
  return got ? json::to_compact(*got) : "error:" + got.error();
}

}  // namespace orvex::test
