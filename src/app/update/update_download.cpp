#include "app/update/update_download.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <charconv>
#include <system_error>

#include "app/update/update_query.hpp"
#include "app/update/update_signature.hpp"
#include "app/update/update_url.hpp"
#include "app/update/version_floor.hpp"
#include "app/update/version_rules.hpp"
#include "base/hashing/file_sha256.hpp"
#include "base/platform/fd_write.hpp"
#include "base/platform/os_error.hpp"
#include "base/platform/unique_fd.hpp"
#include "base/text/ascii.hpp"
#include "base/text/unicode_trim.hpp"
#include "net/http/http_headers.hpp"
#include "net/http/url_guard.hpp"
#include "orvex/build_settings.hpp"
#include "base/platform/remove_quietly.hpp"

namespace orvex::update {

namespace fs = std::filesystem;

namespace {

std::optional<std::uint64_t> content_length(const http::HttpResponseHead& head) {
  auto text = head.headers.get("Content-Length");
  if (!text) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

// The body written to `path` as it arrives, never more than `cap` bytes.
struct DownloadSink {
  fs::path path;
  std::uint64_t cap = 0;
  platform::UniqueFd fd;
  std::optional<std::uint64_t> announced;
  std::uint64_t written = 0;
  bool head_seen = false;
  bool capped = false;
  std::optional<std::string> failure;

  bool open_file() {
    fd.reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd) return true;
    failure = fmt::format("Création fichier: {}", platform::os_error_text(errno));
    return false;
  }

  bool on_head(const http::HttpResponseHead& head) {
    head_seen = true;
    announced = content_length(head);
    if (announced && *announced > cap) {
      failure = fmt::format(
          "Mise à jour refusée : taille annoncée ({} octets) au-delà du plafond de sécurité ({} octets).", *announced,
          cap);
      return false;
    }
    return open_file();
  }

  bool on_chunk(std::string_view chunk) {
    if (written + chunk.size() > cap) {
      capped = true;
      return false;
    }
    if (int error = platform::write_all(fd.get(), chunk); error != 0) {
      failure = fmt::format("Write: {}", platform::os_error_text(error));
      return false;
    }
    written += chunk.size();
    return true;
  }
};

// Steps 13 to 16: the GET, the caps and the file.
std::expected<void, std::string> fetch_to_file(const http::HttpClient& client, const records::ServerUpdate& update,
                                               const fs::path& file, std::uint64_t cap) {
  DownloadSink sink{.path = file, .cap = cap};
  http::HttpRequest request{.url = update.url};
  // libcurl must reach the very host the allow-list read, on every hop.
  request.guard = http::guard_for_hosts(build::trusted_launcher_hosts);
  auto head = client.stream(request, {.on_head = [&](const http::HttpResponseHead& h) { return sink.on_head(h); },
                                      .on_chunk = [&](std::string_view chunk) { return sink.on_chunk(chunk); }});
  if (sink.failure) return std::unexpected(*sink.failure);
  if (!head && !sink.capped) {
    const std::string text = update_transport_text(head.error());
    if (sink.head_seen) return std::unexpected(fmt::format("Stream: {}", text));
    return std::unexpected(fmt::format("Téléchargement échoué: {}", text));
  }
  if (!sink.fd && !sink.open_file()) return std::unexpected(*sink.failure);
  if (::fsync(sink.fd.get()) != 0) return std::unexpected(fmt::format("Flush: {}", platform::os_error_text(errno)));
  sink.fd.reset();
  if (sink.capped) {
    platform::remove_quietly(file);
    return std::unexpected(fmt::format(
        "Mise à jour refusée : le téléchargement dépasse le plafond de sécurité ({} octets). Fichier temporaire "
        "supprimé.",
        cap));
  }
  const std::uint64_t expected = sink.announced.value_or(update.size);
  if (expected != 0 && expected != sink.written) {
    platform::remove_quietly(file);
    return std::unexpected(fmt::format("Téléchargement incomplet: {}/{} octets", sink.written, expected));
  }
  return {};
}

// Steps 17 to 20: placeholder, digest, signature; a refused file is deleted.
std::expected<void, std::string> check_file(const records::ServerUpdate& update, const fs::path& file,
                                            const UpdateSettings& settings) {
  const std::string_view digest = update.sha256 ? text::trim_unicode_whitespace(*update.sha256) : std::string_view();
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
  if (!text::equals_ascii_ignore_case(digest, *actual)) {
    platform::remove_quietly(file);
    return std::unexpected(fmt::format("Somme de contrôle invalide.\nAttendu: {}\nObtenu:  {}", digest, *actual));
  }
  if (auto signature = verify_update_signature(update, settings.public_key_hex); !signature) {
    platform::remove_quietly(file);
    return std::unexpected(signature.error());
  }
  return {};
}

}  // namespace

std::expected<std::shared_ptr<http::HttpClient>, std::string> make_download_client(const UpdateSettings& settings) {
  http::HttpClientConfig config;
  config.total_timeout = settings.download_timeout;
  config.redirects = update_redirect_policy();
  config.protocols = "https";
  return http::make_http_client(std::move(config), settings.http_test);
}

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

std::expected<DownloadOutcome, std::string> download_update(const UpdateSettings& settings,
                                                            const platform::DataDir& data_dir) {
  const std::string& own = settings.own_version;
  auto client = make_download_client(settings);
  if (!client) return std::unexpected(client.error());
  auto answer = query_update_record(**client, settings, update_transport_text);
  if (!answer) return std::unexpected(answer.error());
  if (!answer->data) return std::unexpected("Aucune mise à jour disponible");
  const records::ServerUpdate& update = *answer->data;

  if (!is_newer_version(update.version, own)) {
    return records::UpdateInstallResult{true, "Vous avez déjà la dernière version.", own};
  }
  // Only the coverage matters here; the signature itself is enforced once the file is in.
  const bool control_plane = verify_update_signature(update, settings.public_key_hex).value_or(false);
  if (auto min = enforce_min_version(update, own, control_plane); !min) return std::unexpected(min.error());
  const std::optional<std::string> floor = read_version_floor(data_dir);
  if (!passes_version_floor(update.version, floor)) return std::unexpected(anti_rollback_message(update.version, floor));
  if (auto url = check_update_url(update.url); !url) return std::unexpected(url.error());

  auto folder = prepare_update_folder(settings);
  if (!folder) return std::unexpected(folder.error());
  const fs::path file = *folder / download_file_name(update.url);
  if (auto fetched = fetch_to_file(**client, update, file, settings.size_cap); !fetched) {
    return std::unexpected(fetched.error());
  }
  if (auto checked = check_file(update, file, settings); !checked) return std::unexpected(checked.error());
  return VerifiedUpdate{file, update, own};
}

}  // namespace orvex::update
