// The signed modpack manifest: the one modpack the launcher installs, repairs and starts.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/records/record.hpp"
#include "sync/manifest/manifest_sections.hpp"

namespace orvex::records {

// Read and written, verified nowhere.
struct ManifestSignatureEntry {
  std::string keyId;
  std::string sig;
};
ORVEX_RECORD(ManifestSignatureEntry, "ManifestSignatureEntry",
             field("keyId", &ManifestSignatureEntry::keyId, defaulted),
             field("sig", &ManifestSignatureEntry::sig, defaulted))

struct ModpackManifest {
  std::string id;
  std::string slug;
  std::string name;
  std::string version;
  std::string channel;
  std::string description;
  std::string baseUrl;
  MinecraftInfo minecraft;
  ModLoaderInfo modLoader;
  JavaInfo java;
  ServerInfo server;
  LaunchConfig launch;
  PackInfo pack;
  std::vector<ManifestFile> files;
  std::string generatedAt;  // as issued; not parsed
  std::string updatedAt;
  std::optional<std::string> signature;  // null reads as none; "" is a present, empty signature
  std::vector<ManifestSignatureEntry> signatures;
  bool requireSignature = false;
};
ORVEX_RECORD(ModpackManifest, "ModpackManifest",
             field("id", &ModpackManifest::id, required),
             field("slug", &ModpackManifest::slug, required),
             field("name", &ModpackManifest::name, required),
             field("version", &ModpackManifest::version, required),
             field("channel", &ModpackManifest::channel, required),
             field("description", &ModpackManifest::description, defaulted),
             field("baseUrl", &ModpackManifest::baseUrl, required),
             field("minecraft", &ModpackManifest::minecraft, required),
             field("modLoader", &ModpackManifest::modLoader, required),
             field("java", &ModpackManifest::java, required),
             field("server", &ModpackManifest::server, required),
             field("launch", &ModpackManifest::launch, required),
             field("pack", &ModpackManifest::pack, required),
             field("files", &ModpackManifest::files, defaulted),
             field("generatedAt", &ModpackManifest::generatedAt, required),
             field("updatedAt", &ModpackManifest::updatedAt, required),
             field("signature", &ModpackManifest::signature, optional_left_out),
             field("signatures", &ModpackManifest::signatures, defaulted),
             field("requireSignature", &ModpackManifest::requireSignature, defaulted))

// A whole JSON text (the raw manifest); messages end with " at line {} column {}".
std::expected<ModpackManifest, std::string> parse_modpack_manifest(std::string_view text);

// The field number of `key` in declaration order (0 to 18), or 19 for any other key. Exact,
// case-sensitive comparison.
std::size_t match_modpack_manifest_key(std::string_view key);

}  // namespace orvex::records
