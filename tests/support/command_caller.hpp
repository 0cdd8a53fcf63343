// Calls a command of a table the way the bridge does and waits, within a bound, for its one answer;
// and the application handle the command tests call it on.
//
//   test::AppFixture fx;                       // a handle over a fresh temporary data folder
//   commands::Answer a = fx.call("app_paths", "{}");
//   EXPECT_EQ(test::call_command_text(fx.app, "app_paths", "{}"), R"({"appDataDir":...})");
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "app/commands/app_handle.hpp"
#include "app/commands/command_table.hpp"
#include "app/commands/invocation.hpp"
#include "base/json/value.hpp"
#include "base/runtime/thread_pool.hpp"
#include "support/temp_dir.hpp"

namespace orvex::test {

// The one answer of a call, awaited from another thread. The responder it hands out may be called
// from any thread and may outlive this object; the first answer is kept and every answer counted.
class AwaitedAnswer {
 public:
  commands::Responder responder() const;

  // The answer once it has come; after `bound` without one, a test failure naming `what` and
  // nullopt.
  std::optional<commands::Answer> wait(std::chrono::milliseconds bound, std::string_view what) const;

  int answers() const;
  std::thread::id answered_on() const;

 private:
  struct State {
    mutable std::mutex mutex;
    std::condition_variable came;
    std::optional<commands::Answer> answer;
    int answers = 0;
    std::thread::id thread;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

struct CallOptions {
  const commands::CommandTable* table = nullptr;  // the application's table when null
  std::chrono::milliseconds bound = std::chrono::seconds(30);
  // A synchronous command: its answer must have come before invoke_handler returns.
  bool at_once = false;
  runtime::ThreadPool* pool = nullptr;  // the runtime's task pool when null
  std::string window = "main";
  // A name the table lacks is what the test asks about, not a failure.
  bool may_be_unknown = false;
};

// What the call answered. A name the table lacks gives the error "not in the table" (and fails the
// test unless `may_be_unknown`); a call with no
// answer within the bound (or, `at_once`, by the time invoke_handler returned) fails the test and
// gives the error "no answer".
commands::Answer call_command(std::shared_ptr<const commands::AppHandle> app, std::string name, json::Value args,
                              const CallOptions& options = {});
// The same with the arguments as JSON text (a test failure when they are not JSON).
commands::Answer call_command(std::shared_ptr<const commands::AppHandle> app, std::string name,
                              std::string_view args, const CallOptions& options = {});
inline commands::Answer call_command(std::shared_ptr<const commands::AppHandle> app, std::string name,
                                     const std::string& args, const CallOptions& options = {}) {
  return call_command(std::move(app), std::move(name), std::string_view(args), options);
}
inline commands::Answer call_command(std::shared_ptr<const commands::AppHandle> app, std::string name,
                                     const char* args, const CallOptions& options = {}) {
  return call_command(std::move(app), std::move(name), std::string_view(args), options);
}

// An answer as compact JSON, or "error:" + its text.
std::string answer_text(const commands::Answer& answer);
inline std::string call_command_text(std::shared_ptr<const commands::AppHandle> app, std::string name,
                                     std::string_view args, const CallOptions& options = {}) {
  return answer_text(call_command(std::move(app), std::move(name), args, options));
}

// A handle whose data folder is `dir` (made by whatever needs it first).
std::shared_ptr<commands::AppHandle> app_with_data_dir(std::filesystem::path dir);

// The application the command tests call: a handle over a fresh temporary data folder.
struct AppFixture {
  TempDir data;
  std::shared_ptr<commands::AppHandle> app = app_with_data_dir(data.path());

  commands::Answer call(std::string name, std::string_view args, const CallOptions& options = {}) const {
    return call_command(app, std::move(name), args, options);
  }
};

}  // namespace orvex::test
