// The Java vendors' metadata replies, under the vendors' own key spellings. Both replies are one JSON
// array; every item must read or the whole reply is refused. Keys we do not hold are skipped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/records/record.hpp"

namespace orvex::records {

// Adoptium: /v3/assets/latest/21/hotspot

struct AdoptiumPackage {
  std::optional<std::string> link;
  std::optional<std::uint64_t> size;
  std::optional<std::string> checksum;  // SHA-256, hexadecimal
};
ORVEX_RECORD(AdoptiumPackage, "AdoptiumPackage",
             field("link", &AdoptiumPackage::link, optional),
             field("size", &AdoptiumPackage::size, optional),
             field("checksum", &AdoptiumPackage::checksum, optional))

struct AdoptiumBinary {
  std::string architecture;
  std::string os;
  std::string image_type;  // "jdk" for a development kit
  AdoptiumPackage package;
};
ORVEX_RECORD(AdoptiumBinary, "AdoptiumBinary",
             field("architecture", &AdoptiumBinary::architecture, required),
             field("os", &AdoptiumBinary::os, required),
             field("image_type", &AdoptiumBinary::image_type, required),
             field("package", &AdoptiumBinary::package, required))

struct AdoptiumAsset {
  AdoptiumBinary binary;
};
ORVEX_RECORD(AdoptiumAsset, "AdoptiumAsset", field("binary", &AdoptiumAsset::binary, required))

// Azul: /metadata/v1/zulu/packages/

struct AzulPackage {
  std::string download_url;
  std::string name;
  std::vector<std::uint32_t> java_version;  // most significant first
  std::optional<std::string> sha256_hash;  // sent only because the request asks for it
  std::optional<std::uint64_t> size;
};
ORVEX_RECORD(AzulPackage, "AzulPackage",
             field("download_url", &AzulPackage::download_url, required),
             field("name", &AzulPackage::name, required),
             field("java_version", &AzulPackage::java_version, defaulted),
             field("sha256_hash", &AzulPackage::sha256_hash, optional),
             field("size", &AzulPackage::size, optional))

}  // namespace orvex::records
