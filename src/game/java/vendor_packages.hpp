// The JDK 21 package each vendor offers for this platform: one metadata request, then the first
// package that matches decides. Refused fail-closed: no https link, a link off Azul's CDN, or a
// digest that is not 64 hexadecimal digits.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/java/java_settings.hpp"
#include "game/java/java_vendor.hpp"
#include "net/http/http_client_config.hpp"

namespace orvex::java {

inline constexpr std::uint64_t kAdoptiumDefaultSize = 180'000'000;
inline constexpr std::uint64_t kAzulDefaultSize = 220'000'000;

struct JavaPackage {
  std::string url;
  std::string sha256;
  std::uint64_t size = 0;
};

// The link when it is present and begins with "https://" exactly.
std::optional<std::string> require_https_link(std::optional<std::string> link);

std::expected<JavaPackage, std::string> select_adoptium_package(std::vector<records::AdoptiumAsset> assets,
                                                                std::string_view os, std::string_view arch);
std::expected<JavaPackage, std::string> select_azul_package(std::vector<records::AzulPackage> packages,
                                                            std::string_view cdn_host);

// The query pairs, in the order they are sent.
using QueryPairs = std::vector<std::pair<std::string, std::string>>;
QueryPairs adoptium_query(std::string_view os, std::string_view arch);
QueryPairs azul_query();
// application/x-www-form-urlencoded: "sha256_hash,size" is sent as "sha256_hash%2Csize".
std::string form_encode(const QueryPairs& pairs);

// The client of one metadata request: no user agent, the settings' short time-out, the end of a
// reply that stalls.
http::HttpClientConfig metadata_client_config(const JavaSettings& settings);

std::expected<JavaPackage, std::string> fetch_adoptium_package(const JavaSettings& settings, std::string_view os,
                                                               std::string_view arch);
std::expected<JavaPackage, std::string> fetch_azul_package(const JavaSettings& settings);

}  // namespace orvex::java
