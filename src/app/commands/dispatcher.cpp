/*
 * Looks a call's name up in the command table, runs the entry behind a guard that turns exceptions
 * into error answers, and passes the result to the call's responder. A sync entry runs on the
 * caller's thread before the function returns. For other entries the call's parts move into a
 * detached pool task, which shares ownership of the application handle.
 */
#include "app/commands/dispatcher.hpp"

#include <exception>
#include <utility>

namespace orvex::commands {

namespace {

// A thrown value not derived from `std::exception` carries no text, so the answer names the
// command instead: `command save failed`.
Answer run_guarded(const Command& command, const Call& call) {
  try {
    return command.run(call);
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  } catch (...) {
    return std::unexpected(std::string("command ") + command.name + " failed");
  }
}

}  // namespace

bool invoke_handler(const CommandTable& table, std::shared_ptr<const AppHandle> app, Invocation& invocation,
                    runtime::ThreadPool& pool) {
  const Command* command = table.find(invocation.command);
  // Nothing has been moved out of `invocation` yet, so after false its responder can still be
  // used.
  if (command == nullptr) return false;

  if (command->mode == Mode::sync) {
    Answer answer = run_guarded(*command, Call{invocation.args, *app, invocation.window_label});
    invocation.respond(std::move(answer));
    return true;
  }

  // The task keeps its own copy of the entry: a table may go before the tasks it started.
  pool.spawn_detached([command = *command, app = std::move(app), args = std::move(invocation.args),
                       window = std::move(invocation.window_label), respond = std::move(invocation.respond)]() mutable {
    respond(run_guarded(command, Call{args, *app, window}));
  });
  return true;
}

std::string unknown_command_message(std::string_view command) {
  return "command " + std::string(command) + " not found";
}

}  // namespace orvex::commands
