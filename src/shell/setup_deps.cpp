#include "platform/dirs.hpp"
#include "platform/process_info.hpp"
#include "shell/setup_app.hpp"

namespace orvex::shell {

SetupDeps default_setup_deps() {
  SetupDeps deps;
  deps.app_data_dir = [] { return platform::app_data_dir(); };
  deps.executable_path = [] { return platform::executable_path(); };
  // The per-machine instance lock and the install record are wired here once they exist:
  //   deps.acquire_instance_lock  -> lib::acquire_instance_lock
  //   deps.install_record_handoff -> install::setup_install_record
  // Until then setup_app goes without them.
  return deps;
}

}  // namespace orvex::shell
