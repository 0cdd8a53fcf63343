// The six sections of the modpack manifest and its file entries. Members are in declaration
// order, which is also the order they are written in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/records/record.hpp"

namespace orvex::records {

struct MinecraftInfo {
  std::string version;
  std::string versionId;
};
ORVEX_RECORD(MinecraftInfo, "MinecraftInfo",
             field("version", &MinecraftInfo::version, required),
             field("versionId", &MinecraftInfo::versionId, required))

struct ModLoaderInfo {
  std::string type;  // free text; see loader_kind()
  std::string version;
  std::string versionId;
};
ORVEX_RECORD(ModLoaderInfo, "ModLoaderInfo",
             field("type", &ModLoaderInfo::type, required),
             field("version", &ModLoaderInfo::version, required),
             field("versionId", &ModLoaderInfo::versionId, required))

struct JavaInfo {
  std::uint32_t major = 0;
};
ORVEX_RECORD(JavaInfo, "JavaInfo", field("major", &JavaInfo::major, required))

struct ServerInfo {
  std::string host;
  std::uint16_t port = 0;
  bool dynamic = false;
};
ORVEX_RECORD(ServerInfo, "ServerInfo",
             field("host", &ServerInfo::host, required),
             field("port", &ServerInfo::port, required),
             field("dynamic", &ServerInfo::dynamic, required))

struct LaunchConfig {
  std::uint32_t minMemoryMb = 0;
  std::uint32_t maxMemoryMb = 0;
  std::vector<std::string> jvmArgs;
  std::vector<std::string> gameArgs;
  std::string versionId;
  std::optional<std::string> mainClass;
};
ORVEX_RECORD(LaunchConfig, "LaunchConfig",
             field("minMemoryMb", &LaunchConfig::minMemoryMb, required),
             field("maxMemoryMb", &LaunchConfig::maxMemoryMb, required),
             field("jvmArgs", &LaunchConfig::jvmArgs, defaulted),
             field("gameArgs", &LaunchConfig::gameArgs, defaulted),
             field("versionId", &LaunchConfig::versionId, required),
             field("mainClass", &LaunchConfig::mainClass, optional))

struct PackInfo {
  std::string label;
  std::uint32_t expectedModsCount = 0;
  bool sourceAvailable = false;
  std::vector<std::string> warnings;
};
ORVEX_RECORD(PackInfo, "PackInfo",
             field("label", &PackInfo::label, required),
             field("expectedModsCount", &PackInfo::expectedModsCount, required),
             field("sourceAvailable", &PackInfo::sourceAvailable, required),
             field("warnings", &PackInfo::warnings, defaulted))

// One file of the installation. The record takes every text as it is: path confinement and digest
// checks belong to the synchronisation.
struct ManifestFile {
  std::string path;
  std::string sha256;
  std::uint64_t size = 0;
  std::string url;
  std::optional<std::vector<std::string>> platforms;  // none or empty: every platform
};
ORVEX_RECORD(ManifestFile, "ManifestFile",
             field("path", &ManifestFile::path, required),
             field("sha256", &ManifestFile::sha256, required),
             field("size", &ManifestFile::size, required),
             field("url", &ManifestFile::url, required),
             field("platforms", &ManifestFile::platforms, optional))

}  // namespace orvex::records
