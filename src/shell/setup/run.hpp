// The launcher's start-up routine on the desktop: the core's preparation (log folder, logger, first
// lines), then the registrations, the application context, the application and its event loop.
#pragma once

namespace orvex::shell {

// Answers the process exit code: the one the application asked for, 0 for a second launcher that
// handed over, 101 when the context or the application could not be built.
int run(int argc, char** argv);

}  // namespace orvex::shell
