// The one entry point of the page's host commands.
#pragma once

#include <memory>

#include "app/commands/app_handle.hpp"
#include "app/commands/command_table.hpp"
#include "app/commands/invocation.hpp"
#include "base/runtime/thread_pool.hpp"

namespace orvex::commands {

// True when `table` knows the command: it is then answered exactly once through the invocation's
// responder — now for a synchronous command, from a task of `pool` for an asynchronous one. An
// unknown name answers nothing and gives false (the bridge answers it then). The permission check
// is made before, by the bridge.
bool invoke_handler(const CommandTable& table, std::shared_ptr<const AppHandle> app, Invocation& invocation,
                    runtime::ThreadPool& pool = runtime::task_pool());

// The bridge's answer to a name no command has.
std::string unknown_command_message(std::string_view command);

}  // namespace orvex::commands
