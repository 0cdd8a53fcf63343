/*
 * Turns the configured Java path into the executable to start, and compares Java versions with the
 * one supported. resolve_java_executable picks the request's or the profile's text, lets
 * candidate_of find the executable behind it, then checks that it can be read and bears a Java
 * name. java_version_error is a separate step that works on version numbers alone and runs
 * nothing.
 */
#include "game/launch/java_check.hpp"

#include <fmt/format.h>

#include <array>
#include <system_error>

#include "base/text/path_text.hpp"
#include "base/text/unicode_trim.hpp"
#include "game/java/java_probe.hpp"
#include "game/java/java_settings.hpp"
#include "game/launch/launch_text.hpp"
#include "net/trust/url_parser.hpp"
#include "orvex/build_settings.hpp"

namespace orvex::launch {
namespace {

constexpr std::string_view kBundleDir = "OrvexJavaRuntime.jdk";

std::filesystem::path bundle_java(const std::filesystem::path& holder) {
  return holder / std::string(kBundleDir) / "Contents" / "Home" / "bin" / "java";
}

// Returns a path in every case, even one that does not exist; the caller checks it and names it in
// its refusal.
std::filesystem::path candidate_of(const std::filesystem::path& configured) {
  // Cut at its NUL the path would name another one: it names nothing, so it is the candidate.
  if (text::holds_nul(configured.native())) return configured;
  // With an error code a failing lookup does not throw; a path that is not found goes on to the
  // older layout below.
  std::error_code ec;
  const auto status = std::filesystem::status(configured, ec);
  if (std::filesystem::is_directory(status)) {
    const std::array<std::filesystem::path, 3> layouts = {
        configured / "bin" / "java",
        bundle_java(configured),
        configured / "Contents" / "Home" / "bin" / "java",
    };
    for (const auto& layout : layouts) {
      if (metadata_readable(layout)) return layout;
    }
    // No layout matched: the plain `bin/java` is returned, so the refusal names a file and not
    // just the folder.
    return layouts.front();
  }
  if (std::filesystem::exists(status)) return configured;

  // <X>/Contents/Home/<a>/<b>, saved before the runtime moved into the bundle folder.
  const auto parent = configured.parent_path();
  const auto home = parent.parent_path();
  const auto contents = home.parent_path();
  // The parent of a root is the root itself, so the inequalities stop paths too short to have four
  // levels. `/r/Contents/Home/bin/java` passes and gives
  // `/r/OrvexJavaRuntime.jdk/Contents/Home/bin/java`; the last two names are not compared.
  if (configured.has_relative_path() && parent != configured && home != parent && contents != home &&
      home.filename() == "Home" && contents.filename() == "Contents") {
    const auto carried = bundle_java(contents.parent_path());
    // Used only when it is there; otherwise the refusal shows the path the player configured.
    if (metadata_readable(carried)) return carried;
  }
  return configured;
}

}  // namespace

std::expected<std::filesystem::path, LaunchError> resolve_java_executable(
    const std::optional<std::string>& request_path, const std::optional<std::string>& profile_path,
    std::string_view download_domain) {
  // A request path that is set wins even when blank: it is then refused below, without falling
  // back to the profile's.
  const std::optional<std::string>& chosen = request_path ? request_path : profile_path;
  // White space is only tested: the chosen text is used unchanged afterwards.
  if (!chosen || text::trim_unicode_whitespace(*chosen).empty()) {
    return std::unexpected(
        LaunchError::java_not_found("Aucun chemin Java configuré. Allez dans Paramètres > Java pour le définir."));
  }
  const auto candidate = candidate_of(std::filesystem::path(*chosen));
  if (!metadata_readable(candidate)) {
    return std::unexpected(LaunchError::java_not_found(
        fmt::format("Java introuvable: {}. Vérifiez Paramètres > Java ou installez Java 21 depuis {}.",
                    text::lossy_path_text(candidate), download_domain)));
  }
  // Tested after the folder lookup, so a configured runtime folder is judged by the `java` found
  // in it, not by the folder's own name.
  if (!java::is_java_executable_name(candidate)) {
    return std::unexpected(LaunchError::java_not_found(fmt::format(
        "Le chemin Java configuré ne pointe pas sur un exécutable Java (java/java.exe) : {}. Corrigez-le dans "
        "Paramètres > Java.",
        text::lossy_path_text(candidate))));
  }
  // Started as is, never looked up on PATH: a relative path would be read against the launcher's
  // own working folder, which the game's start changes.
  std::error_code ec;
  auto absolute = std::filesystem::absolute(candidate, ec);
  // Without a readable working folder the candidate is returned as it stands.
  if (ec) return candidate;
  return absolute;
}

// A text that does not parse, or has no host, is returned whole, so the message still shows what
// was configured.
std::string java_download_domain(std::string_view site) {
  if (auto parsed = trust::parse_url(site); parsed && parsed->host && !parsed->host->empty()) {
    return *parsed->host;
  }
  return std::string(site);
}

std::string java_download_domain() { return java_download_domain(build::java_download_site); }

// The modpack's demand is tested first, because no installed Java could satisfy another major.
// After that the detected version need only be compared with the supported one, and a newer major
// is refused just like an older one.
std::optional<std::string> java_version_error(std::uint32_t required_major, std::optional<std::uint32_t> detected) {
  const auto supported = java::kRequiredMajor;
  if (required_major != supported) {
    return fmt::format(
        "Ce modpack demande Java {}, incompatible avec cette version du launcher qui prend uniquement en charge "
        "Java {}.",
        required_major, supported);
  }
  if (!detected) {
    return fmt::format(
        "Impossible de vérifier la version Java configurée. Ce launcher nécessite exactement Java {}.", supported);
  }
  if (*detected != supported) {
    return fmt::format(
        "Ce launcher nécessite exactement Java {}. Java {} détecté — l'installation automatique de Java {} est "
        "requise.",
        supported, *detected, supported);
  }
  return std::nullopt;
}

}  // namespace orvex::launch
