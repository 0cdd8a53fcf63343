/*
 * Asks a vendor's metadata service for a JDK 21 build and reduces the reply to a URL, a SHA-256
 * and a size. Each fetch function encodes its query pairs into a URL, gets the body through
 * fetch_metadata, reads it into records and passes those to the vendor's select function. Each
 * stage returns an error text that ends the chain, and nothing is kept between calls. The select
 * functions do no network work: they filter the list again on the reply's own values, whatever the
 * query asked for.
 */
#include "game/java/vendor_packages.hpp"

#include <fmt/format.h>

#include "base/error/try.hpp"
#include "base/platform/platform_identity.hpp"
#include "base/records/record.hpp"
#include "base/text/ascii.hpp"
#include "net/http/http_client.hpp"
#include "net/http/status_text.hpp"
#include "net/trust/url_parser.hpp"

namespace orvex::java {
namespace {

// A SHA-256 is 32 bytes, hence exactly 64 digits. The length test also refuses an empty text, and
// a digest followed by a line end, which has 65 characters.
bool is_hex_digest(std::string_view digest) {
  if (digest.size() != 64) return false;
  for (const char c : digest) {
    if (text::hex_value(c) < 0) return false;
  }
  return true;
}

// Format strings filled in at run time, each with one "{}". They go through fmt::runtime, so the
// compiler does not check them: a text with a second placeholder would throw when the error is
// reported.
struct VendorTexts {
  std::string_view unavailable;  // the request could not be sent
  std::string_view status;
  // Also used when the body broke off or grew too large, not just for malformed JSON.
  std::string_view parse;
};
constexpr VendorTexts kAdoptiumTexts{"Adoptium API unavailable: {}", "Adoptium API returned status {}",
                                     "Failed to parse Adoptium API response: {}"};
constexpr VendorTexts kAzulTexts{"Azul metadata API unavailable: {}", "Azul metadata API returned status {}",
                                 "Failed to parse Azul metadata response: {}"};

// One metadata request: a client of its own, the vendor's reply as text.
std::expected<std::string, std::string> fetch_metadata(const JavaSettings& settings, const std::string& url,
                                                       const VendorTexts& texts) {
  auto client = http::make_http_client(metadata_client_config(settings), settings.http_test);
  if (!client) return std::unexpected(fmt::format("Failed to create HTTP client: {}", client.error()));
  long status = 0;
  // Needed beside status, which stays 0 when no head arrives. As 0 is also outside 200 to 299, a
  // failed connection would otherwise be reported as a bad status.
  bool head_seen = false;
  // An error status is refused at its head: its body is never read.
  auto response = (*client)->request(http::HttpRequest{.url = url}, [&](const http::HttpResponseHead& head) {
    head_seen = true;
    status = head.status;
    return status >= 200 && status <= 299;
  });
  // Tested before the response itself, so a refused head is reported by its status, such as 404,
  // and not by whatever error the stopped request returned.
  if (head_seen && (status < 200 || status > 299)) {
    return std::unexpected(fmt::format(fmt::runtime(texts.status), http::status_text(status)));
  }
  if (!response) {
    // Before the answer the request could not be made; after it, or past the ceiling, the body could
    // not be read as a reply.
    const bool read = head_seen || response.error().kind == http::HttpErrorKind::too_large;
    return std::unexpected(fmt::format(fmt::runtime(read ? texts.parse : texts.unavailable), response.error().message));
  }
  return std::move(response->body);
}

}  // namespace

http::HttpClientConfig metadata_client_config(const JavaSettings& settings) {
  http::HttpClientConfig config;
  config.total_timeout = settings.metadata_timeout;
  config.low_speed = http::kStalledDownload;
  // The vendors answer through redirects now and then; every hop stays on https.
  config.redirects = http::RedirectPolicy::follow(10);
  // Needed because redirects are followed: checking the first URL alone would say nothing about
  // the later hops.
  config.protocols = "https";
  // A reply past this ceiling fails as too_large, which fetch_metadata reports as a reply it could
  // not read.
  config.max_body_bytes = http::max_body_bytes_of(http::Client::java_metadata);
  return config;
}

std::optional<std::string> require_https_link(std::optional<std::string> link) {
  if (!link || link->size() < 8 || !link->starts_with("https://")) return std::nullopt;
  return link;
}

// Takes the list by value so that the chosen package's strings can be moved out. The os and arch
// texts must be in the vendor's own spelling, since they are compared exactly.
std::expected<JavaPackage, std::string> select_adoptium_package(std::vector<records::AdoptiumAsset> assets,
                                                                std::string_view os, std::string_view arch) {
  for (auto& asset : assets) {
    auto& binary = asset.binary;
    // An asset for another system, or a "jre" image, is passed over. Once an asset gets past this
    // line, the loop ends with it, in a package or in an error.
    if (binary.os != os || binary.architecture != arch || binary.image_type != "jdk") continue;
    // The first match decides: a refused package is not made up for by a later one.
    auto link = require_https_link(std::move(binary.package.link));
    if (!link) return std::unexpected(fmt::format("Adoptium provided no secure JDK download URL for {}/{}", os, arch));
    if (!binary.package.checksum) {
      return std::unexpected(
          fmt::format("Adoptium provided no SHA-256 checksum for {}/{}; refusing unverified download", os, arch));
    }
    // Must follow the presence test above, which makes the dereference valid.
    if (!is_hex_digest(*binary.package.checksum)) {
      return std::unexpected(
          fmt::format("Adoptium provided an invalid SHA-256 checksum for {}/{}; refusing unverified download", os, arch));
    }
    // The default of 180,000,000 stands in for an absent size alone; a size the vendor sends is
    // kept as it is.
    return JavaPackage{std::move(*link), std::move(*binary.package.checksum),
                       binary.package.size.value_or(kAdoptiumDefaultSize)};
  }
  // Reached when nothing matched, which includes an empty list.
  return std::unexpected(fmt::format("Adoptium provided no verified JDK 21 archive for {}/{}", os, arch));
}

std::expected<JavaPackage, std::string> select_azul_package(std::vector<records::AzulPackage> packages,
                                                            std::string_view cdn_host) {
  for (auto& package : packages) {
    const std::string& name = package.name;
    // The emptiness test comes first because front() on an empty vector is undefined, and
    // java_version may be missing from the reply. A version of {21, 0, 2} with a name containing
    // "-ca-jdk21.0.2" qualifies; {17, 0, 9} does not, nor does a name with "-crac-", "-fx-" or
    // "_musl_".
    const bool qualifies = !package.java_version.empty() && package.java_version.front() == 21 &&
                           name.find("-ca-jdk21") != std::string::npos && name.find("-crac-") == std::string::npos &&
                           name.find("-fx-") == std::string::npos && name.find("_musl_") == std::string::npos;
    if (!qualifies) continue;
    auto parsed = trust::parse_url(package.download_url);
    if (!parsed) return std::unexpected(fmt::format("Azul provided an invalid download URL: {}", parsed.error()));
    // The parsed host is compared whole. A prefix test on the text would also accept a longer host
    // name that merely begins with the CDN's.
    if (parsed->scheme != "https" || parsed->host != cdn_host) {
      return std::unexpected("Azul provided an untrusted JDK download URL");
    }
    // As with the URL, a missing digest on the first qualifying package ends the search; later
    // packages are not tried.
    if (!package.sha256_hash) return std::unexpected("Azul provided no SHA-256 checksum; refusing unverified download");
    if (!is_hex_digest(*package.sha256_hash)) {
      return std::unexpected("Azul provided an invalid SHA-256 checksum; refusing unverified download");
    }
    // The link as Azul wrote it, not the parser's normalised form.
    return JavaPackage{std::move(package.download_url), std::move(*package.sha256_hash),
                       package.size.value_or(kAzulDefaultSize)};
  }
  return std::unexpected("Azul provided no verified standard JDK 21 archive");
}

// The same os and arch values serve here and in select_adoptium_package, so a change of spelling
// must suit both the query and the reply.
QueryPairs adoptium_query(std::string_view os, std::string_view arch) {
  return {{"architecture", std::string(arch)}, {"heap_size", "normal"}, {"image_type", "jdk"},
          {"jvm_impl", "hotspot"},             {"os", std::string(os)}, {"page_size", "1"},
          {"project", "jdk"},                  {"release_type", "ga"},  {"vendor", "eclipse"}};
}

// The system, architecture and archive type come from the platform constants, so the caller has
// nothing to pass. The include_fields pair matters most: select_azul_package refuses a package
// without sha256_hash.
QueryPairs azul_query() {
  const auto& p = platform::java_platform;
  return {{"java_version", "21"},
          {"os", std::string(p.os)},
          {"arch", std::string(p.azul_arch)},
          {"archive_type", std::string(p.archive_type)},
          {"java_package_type", "jdk"},
          {"latest", "true"},
          {"release_status", "ga"},
          {"availability_types", "CA"},
          {"javafx_bundled", "false"},
          {"include_fields", "sha256_hash,size"}};
}

// Encodes keys and values alike: the pair "a b" and "x,y" becomes "a+b=x%2Cy". Pairs keep their
// order, and an empty list gives an empty text.
std::string form_encode(const QueryPairs& pairs) {
  auto encode = [](std::string& out, std::string_view text) {
    for (const char ch : text) {
      // Where char is signed, a byte such as 0xE9 would be negative and not print as "%E9"; the
      // unsigned copy gives two digits for each byte.
      const auto c = static_cast<unsigned char>(ch);
      const bool keep = text::is_ascii_alnum(ch) || c == '*' || c == '-' || c == '.' || c == '_';
      if (keep) out += ch;
      else if (c == ' ') out += '+';
      else fmt::format_to(std::back_inserter(out), "%{:02X}", c);
    }
  };
  std::string out;
  for (const auto& [key, value] : pairs) {
    // Empty only before the first pair, since each pair adds at least its "=".
    if (!out.empty()) out += '&';
    encode(out, key);
    out += '=';
    encode(out, value);
  }
  return out;
}

std::expected<JavaPackage, std::string> fetch_adoptium_package(const JavaSettings& settings, std::string_view os,
                                                               std::string_view arch) {
  // The configured base is joined as it stands, so it is expected without a trailing slash.
  const std::string url = settings.adoptium_api_url + "/v3/assets/latest/21/hotspot?" + form_encode(adoptium_query(os, arch));
  // fetch_metadata has already worded its error for this vendor, so it goes back unchanged.
  const std::string body = ORVEX_TRY(fetch_metadata(settings, url, kAdoptiumTexts));
  auto assets = records::read_from_text<std::vector<records::AdoptiumAsset>>(body);
  if (!assets) return std::unexpected(fmt::format("Failed to parse Adoptium API response: {}", assets.error()));
  return select_adoptium_package(std::move(*assets), os, arch);
}

std::expected<JavaPackage, std::string> fetch_azul_package(const JavaSettings& settings) {
  const std::string url = settings.azul_api_url + "/metadata/v1/zulu/packages/?" + form_encode(azul_query());
  const std::string body = ORVEX_TRY(fetch_metadata(settings, url, kAzulTexts));
  auto packages = records::read_from_text<std::vector<records::AzulPackage>>(body);
  if (!packages) return std::unexpected(fmt::format("Failed to parse Azul metadata response: {}", packages.error()));
  // The accepted host comes from the settings, not from the reply, so the reply cannot choose
  // where the archive is fetched from.
  return select_azul_package(std::move(*packages), settings.azul_cdn_host);
}

}  // namespace orvex::java
