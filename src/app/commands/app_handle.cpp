#include "app/commands/app_handle.hpp"

#include "base/platform/dirs.hpp"

namespace orvex::commands {

platform::DataDir AppHandle::data_dir() const {
  if (app_data_dir) return app_data_dir();
  return platform::app_data_dir();
}

}  // namespace orvex::commands
