/*
 * Runs a launcher once per probe and reduces its output to a version text, then to a major number.
 * version_output does the running, version_text_of and java_major_of are pure text steps, and the
 * probe functions chain them. They differ in how they treat a silent launcher: probe_java_version
 * gives none, while probe_java_runtime keeps it as "unknown".
 */
#include "game/java/java_probe.hpp"

#include <limits>
#include <vector>

#include <fmt/format.h>

#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "base/platform/run_captured.hpp"
#include "base/text/ascii.hpp"
#include "base/text/decimal.hpp"
#include "base/text/path_text.hpp"
#include "base/text/unicode_trim.hpp"

namespace orvex::java {
namespace {

// What the launcher wrote, decoded; none when it could not be run or did not answer in time.
std::optional<std::string> version_output(const std::filesystem::path& java, std::chrono::milliseconds limit) {
  auto run = platform::run_captured(java, {"-version"}, limit);
  if (!run) return std::nullopt;
  if (run->timed_out) {
    log::warn(log::kJavaRuntimeTarget, "java -version sans réponse après {:g} s, processus arrêté : {}",
              std::chrono::duration<double>(limit).count(), text::lossy_path_text(java));
    return std::nullopt;
  }
  // Java launchers usually write the version to the error stream. The other stream is used only
  // when that one is completely empty; the two are never joined.
  const std::string& chosen = run->standard_error.empty() ? run->standard_output : run->standard_error;
  return text::lossy_utf8(chosen);
}

}  // namespace

std::string version_text_of(std::string_view output) {
  if (const auto quote = output.find('"'); quote != std::string_view::npos) {
    const std::string_view rest = output.substr(quote + 1);
    // Without a closing quote find gives npos, and substr then takes everything to the end.
    return std::string(rest.substr(0, rest.find('"')));
  }
  std::string_view line = output.substr(0, output.find('\n'));
  // Removes the carriage return left when the output has Windows line ends.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return std::string(text::trim_unicode_whitespace(line));
}

std::optional<std::uint32_t> java_major_of(std::string_view version) {
  // "21.0.4" gives "21" and "1.8.0_392" gives "1". "21-ea" has neither separator, so the whole
  // text is the token and fails as a number.
  std::string_view token = version.substr(0, version.find_first_of("._"));
  // Must come before front(), which is undefined on an empty view; a text such as ".8" ends here.
  if (token.empty()) return std::nullopt;
  // One leading "+" is taken, as an unsigned number's text may have one.
  if (token.front() == '+') token.remove_prefix(1);
  // The cap keeps the value within 32 bits, so the cast below loses nothing.
  const auto value = text::parse_decimal(token, std::numeric_limits<std::uint32_t>::max());
  if (!value) return std::nullopt;
  return *value == 1 ? 8 : static_cast<std::uint32_t>(*value);
}

std::optional<std::string> probe_java_version(const std::filesystem::path& java, std::chrono::milliseconds limit) {
  auto output = version_output(java, limit);
  if (!output) return std::nullopt;
  std::string version = version_text_of(*output);
  if (version.empty()) return std::nullopt;
  return version;
}

std::optional<std::uint32_t> probe_java_major(const std::filesystem::path& java, std::chrono::milliseconds limit) {
  auto version = probe_java_version(java, limit);
  if (!version) return std::nullopt;
  return java_major_of(*version);
}

std::optional<ProbedRuntime> probe_java_runtime(const std::filesystem::path& java, std::chrono::milliseconds limit) {
  auto output = version_output(java, limit);
  if (!output) return std::nullopt;
  std::string version = version_text_of(*output);
  // "unknown" does not parse as a number, so such a runtime has no major.
  if (version.empty()) version = "unknown";
  // Taken before the version is moved into the result.
  auto major = java_major_of(version);
  return ProbedRuntime{std::move(version), major};
}

bool is_java_executable_name(const std::filesystem::path& path) {
  const auto name = text::file_name_part(path);
  if (!name) return false;
  const std::string text = name->string();
  if (!text::is_valid_utf8(text)) return false;
  return text::equals_ascii_ignore_case(text, "java") || text::equals_ascii_ignore_case(text, "java.exe") ||
         text::equals_ascii_ignore_case(text, "javaw.exe");
}

}  // namespace orvex::java
