// How much of one reply each client of the launcher keeps in memory: its HttpClientConfig's
// max_body_bytes, set from this one table. A declared length past it is refused before the body is
// read, a body without one is cut the moment it passes it. A body streamed to a file is held to its
// download's own cap instead, never to this.
//
// The shared client carries the manifest delta, whose largest packs' lists run to about 12 MB, and
// the launcher token: 64 MiB. Every other reply kept whole is a small JSON text (the update record,
// the support upload's answer, the Java vendors' metadata, the asset index): 4 MiB. The download
// clients keep nothing in memory; should one ever, 4 MiB too.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace orvex::http {

inline constexpr std::uint64_t kManifestReplyBytes = 64ull * 1024 * 1024;
inline constexpr std::uint64_t kJsonReplyBytes = 4ull * 1024 * 1024;

enum class Client {
  shared,           // the commands' client: manifest delta, launcher token
  update_check,     // the update check and the bootstrap query
  update_download,  // the update's query, then its file
  support_upload,
  java_metadata,
  java_archive,
  asset_index,
  transfer,         // the modpack's files and its delta bundle
};

struct ClientCeiling {
  Client client;
  std::string_view name;
  std::uint64_t max_body_bytes;
};

inline constexpr std::array<ClientCeiling, 8> kClientCeilings{{
    {Client::shared, "shared", kManifestReplyBytes},
    {Client::update_check, "update check", kJsonReplyBytes},
    {Client::update_download, "update download", kJsonReplyBytes},
    {Client::support_upload, "support upload", kJsonReplyBytes},
    {Client::java_metadata, "Java metadata", kJsonReplyBytes},
    {Client::java_archive, "Java archive", kJsonReplyBytes},
    {Client::asset_index, "asset index", kJsonReplyBytes},
    {Client::transfer, "transfer", kJsonReplyBytes},
}};

constexpr std::uint64_t max_body_bytes_of(Client client) {
  for (const auto& row : kClientCeilings) {
    if (row.client == client) return row.max_body_bytes;
  }
  return kJsonReplyBytes;
}

}  // namespace orvex::http
