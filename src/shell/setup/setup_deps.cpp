#include "app/launcher_install/install_record_handoff.hpp"
#include "app/startup/instance_lock.hpp"
#include "base/platform/dirs.hpp"
#include "base/platform/process_info.hpp"
#include "shell/setup/setup_app.hpp"

namespace orvex::shell {

SetupDeps default_setup_deps() {
  SetupDeps deps;
  deps.app_data_dir = [] { return platform::app_data_dir(); };
  deps.executable_path = [] { return platform::executable_path(); };
  deps.install_record_handoff = [](const std::filesystem::path& exe_dir, std::string_view version) {
    launcher_install::setup_install_record(exe_dir, version);
  };
  deps.acquire_instance_lock = [](const std::filesystem::path& dir, startup::AppState& state) {
    return startup::acquire_instance_lock(dir, state);
  };
  return deps;
}

}  // namespace orvex::shell
