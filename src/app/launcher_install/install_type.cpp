#include "app/launcher_install/install_type.hpp"

#include "base/text/ascii.hpp"
#include "base/text/folder_prefix.hpp"
#include "base/text/path_text.hpp"

namespace orvex::launcher_install {

std::optional<std::string> unicode_env(const platform::EnvLookup& env, std::string_view name) {
  auto value = env(name);
  if (!value || !text::is_valid_utf8(*value)) return std::nullopt;
  return value;
}

std::optional<std::string> extension_of(std::string_view path) {
  const auto components = text::path_components(path);
  if (components.empty()) return std::nullopt;
  const std::string& name = components.back();
  // A drive or a root alone has no file name.
  if (name == "\\" || (components.size() == 1 && name.size() == 2 && name[1] == ':')) return std::nullopt;
  if (name == "..") return std::nullopt;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  // ASCII lowering is enough here: no other character lowers to a letter of "msi".
  return text::ascii_lower(std::string_view(name).substr(dot + 1));
}

std::string_view detect_install_type(std::string_view path, const platform::EnvLookup& env) {
  if (extension_of(path) == kInstallTypeMsi) return kInstallTypeMsi;
  if (auto program_files = unicode_env(env, "ProgramFiles"); program_files && text::path_begins_with(path, *program_files)) {
    return kInstallTypeMsi;
  }
  return kInstallTypePortable;
}

}  // namespace orvex::launcher_install
