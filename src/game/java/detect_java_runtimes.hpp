// Which Java runtimes the launcher can see: the configured path, JAVA_HOME, every PATH entry and
// each runtime of the system's JVM folder, each probed once, the first Java 21 recommended.
// Detection never fails and never installs: every candidate becomes an entry.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/platform/env.hpp"
#include "game/java/java_probe.hpp"
#include "game/java/java_records.hpp"

namespace orvex::java {

struct DetectionSources {
  platform::EnvLookup env = platform::process_env();
  // Folders whose every item is a runtime's home (Debian's packaged JDKs).
  std::vector<std::filesystem::path> vendor_dirs = {"/usr/lib/jvm"};
  std::chrono::milliseconds probe_limit = kProbeLimit;
};

struct JavaCandidate {
  std::filesystem::path path;
  std::string source;  // "configured", "javaHome", "path" or "custom"
};

// A folder stands for its bin/java; anything else is kept as it is.
std::filesystem::path configured_java_executable(const std::filesystem::path& path);

// Each entry of PATH (split on ":", an empty entry meaning the working directory) joined with java.
std::vector<JavaCandidate> find_java_on_path(const platform::EnvLookup& env);

// Each item of each folder, in listing order, joined with bin/java; a folder that cannot be listed
// adds nothing.
std::vector<JavaCandidate> find_java_in_vendor_dirs(const std::vector<std::filesystem::path>& dirs);

records::JavaDetectionResult detect_java_runtimes(const records::JavaDetectionRequest& request,
                                                  const DetectionSources& sources = {});

}  // namespace orvex::java
