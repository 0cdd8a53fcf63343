#include "install/install_record_handoff.hpp"
#include "platform/dirs.hpp"
#include "platform/process_info.hpp"
#include "shell/setup_app.hpp"

namespace orvex::shell {

SetupDeps default_setup_deps() {
  SetupDeps deps;
  deps.app_data_dir = [] { return platform::app_data_dir(); };
  deps.executable_path = [] { return platform::executable_path(); };
  deps.install_record_handoff = [](const std::filesystem::path& exe_dir, std::string_view version) {
    install::setup_install_record(exe_dir, version);
  };
  // The per-machine instance lock is wired here once it exists (lib::acquire_instance_lock);
  // until then setup_app goes without it.
  return deps;
}

}  // namespace orvex::shell
