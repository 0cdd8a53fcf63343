/*
 * Gathers candidate paths in a fixed order (configured path, JAVA_HOME, PATH, vendor folders),
 * then turns each distinct one into an entry. That order is also the priority: it decides which
 * source label a repeated path keeps and which matching runtime is recommended. Problems with a
 * candidate end up in its version text, so the caller gets a result rather than an error.
 */
#include "game/java/detect_java_runtimes.hpp"

#include <algorithm>
#include <set>
#include <system_error>

#include <fmt/format.h>

#include "base/platform/platform_identity.hpp"
#include "base/text/path_text.hpp"
#include "base/text/split.hpp"
#include "base/text/unicode_trim.hpp"
#include "game/java/java_settings.hpp"

namespace orvex::java {
namespace {

namespace fs = std::filesystem;

std::string executable_name() { return std::string(platform::java_platform.executable); }

// "The file system can report on it", links followed.
bool reportable(const fs::path& path) {
  // A missing path gives the type not_found, which differs from none, so the error code is what
  // rejects it. The status call must stay left of the && because it fills ec.
  std::error_code ec;
  return fs::status(path, ec).type() != fs::file_type::none && !ec;
}

}  // namespace

fs::path configured_java_executable(const fs::path& path) {
  std::error_code ec;
  // Only an existing folder is expanded: /opt/jdk becomes /opt/jdk/bin/java, while a missing path
  // comes back unchanged and is later listed as not found.
  if (fs::is_directory(path, ec)) return path / "bin" / executable_name();
  return path;
}

std::vector<JavaCandidate> find_java_on_path(const platform::EnvLookup& env) {
  std::vector<JavaCandidate> out;
  const auto value = env("PATH");
  // The variable is judged as a whole: one badly encoded entry drops the others too.
  if (!value || !text::is_valid_utf8(*value)) return out;
  // An empty entry is the working directory: "" joined with java is the relative "java".
  for (const std::string_view entry : text::split(*value, ':')) {
    out.push_back({fs::path(std::string(entry)) / executable_name(), "path"});
  }
  return out;
}

std::vector<JavaCandidate> find_java_in_vendor_dirs(const std::vector<fs::path>& dirs) {
  std::vector<JavaCandidate> out;
  for (const fs::path& dir : dirs) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) continue;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
      if (ec) break;
      // Nothing is checked here, so a plain file in the folder also yields a candidate, which
      // detection then reports as not found.
      out.push_back({it->path() / "bin" / executable_name(), "custom"});
    }
  }
  return out;
}

records::JavaDetectionResult detect_java_runtimes(const records::JavaDetectionRequest& request,
                                                  const DetectionSources& sources) {
  std::vector<JavaCandidate> candidates;
  // The trim only tests for a blank setting; the path itself is used as written.
  if (request.configuredPath && !text::trim_unicode_whitespace(*request.configuredPath).empty()) {
    candidates.push_back({configured_java_executable(*request.configuredPath), "configured"});
  }
  if (const auto home = sources.env("JAVA_HOME"); home && text::is_valid_utf8(*home)) {
    candidates.push_back({configured_java_executable(*home), "javaHome"});
  }
  for (auto& c : find_java_on_path(sources.env)) candidates.push_back(std::move(c));
  for (auto& c : find_java_in_vendor_dirs(sources.vendor_dirs)) candidates.push_back(std::move(c));

  records::JavaDetectionResult result;
  result.configuredPath = request.configuredPath;
  result.autoInstallSupported = true;
  std::set<std::string, std::less<>> seen;
  for (const JavaCandidate& candidate : candidates) {
    // Applied again for PATH and vendor candidates: if /opt is on PATH and /opt/java is a folder,
    // the candidate becomes /opt/java/bin/java. Duplicates are compared after this step, by path
    // text and not by link target.
    const fs::path path = configured_java_executable(candidate.path);
    std::string text = text::lossy_path_text(path);
    // The first source to name a path keeps it; one runtime is probed once.
    if (!seen.insert(text).second) continue;
    records::DetectedJavaRuntime entry;
    entry.path = std::move(text);
    entry.source = candidate.source;
    if (!reportable(path)) {
      entry.version = "not found";
    } else if (!is_java_executable_name(path)) {
      // The name is tested before the probe, so a file with another name is listed as existing but
      // not probed.
      entry.version = "exécutable Java non reconnu";
      entry.exists = true;
    } else {
      entry.exists = true;
      if (auto probed = probe_java_runtime(path, sources.probe_limit)) {
        entry.version = std::move(probed->version);
        entry.major = probed->major;
      } else {
        entry.version = "unknown";
      }
    }
    result.runtimes.push_back(std::move(entry));
  }
  // Stops at the first match, so a configured Java 21 wins over one from JAVA_HOME, PATH or a
  // vendor folder.
  for (auto& entry : result.runtimes) {
    if (entry.exists && entry.major == kRequiredMajor) {
      entry.recommended = true;
      break;
    }
  }
  const bool recommended = std::any_of(result.runtimes.begin(), result.runtimes.end(),
                                       [](const auto& e) { return e.recommended; });
  if (!recommended) {
    result.message = fmt::format(
        "Aucun runtime Java {} utilisable détecté. Le launcher l'installera automatiquement au prochain lancement.",
        kRequiredMajor);
  }
  return result;
}

}  // namespace orvex::java
