/*
 * Turns a SystemInfoService snapshot into the page's two records. The read_ functions take a
 * snapshot of their own and refresh it first, then pass it to the converters, which do not refresh
 * it themselves. CPU and OS text goes through small helpers that replace missing data with fixed
 * words.
 */
#include "app/support/system_info.hpp"

#include "app/utility/detect_platform.hpp"
#include "base/platform/platform_identity.hpp"
#include "base/text/decimal.hpp"
#include "base/text/path_text.hpp"
#include "base/text/unicode_trim.hpp"

namespace orvex::support {

std::string cpu_name(const platform::SystemInfoService& service) {
  if (!service.processors().empty()) {
    // The brand is only a view here, so it is copied into a string before it is returned.
    const std::string_view brand = text::trim_unicode_whitespace(service.processors().front().brand);
    if (!brand.empty()) return std::string(brand);
  }
  return "Unknown CPU";
}

std::string os_version(const platform::SystemInfoService& service) {
  if (const auto text = service.os_release_text()) {
    if (auto pretty = utility::os_release_pretty_name(*text)) return text::lossy_utf8(*pretty);
  }
  return "unknown";
}

std::string windows_product_name(std::string_view product_name, std::optional<std::string_view> build_number) {
  std::string name(product_name);
  if (!build_number) return name;
  // A build number that does not parse leaves the name as it was, as does 21999; with 22631,
  // "Windows 10 Pro" becomes "Windows 11 Pro".
  const auto build = text::parse_decimal(*build_number);
  if (!build || *build < 22000) return name;
  constexpr std::string_view from = "Windows 10 ";
  constexpr std::string_view to = "Windows 11 ";
  // The search resumes after the replaced text. The trailing space in the pattern means a name
  // that ends in "Windows 10" is not changed.
  for (std::size_t at = name.find(from); at != std::string::npos; at = name.find(from, at + to.size())) {
    name.replace(at, from.size(), to);
  }
  return name;
}

records::SystemInfo system_info(const platform::SystemInfoService& service) {
  records::SystemInfo info;
  info.totalMemoryMb = mebibytes(service.total_memory());
  info.availableMemoryMb = mebibytes(service.available_memory());
  // An empty processor list counts as one CPU here, while the detailed view reports 0 cores.
  info.cpuCount = service.processors().empty() ? 1 : service.processors().size();
  info.cpuName = cpu_name(service);
  info.osName = std::string(platform::platform_identity.name);
  info.osVersion = os_version(service);
  return info;
}

records::DetailedSystemInfo get_detailed_system_info(const platform::SystemInfoService& service) {
  records::DetailedSystemInfo info;
  info.totalRamMb = mebibytes(service.total_memory());
  info.availableRamMb = mebibytes(service.available_memory());
  // The figures are unsigned: if available exceeded total, the subtraction would wrap to a huge
  // number, so used memory becomes 0.
  info.usedRamMb = info.availableRamMb > info.totalRamMb ? 0 : info.totalRamMb - info.availableRamMb;
  info.cpuCores = static_cast<std::uint32_t>(service.processors().size());
  info.cpuName = cpu_name(service);
  info.osName = std::string(platform::platform_identity.name);
  info.osArch = std::string(platform::platform_identity.arch);
  return info;
}

records::SystemInfo read_system_info(const std::filesystem::path& root) {
  platform::SystemInfoService service(root);
  service.refresh_memory();
  service.refresh_processors();
  return system_info(service);
}

records::DetailedSystemInfo read_detailed_system_info(const std::filesystem::path& root) {
  platform::SystemInfoService service = platform::SystemInfoService::full(root);
  service.refresh_all();
  return get_detailed_system_info(service);
}

}  // namespace orvex::support
