/*
 * Runs one command through invoke_handler and turns its callback into a return value.
 * call_command() builds the invocation around an AwaitedAnswer's responder, then blocks in wait()
 * until the first answer or the bound. Failures are reported to the running test and also returned
 * as error answers, so a caller always gets something to compare.
 */
#include "support/command_caller.hpp"

#include <gtest/gtest.h>

#include <utility>

#include "app/commands/dispatcher.hpp"
#include "base/json/parse.hpp"
#include "base/json/writer.hpp"

namespace orvex::test {

commands::Responder AwaitedAnswer::responder() const {
  // The lambda shares ownership of the state, so an answer arriving after wait() gave up still has
  // somewhere to go.
  return [state = state_](commands::Answer answer) {
    {
      std::lock_guard lock(state->mutex);
      // Only the first answer and its thread are kept; later ones just raise the count, which lets
      // a test notice a command answering twice.
      if (state->answers++ == 0) {
        state->answer = std::move(answer);
        state->thread = std::this_thread::get_id();
      }
    }
    state->came.notify_all();
  };
}

std::optional<commands::Answer> AwaitedAnswer::wait(std::chrono::milliseconds bound, std::string_view what) const {
  std::unique_lock lock(state_->mutex);
  if (!state_->came.wait_for(lock, bound, [&] { return state_->answers > 0; })) {
    ADD_FAILURE() << what << " never answered within " << std::chrono::duration<double>(bound).count() << " s";
    return std::nullopt;
  }
  // A copy, so waiting again gives the same answer.
  return *state_->answer;
}

int AwaitedAnswer::answers() const {
  std::lock_guard lock(state_->mutex);
  return state_->answers;
}

// Before an answer this is the default id, which belongs to no thread.
std::thread::id AwaitedAnswer::answered_on() const {
  std::lock_guard lock(state_->mutex);
  return state_->thread;
}

commands::Answer call_command(std::shared_ptr<const commands::AppHandle> app, std::string name, json::Value args,
                              const CallOptions& options) {
  const commands::CommandTable& table = options.table ? *options.table : commands::application_commands();
  AwaitedAnswer awaited;
  // Built before `name` is moved into the invocation.
  const std::string what = "command " + name;
  commands::Invocation invocation{std::move(name), std::move(args), options.window, awaited.responder()};
  const bool known = options.pool ? commands::invoke_handler(table, std::move(app), invocation, *options.pool)
                                  : commands::invoke_handler(table, std::move(app), invocation);
  if (!known) {
    if (!options.may_be_unknown) ADD_FAILURE() << what << " is not in the table";
    return std::unexpected(std::string("not in the table"));
  }
  // Looked at without waiting: an answer still to come from another thread counts as a failure
  // here.
  if (options.at_once && awaited.answers() == 0) {
    ADD_FAILURE() << what << " not answered at once";
    return std::unexpected(std::string("no answer"));
  }
  auto answer = awaited.wait(options.bound, what);
  return answer ? std::move(*answer) : std::unexpected(std::string("no answer"));
}

commands::Answer call_command(std::shared_ptr<const commands::AppHandle> app, std::string name,
                              std::string_view args, const CallOptions& options) {
  auto parsed = json::parse(args);
  // This does not end the call: after text that fails to parse, the command still runs with a
  // default json::Value.
  EXPECT_TRUE(parsed.has_value()) << args;
  return call_command(std::move(app), std::move(name), parsed.value_or(json::Value()), options);
}

std::string answer_text(const commands::Answer& answer) {
  return answer ? json::to_compact(*answer) : "error:" + answer.error();
}

std::shared_ptr<commands::AppHandle> app_with_data_dir(std::filesystem::path dir) {
  auto handle = std::make_shared<commands::AppHandle>();
  // The closure owns the path and only hands it out; no folder is created here.
  handle->app_data_dir = [dir = std::move(dir)]() -> platform::DataDir { return dir; };
  return handle;
}

}  // namespace orvex::test
