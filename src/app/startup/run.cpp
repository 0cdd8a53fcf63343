#include "app/startup/run.hpp"

#include "app/startup/startup.hpp"
#include "base/platform/env.hpp"

namespace orvex::startup {

int run(int /*argc*/, char** /*argv*/) {
  start_logging(platform::process_env());

  // Still to come with the desktop shell, in this order: the application builder and its
  // registrations, the compiled-in application context on its own 8 MiB thread, the application
  // build, and the event loop whose exit code is returned here.
  return 0;
}

}  // namespace orvex::startup
