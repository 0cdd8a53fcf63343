/*
 * Downloads the asset index named by a version record and puts it in place once it is accepted.
 * The host is checked first, then the folder is made, the body is fetched into memory, its status
 * and SHA-1 are tested, and the file is written last. A failure at one of these steps returns a
 * context text and leaves the later steps undone. A record without a digest is accepted on its
 * host alone, with a warning in the log.
 */
#include "game/launch/asset_index.hpp"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <array>
#include <chrono>
#include <system_error>
#include <vector>

#include "base/codec/hex.hpp"
#include "base/error/try.hpp"
#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "base/platform/atomic_file.hpp"
#include "base/platform/os_error.hpp"
#include "base/text/ascii.hpp"
#include "base/text/path_text.hpp"
#include "base/text/unicode_trim.hpp"
#include "net/http/status_text.hpp"
#include "net/http/http_client.hpp"
#include "net/http/url_guard.hpp"
#include "net/trust/allowed_hosts.hpp"
#include "orvex/build_settings.hpp"
#include "game/launch/launch_text.hpp"

namespace orvex::launch {

namespace {

constexpr std::chrono::seconds kAssetIndexTimeout{30};

// EVP_Digest reports how many bytes it wrote, 20 for SHA-1, and just those are encoded, giving 40
// digits. The buffer is sized for the largest digest OpenSSL has.
std::string sha1_hex(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha1(), nullptr);
  return codec::encode_hex(std::span<const std::uint8_t>(digest.data(), length));
}


// The launcher's, the Forge Maven's and the game publisher's hosts, in that order.
const std::vector<std::string_view>& asset_index_hosts() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. Initialisation of a local static is thread-safe.
  static const std::vector<std::string_view> hosts = [] {
    std::vector<std::string_view> all(build::trusted_launcher_hosts.begin(), build::trusted_launcher_hosts.end());
    all.insert(all.end(), build::trusted_forge_hosts.begin(), build::trusted_forge_hosts.end());
    all.insert(all.end(), build::trusted_game_hosts.begin(), build::trusted_game_hosts.end());
    return all;
  }();
  return hosts;
}

}  // namespace

http::HttpClientConfig asset_index_client_config() {
  http::HttpClientConfig config;
  config.user_agent = fmt::format("OrvexUlmarLauncher/{}", build::version);
  config.total_timeout = kAssetIndexTimeout;
  config.low_speed = http::kStalledDownload;
  // The URL's host is checked before the request, so following a redirect could lead to a host
  // that check never saw.
  config.redirects = http::RedirectPolicy::none();
  config.protocols = "https";
  config.max_body_bytes = http::max_body_bytes_of(http::Client::asset_index);
  return config;
}

// Blanks around the expected digest and the case of its letters are ignored. A blank one can never
// match the 40 digits computed here, so download_asset_index does not call this without a digest.
std::expected<void, std::string> verify_asset_index_sha1(std::string_view bytes, std::string_view expected) {
  const auto actual = sha1_hex(bytes);
  const auto trimmed = text::trim_unicode_whitespace(expected);
  if (text::equals_ascii_ignore_case(actual, trimmed)) return {};
  return std::unexpected(fmt::format("SHA-1 de l'index des assets invalide (attendu {}, obtenu {})", trimmed, actual));
}

// Does not look whether index_path already exists: that decision belongs to the caller.
std::expected<void, error::ContextError> download_asset_index(const json::Value& record,
                                                              const std::filesystem::path& index_path,
                                                              http::TestSettingsRef test) {
  const auto* index = record.find("assetIndex");
  const auto url = index ? index->string_member("url") : std::nullopt;
  if (!url) return {};
  // Comes before the folder is made and the client built, so a refused host leaves no trace on
  // disk or network.
  if (!trust::is_trusted_game_download_url(*url)) {
    return std::unexpected(
        error::ContextError(fmt::format("Hôte non autorisé pour l'index des assets — téléchargement refusé: {}", *url)));
  }
  std::optional<std::string> expected;
  // A blank digest counts as absent and leads to the warning below, not to a mismatch. The index
  // pointer cannot be null here, because a URL was read through it.
  if (const auto sha1 = index->string_member("sha1"); sha1 && !text::trim_unicode_whitespace(*sha1).empty()) {
    expected = std::string(*sha1);
  }

  const auto dir = index_path.parent_path();
  std::error_code ec;
  // A folder that already exists is not an error, so repeated calls pass.
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    return std::unexpected(error::ContextError(fmt::format("mkdir indexes dir: {}", text::lossy_path_text(dir)),
                                               platform::os_error_text(ec)));
  }

  const auto client = ORVEX_TRY_CONTEXT("Construction du client HTTP de l'index des assets impossible",
                                        http::make_http_client(asset_index_client_config(), std::move(test)));
  http::HttpRequest request;
  request.url = *url;
  request.guard = http::guard_for_hosts(asset_index_hosts());
  auto response = client->request(request);
  if (!response) {
    const auto kind = response.error().kind;
    // These two kinds concern the body, so the context says that reading failed; the others are
    // worded as a failed GET.
    const auto context = kind == http::HttpErrorKind::transfer || kind == http::HttpErrorKind::too_large
                             ? fmt::format("read body from {}", *url)
                             : fmt::format("GET {}", *url);
    return std::unexpected(error::ContextError(context, response.error().message));
  }
  // Tested before the digest, so that an error page is reported by its HTTP status and not as a
  // SHA-1 mismatch.
  if (response->status < 200 || response->status > 299) {
    return std::unexpected(error::ContextError(fmt::format("HTTP {} fetching assets index from {}",
                                                           http::status_text(response->status), *url)));
  }
  if (expected) {
    if (auto checked = verify_asset_index_sha1(response->body, *expected); !checked) {
      return std::unexpected(error::ContextError(fmt::format("{} — index rejeté ({})", checked.error(), *url)));
    }
  } else {
    log::warn(log::kOrchestratorTarget,
              "assetIndex.sha1 absent du version JSON — index accepté sur la seule foi de l'hôte allowlisté ({}).", *url);
  }
  const auto shown = text::lossy_path_text(index_path);
  ORVEX_TRY_CONTEXT(fmt::format("write {}", shown), platform::write_file_atomically(index_path, response->body));
  log::info(log::kOrchestratorTarget, "Assets index téléchargé: {}", shown);
  return {};
}

}  // namespace orvex::launch
