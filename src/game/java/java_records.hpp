// The Java commands' requests (`detect_java_runtimes`, `install_java_runtime`) and answers. The
// requests are read on the command-argument path only; the answers are written compact, never read
// back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/records/record.hpp"

namespace orvex::records {

struct JavaDetectionRequest {
  // Kept apart from an empty string: none means that no path was given.
  std::optional<std::string> configuredPath;
};
// The macro takes pointers to members, so it has to follow the complete struct. Names are given as
// separate strings: renaming a member does not rename its field, and a new member needs a line of
// its own here.
ORVEX_RECORD(JavaDetectionRequest, "JavaDetectionRequest",
             field("configuredPath", &JavaDetectionRequest::configuredPath, optional))

// Required although the installation picks its own directory.
struct JavaInstallRequest {
  // install_java_runtime compares this with its own folder's text and logs a difference; it never
  // becomes a path.
  std::string targetDir;
};
ORVEX_RECORD(JavaInstallRequest, "JavaInstallRequest",
             field("targetDir", &JavaInstallRequest::targetDir, required))

struct DetectedJavaRuntime {
  std::string path;
  std::string version;  // as the runtime reports it
  std::optional<std::uint32_t> major;  // none when the version was not recognised
  std::string source;
  bool exists = false;
  bool recommended = false;
};
// Here, as in the other records, "optional" goes with the std::optional members and "required"
// with the plain ones.
ORVEX_RECORD(DetectedJavaRuntime, "DetectedJavaRuntime",
             field("path", &DetectedJavaRuntime::path, required),
             field("version", &DetectedJavaRuntime::version, required),
             field("major", &DetectedJavaRuntime::major, optional),
             field("source", &DetectedJavaRuntime::source, required),
             field("exists", &DetectedJavaRuntime::exists, required),
             field("recommended", &DetectedJavaRuntime::recommended, required))

struct JavaDetectionResult {
  std::vector<DetectedJavaRuntime> runtimes;
  std::optional<std::string> configuredPath;
  bool autoInstallSupported = false;
  std::optional<std::string> message;
};
ORVEX_RECORD(JavaDetectionResult, "JavaDetectionResult",
             field("runtimes", &JavaDetectionResult::runtimes, required),
             field("configuredPath", &JavaDetectionResult::configuredPath, optional),
             field("autoInstallSupported", &JavaDetectionResult::autoInstallSupported, required),
             field("message", &JavaDetectionResult::message, optional))

struct JavaInstallResult {
  // For a reused runtime, the launcher's path as lossy text, so a path that is not valid Unicode
  // may not convert back to the same file.
  std::string javaExecutable;
  // The full version text, such as "21.0.4", not just the major.
  std::string version;
  // Reads "cached" when the kept runtime was reused and nothing was downloaded.
  std::string provider;
  // For a reused runtime, the same text that the request's targetDir is compared with.
  std::string installDir;
};
ORVEX_RECORD(JavaInstallResult, "JavaInstallResult",
             field("javaExecutable", &JavaInstallResult::javaExecutable, required),
             field("version", &JavaInstallResult::version, required),
             field("provider", &JavaInstallResult::provider, required),
             field("installDir", &JavaInstallResult::installDir, required))

}  // namespace orvex::records
