// Provisioning a private Java 21 runtime into an install folder: each vendor in turn (Adoptium,
// then Azul) until one gets through metadata, download, digest, unpacking into a staging folder,
// a probe that says 21, and the swap into place. Every failed attempt leaves one line in the
// French message that reports when all of them failed.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "game/java/java_events.hpp"
#include "game/java/java_records.hpp"
#include "game/java/java_settings.hpp"

namespace orvex::java {

inline constexpr std::string_view kAdoptiumProvider = "Adoptium (Eclipse Temurin)";
inline constexpr std::string_view kAzulProvider = "Azul Zulu";

// The sentinel is not written here: the installation command does it once this succeeds.
std::expected<records::JavaInstallResult, std::string> auto_install_java(const JavaProgressSink& sink,
                                                                         const std::filesystem::path& install_dir,
                                                                         const JavaSettings& settings);

}  // namespace orvex::java
