// The launcher's start-up routine, called by the entry point on the main thread.
#pragma once

namespace orvex::startup {

// Runs the launcher until its event loop ends; answers the process exit code.
int run(int argc, char** argv);

}  // namespace orvex::startup
