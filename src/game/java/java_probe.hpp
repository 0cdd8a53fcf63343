// Asking a Java launcher what it is: it runs with the single argument "-version", and the version
// stands between the first pair of double quotes of what it writes (its error stream, else its
// output). A launcher that does not answer within the limit is killed and counts as one that could
// not be started.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvex::java {

inline constexpr std::chrono::milliseconds kProbeLimit{10'000};

struct ProbedRuntime {
  std::string version;
  std::optional<std::uint32_t> major;
};

// The version text of an output: between the first double quote and the next (or the end); without
// a quote, the first line trimmed. Empty when there is nothing.
std::string version_text_of(std::string_view output);

// The part before the first "." or "_" as a decimal number (one leading "+" allowed); 1 counts as 8
// (1.8.0_392 is Java 8). None for anything else ("21-ea", "unknown", "").
std::optional<std::uint32_t> java_major_of(std::string_view version);

// None when the launcher cannot be started or does not answer in time, or says nothing.
std::optional<std::string> probe_java_version(const std::filesystem::path& java,
                                              std::chrono::milliseconds limit = kProbeLimit);
std::optional<std::uint32_t> probe_java_major(const std::filesystem::path& java,
                                              std::chrono::milliseconds limit = kProbeLimit);

// For detection: none only when it cannot be started (or does not answer); a launcher that says
// nothing reads as "unknown".
std::optional<ProbedRuntime> probe_java_runtime(const std::filesystem::path& java,
                                                std::chrono::milliseconds limit = kProbeLimit);

// "java", "java.exe" or "javaw.exe", ignoring ASCII case; false without a (UTF-8) file name.
bool is_java_executable_name(const std::filesystem::path& path);

}  // namespace orvex::java
