#include "app/commands/dispatcher.hpp"

#include <exception>
#include <utility>

namespace orvex::commands {

namespace {

Answer run_guarded(const Command& command, const json::Value& args, const AppHandle& app) {
  try {
    return command.run(args, app);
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
  if (command == nullptr) return false;

  if (command->mode == Mode::sync) {
    Answer answer = run_guarded(*command, invocation.args, *app);
    invocation.respond(std::move(answer));
    return true;
  }

  // The command entry lives as long as its table (the application's is never destroyed).
  pool.spawn_detached([command, app = std::move(app), args = std::move(invocation.args),
                       respond = std::move(invocation.respond)]() mutable {
    respond(run_guarded(*command, args, *app));
  });
  return true;
}

std::string unknown_command_message(std::string_view command) {
  return "command " + std::string(command) + " not found";
}

}  // namespace orvex::commands
