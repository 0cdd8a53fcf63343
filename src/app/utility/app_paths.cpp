#include "app/utility/app_paths.hpp"

#include <fmt/format.h>

#include <filesystem>

#include "base/text/path_text.hpp"
#include "base/platform/os_error.hpp"

namespace orvex::utility {

namespace fs = std::filesystem;

std::expected<records::AppPaths, std::string> app_paths(const platform::DataDir& data_dir) {
  if (!data_dir) return std::unexpected(fmt::format("app_data_dir unavailable: {}", data_dir.error()));
  // The page is handed absolute paths even when the folder is configured relative.
  std::error_code ec;
  const fs::path base = fs::absolute(*data_dir, ec);
  if (ec) return std::unexpected(platform::os_error_text(ec));

  records::AppPaths paths;
  paths.appDataDir = text::lossy_path_text(base);
  struct Sub {
    const char* name;
    std::string records::AppPaths::*member;
  };
  // The order in which they are made: the first failure is the answer.
  for (const Sub& sub : {Sub{"cache", &records::AppPaths::cacheDir}, Sub{"modpacks", &records::AppPaths::modpacksDir},
                         Sub{"profiles", &records::AppPaths::profilesDir}, Sub{"logs", &records::AppPaths::logsDir},
                         Sub{"java", &records::AppPaths::javaDir}}) {
    const fs::path dir = base / sub.name;
    fs::create_directories(dir, ec);
    if (ec) return std::unexpected(platform::os_error_text(ec));
    paths.*sub.member = text::lossy_path_text(dir);
  }
  return paths;
}

}  // namespace orvex::utility
