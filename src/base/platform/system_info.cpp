#include "base/platform/system_info.hpp"

#include <cstdint>
#include <set>
#include <string_view>
#include <utility>

#include "base/platform/read_file.hpp"
#include "base/text/ascii.hpp"
#include "base/text/decimal.hpp"
#include "base/text/split.hpp"

namespace orvex::platform {

namespace {

// Lines are cut at their "\n"; the kernel writes no "\r", so the only one a line can hold is the end
// of a line copied from elsewhere (CRLF), which goes with the blanks.
constexpr text::AsciiBlanks kProcBlanks = text::AsciiBlanks::line_ends;

// "key<TAB>: value": the key without its blanks, the value after ": " as written.
struct Field {
  std::string_view key;
  std::string_view value;
};

std::optional<Field> split_field(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view value = line.substr(colon + 1);
  if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  if (!value.empty() && value.back() == '\r') value.remove_suffix(1);
  return Field{text::trim_ascii(line.substr(0, colon), kProcBlanks), value};
}

// "16318412 kB" as bytes; none when it is no number.
std::optional<std::uint64_t> kilobytes(std::string_view value) {
  value = text::trim_ascii(value, kProcBlanks);
  const auto kb = text::read_decimal(value);  // the unit follows
  if (!kb) return std::nullopt;
  if (*kb > UINT64_MAX / 1024) return UINT64_MAX;
  return *kb * 1024;
}

}  // namespace

SystemInfoService::SystemInfoService(std::filesystem::path root) : root_(std::move(root)) {}

SystemInfoService SystemInfoService::full(std::filesystem::path root) {
  SystemInfoService service(std::move(root));
  service.refresh_all();
  return service;
}

void SystemInfoService::refresh_memory() {
  total_memory_ = 0;
  available_memory_ = 0;
  const auto text = read_whole_file(root_ / "proc/meminfo");
  if (!text) return;
  for (const std::string_view line : text::split(*text, '\n')) {
    const auto field = split_field(line);
    if (!field) continue;
    if (field->key == "MemTotal") total_memory_ = kilobytes(field->value).value_or(0);
    if (field->key == "MemAvailable") available_memory_ = kilobytes(field->value).value_or(0);
  }
}

void SystemInfoService::refresh_processors() {
  processors_.clear();
  physical_cores_ = 0;
  const auto text = read_whole_file(root_ / "proc/cpuinfo");
  if (!text) return;
  std::set<std::pair<std::string, std::string>> cores;
  bool in_processor = false;
  std::optional<std::string> physical_id;
  std::optional<std::string> core_id;
  auto end_block = [&] {
    if (in_processor && physical_id && core_id) cores.emplace(*physical_id, *core_id);
    in_processor = false;
    physical_id.reset();
    core_id.reset();
  };
  // A blank line ends a processor's block (the last one may lack it).
  for (const std::string_view line : text::split(*text, '\n')) {
    if (text::trim_ascii(line, kProcBlanks).empty()) {
      end_block();
      continue;
    }
    const auto field = split_field(line);
    if (!field) continue;
    if (field->key == "processor") {
      end_block();
      in_processor = true;
      processors_.emplace_back();
    } else if (!in_processor) {
      continue;
    } else if (field->key == "model name") {
      processors_.back().brand = std::string(field->value);
    } else if (field->key == "physical id") {
      physical_id = std::string(text::trim_ascii(field->value, kProcBlanks));
    } else if (field->key == "core id") {
      core_id = std::string(text::trim_ascii(field->value, kProcBlanks));
    }
  }
  end_block();
  physical_cores_ = static_cast<std::uint32_t>(cores.size());
}

void SystemInfoService::refresh_all() {
  refresh_memory();
  refresh_processors();
}

std::optional<std::string> SystemInfoService::os_release_text() const {
  auto text = read_whole_file(root_ / "etc/os-release");
  if (!text) return std::nullopt;
  return std::move(*text);
}

}  // namespace orvex::platform
