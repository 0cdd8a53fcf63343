/*
 * Downloads the offered update and hands it back only once its record and its file have passed
 * every check. Control runs from the query through the version, minimum version, floor and URL
 * checks to a freshly emptied folder, the capped transfer, and last the digest and signature. The
 * checks that need only the record come before the folder is wiped, so a refused offer costs no
 * transfer and leaves the folder as it was. The first failing step ends the run with its message.
 */
#include "app/update/update_download.hpp"

#include <unistd.h>

#include <fmt/format.h>

#include <system_error>

#include "app/update/update_query.hpp"
#include "app/update/update_signature.hpp"
#include "app/update/update_url.hpp"
#include "app/update/version_floor.hpp"
#include "app/update/version_rules.hpp"
#include "base/error/try.hpp"
#include "base/hashing/file_sha256.hpp"
#include "base/platform/os_error.hpp"
#include "base/text/ascii.hpp"
#include "base/text/unicode_trim.hpp"
#include "net/http/http_headers.hpp"
#include "net/http/url_guard.hpp"
#include "base/platform/remove_quietly.hpp"
#include "net/transfer/stream_to_file.hpp"
#include "orvex/build_settings.hpp"

namespace orvex::update {

namespace fs = std::filesystem;

namespace {

std::string size_mismatch(std::uint64_t written, std::uint64_t expected) {
  return fmt::format("Téléchargement incomplet: {}/{} octets", written, expected);
}

// Steps 13 to 16: the GET, the caps and the file. A body without a length stops one byte past the
// record's size, never at the 1 GiB cap alone.
std::expected<void, std::string> fetch_to_file(const http::HttpClient& client, const records::ServerUpdate& update,
                                               const fs::path& file, std::uint64_t cap) {
  // The record's size serves as a limit only when it is set and below the cap. With a cap of 1000,
  // a size of 400 limits a body of unannounced length to 400; a size of 0 or 1000 leaves just the
  // cap.
  const bool sized = update.size != 0 && update.size < cap;
  // libcurl must reach the very host the allow-list read, on every hop.
  const transfer::StreamOptions options{.guard = http::guard_for_hosts(build::trusted_launcher_hosts),
                                        .cap = cap,
                                        .unannounced_cap = sized ? std::optional(update.size) : std::nullopt,
                                        .private_file = true,
                                        .sync = true};
  auto done = transfer::stream_to_file(client, update.url, file, options);
  if (!done) {
    const transfer::StreamFailure& failure = done.error();
    using Kind = transfer::StreamFailure::Kind;
    switch (failure.kind) {
      case Kind::too_large:
        // An announced length is present when the server itself declared too much, so the message
        // can quote that figure.
        if (failure.announced) {
          return std::unexpected(fmt::format(
              "Mise à jour refusée : taille annoncée ({} octets) au-delà du plafond de sécurité ({} octets).",
              *failure.announced, cap));
        }
        // Here the record's size was the limit that was hit, not the safety cap, so the text
        // compares the two counts, such as 401/400.
        if (sized) return std::unexpected(size_mismatch(failure.received, update.size));
        return std::unexpected(fmt::format(
            "Mise à jour refusée : le téléchargement dépasse le plafond de sécurité ({} octets). Fichier temporaire "
            "supprimé.",
            cap));
      case Kind::folder:
      case Kind::open:
        return std::unexpected(fmt::format("Création fichier: {}", platform::os_error_text(failure.os_error)));
      case Kind::write:
        return std::unexpected(fmt::format("Write: {}", platform::os_error_text(failure.os_error)));
      case Kind::flush:
        return std::unexpected(fmt::format("Flush: {}", platform::os_error_text(failure.os_error)));
      // Both kinds carry their text in `failure.transport` and share the wording after the switch.
      case Kind::refused:
      case Kind::transport:
        break;
    }
    const std::string text = update_transport_text(failure.transport);
    // Once the reply head has arrived, the failure is one of the body stream; before that, the
    // download never began.
    if (failure.head_seen) return std::unexpected(fmt::format("Stream: {}", text));
    return std::unexpected(fmt::format("Téléchargement échoué: {}", text));
  }
  // The length announced by the server outranks the record's size: with 500 announced and 400 in
  // the record, 500 written bytes pass here and the digest decides. An expected length of 0 skips
  // the comparison.
  const std::uint64_t expected = done->announced.value_or(update.size);
  if (expected != 0 && expected != done->written) {
    platform::remove_quietly(file);
    return std::unexpected(size_mismatch(done->written, expected));
  }
  return {};
}

// Steps 17 to 20: placeholder, digest, signature; a refused file is deleted.
std::expected<void, std::string> check_file(const records::ServerUpdate& update, const fs::path& file,
                                            const UpdateSettings& settings) {
  // A missing digest becomes an empty view, which the placeholder test then refuses.
  const std::string_view digest = update.sha256 ? text::trim_unicode_whitespace(*update.sha256) : std::string_view();
  // Tested before hashing, so that a record without a usable digest does not cost a read of the
  // whole file.
  if (is_placeholder_digest(digest)) {
    platform::remove_quietly(file);
    return std::unexpected("Mise à jour refusée : SHA-256 absent ou placeholder côté serveur.");
  }
  auto actual = hashing::file_sha256(file, {.block_size = kUpdateHashBlock});
  if (!actual) {
    if (actual.error().step == hashing::FileHashError::Step::open) {
      return std::unexpected(fmt::format("Ouverture fichier pour hash: {}", actual.error().text));
    }
    return std::unexpected(fmt::format("Lecture fichier pour hash: {}", actual.error().text));
  }
  // Hexadecimal digits may come in either case, so the comparison ignores it.
  if (!text::equals_ascii_ignore_case(digest, *actual)) {
    platform::remove_quietly(file);
    return std::unexpected(fmt::format("Somme de contrôle invalide.\nAttendu: {}\nObtenu:  {}", digest, *actual));
  }
  // This asks whether verification returned an error, not which bool it returned: a false value
  // means a signature that verified without covering the control fields, and the file is still
  // accepted.
  if (auto signature = verify_update_signature(update, settings.public_key_hex); !signature) {
    platform::remove_quietly(file);
    return std::unexpected(signature.error());
  }
  return {};
}

}  // namespace

// The record query of download_update goes through this client as well as the file transfer, so
// one redirect rule and the HTTPS limit hold for both.
std::expected<std::shared_ptr<http::HttpClient>, std::string> make_download_client(const UpdateSettings& settings) {
  http::HttpClientConfig config;
  config.total_timeout = settings.download_timeout;
  config.low_speed = http::kStalledDownload;
  config.redirects = update_redirect_policy();
  config.protocols = "https";
  config.max_body_bytes = http::max_body_bytes_of(http::Client::update_download);
  return http::make_http_client(std::move(config), settings.http_test);
}

// Expects text that is already trimmed. "A_REMPLIR" counts as a prefix in that exact case, so
// "A_REMPLIR_X" matches, while "placeholder" must be the whole text in any case. This is no format
// check: other malformed text fails later, when it is compared with the real digest.
bool is_placeholder_digest(std::string_view trimmed_digest) {
  return trimmed_digest.empty() || trimmed_digest.starts_with("A_REMPLIR") ||
         text::equals_ascii_ignore_case(trimmed_digest, "placeholder");
}

std::string anti_rollback_message(std::string_view offered, const std::optional<std::string>& floor) {
  return fmt::format(
      "Mise à jour refusée (anti-rollback) : la version proposée ({}) n'est pas plus récente que la version maximale "
      "déjà installée ({}).",
      offered, floor ? std::string_view(*floor) : std::string_view("inconnue"));
}

// The order matters: old content goes first, then the parent is made, then the folder itself with
// private rights. Callers must use the returned path, which is the one ensure_private_dir reports.
std::expected<fs::path, std::string> prepare_update_folder(const UpdateSettings& settings) {
  auto folder = update_folder(settings);
  if (!folder) return std::unexpected(fmt::format("mkdir: {}", folder.error()));
  std::error_code error;
  fs::remove_all(*folder, error);  // best effort: a leftover shows up as the check below
  error.clear();
  fs::create_directories(folder->parent_path(), error);
  if (error) return std::unexpected(fmt::format("mkdir: {}", platform::os_error_text(error)));
  // Private to us, so that no other user can swap the verified file before it is used.
  auto made = platform::ensure_private_dir(*folder, ::getuid());
  if (!made) return std::unexpected(fmt::format("mkdir: {}", made.error()));
  return *made;
}

// Success takes two forms: a finished install result when the offer is not newer than the running
// version, or a verified file that still has to be installed.
std::expected<DownloadOutcome, std::string> download_update(const UpdateSettings& settings,
                                                            const platform::DataDir& data_dir) {
  const std::string& own = settings.own_version;
  const auto client = ORVEX_TRY(make_download_client(settings));
  const auto answer = ORVEX_TRY(query_update_record(*client, settings));
  if (!answer.data) return std::unexpected("Aucune mise à jour disponible");
  const records::ServerUpdate& update = *answer.data;

  if (!is_newer_version(update.version, own)) {
    return records::UpdateInstallResult{true, "Vous avez déjà la dernière version.", own};
  }
  // Only the coverage matters here; the signature itself is enforced once the file is in.
  const bool control_plane = verify_update_signature(update, settings.public_key_hex).value_or(false);
  ORVEX_TRY(enforce_min_version(update, own, control_plane));
  const std::optional<std::string> floor = read_version_floor(data_dir);
  // An unreadable or absent floor arrives as null; whether that passes is decided by
  // passes_version_floor, and a refusal then shows "inconnue" as the installed version.
  if (!passes_version_floor(update.version, floor)) return std::unexpected(anti_rollback_message(update.version, floor));
  ORVEX_TRY(check_update_url(update.url));

  const fs::path folder = ORVEX_TRY(prepare_update_folder(settings));
  // The file name is derived from the URL, which check_update_url has accepted by this point.
  const fs::path file = folder / download_file_name(update.url);
  ORVEX_TRY(fetch_to_file(*client, update, file, settings.size_cap));
  // Must follow the transfer, since the digest is taken from the file on disk rather than from the
  // bytes as they arrive.
  ORVEX_TRY(check_file(update, file, settings));
  return VerifiedUpdate{file, update, own};
}

}  // namespace orvex::update
