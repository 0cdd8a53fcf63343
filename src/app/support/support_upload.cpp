/*
 * Sends one finished report to the backend and deletes it once a support code has come back. The
 * path is confined to the allowed roots, then checked again for place, name and file type; from
 * there on the archive is read through the descriptor opened at that point. It is held in memory
 * inside a multipart body together with a small JSON part, and posted over https to the configured
 * host. After any failure the archive stays on disk, so the user can try again.
 */
#include "app/support/support_upload.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

#include "app/support/support_reply.hpp"
#include "app/vault/os_random.hpp"
#include "base/codec/hex.hpp"
#include "base/error/try.hpp"
#include "base/json/writer.hpp"
#include "base/platform/os_error.hpp"
#include "base/platform/platform_identity.hpp"
#include "base/platform/remove_quietly.hpp"
#include "base/platform/unique_fd.hpp"
#include "base/text/ascii.hpp"
#include "base/text/path_text.hpp"
#include "net/http/http_client.hpp"
#include "net/http/multipart.hpp"
#include "net/http/url_guard.hpp"
#include "net/trust/url_parser.hpp"
#include "orvex/build_settings.hpp"

namespace orvex::support {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTooLarge = "Le rapport dépasse 50 Mo. Il est trop volumineux pour l'envoi.";
// Ends in ": " because refusal() appends the path.
constexpr std::string_view kNotAReport = "Seul un rapport de support généré par le launcher peut être envoyé: ";

std::string refusal(const fs::path& path) { return std::string(kNotAReport) + path.string(); }

// A random boundary; the body is rebuilt under another in the unlikely case the data holds it.
std::string random_boundary() {
  // 16 random bytes become 32 hex digits, so the boundary has 38 characters, within the 70 that
  // multipart allows.
  std::array<std::uint8_t, 16> bytes{};
  vault::fill_os_random(bytes);
  return "orvex-" + codec::encode_hex(bytes);
}

// Empty when the URL does not parse or names no host.
std::string base_host(std::string_view base_url) {
  const auto parsed = trust::parse_url(base_url);
  return parsed && parsed->host ? *parsed->host : std::string();
}

// The archive opened for reading once it is known to be one of ours.
struct OpenedReport {
  platform::UniqueFd fd;
  std::uint64_t size = 0;
};

std::expected<OpenedReport, std::string> open_report(const paths::AllowedRoots& roots, const fs::path& confined) {
  std::error_code ec;
  // The data folder is resolved first, so a symbolic link in its own path does not spoil the
  // comparison with a resolved report path. Comparing the parent accepts only files directly in
  // that folder, not in a subfolder.
  const fs::path data = roots.data_dir ? fs::canonical(*roots.data_dir, ec) : fs::path();
  if (!roots.data_dir || ec || confined.parent_path() != data ||
      !is_report_archive_name(text::lossy_utf8(confined.filename().native()))) {
    return std::unexpected(refusal(confined));
  }
  // O_NOFOLLOW refuses a link as the last path component, and O_NONBLOCK keeps the open from
  // hanging on a FIFO, which the file type test then turns away.
  OpenedReport report{platform::UniqueFd(::open(confined.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)), 0};
  if (!report.fd) {
    // ELOOP is how O_NOFOLLOW reports a symbolic link, so it is answered as "not a report" rather
    // than as a read error.
    if (errno == ELOOP) return std::unexpected(refusal(confined));
    return std::unexpected("Lecture du rapport: " + platform::os_error_text(errno));
  }
  struct stat st {};
  // Asked of the descriptor, not the path, so type and size belong to the very file that is read
  // later.
  if (::fstat(report.fd.get(), &st) != 0) {
    return std::unexpected("Lecture du rapport: " + platform::os_error_text(errno));
  }
  if (!S_ISREG(st.st_mode)) return std::unexpected(refusal(confined));
  report.size = static_cast<std::uint64_t>(st.st_size);
  return report;
}

// Appends exactly `size` bytes of `fd` to `out`.
std::expected<void, std::string> read_into(int fd, std::uint64_t size, std::string& out) {
  const std::size_t start = out.size();
  // Room is made up front and the bytes land straight in the body, with no second copy of the
  // archive.
  out.resize(start + size);
  std::size_t done = 0;
  while (done < size) {
    // pread takes its own offset and leaves the file position alone, so a second attempt starts
    // again at byte 0 without a seek.
    const ssize_t got = ::pread(fd, out.data() + start + done, size - done, static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected("Lecture du rapport: " + platform::os_error_text(errno));
    }
    // End of file before `size` bytes is an error, as the body would otherwise keep zero padding.
    // Bytes added after the size was taken are not read.
    if (got == 0) return std::unexpected("Lecture du rapport: le fichier a raccourci pendant la lecture");
    done += static_cast<std::size_t>(got);
  }
  return {};
}

}  // namespace

bool is_report_archive_name(std::string_view name) {
  constexpr std::string_view prefix = "orvex-support-";
  constexpr std::string_view suffix = ".zip";
  // The exact length, 14 + 15 + 4 = 33, is tested first, so the substr and the fixed index of the
  // hyphen below stay in range.
  if (name.size() != prefix.size() + 15 + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix)) {
    return false;
  }
  const std::string_view stamp = name.substr(prefix.size(), 15);
  for (std::size_t i = 0; i < stamp.size(); ++i) {
    const bool ok = i == 8 ? stamp[i] == '-' : text::is_ascii_digit(stamp[i]);
    if (!ok) return false;
  }
  return true;
}

std::string upload_metadata(std::optional<std::string_view> mc_username) {
  // Keys in byte order, as the backend reads them.
  std::string out;
  json::Writer w(out);
  w.begin_object();
  w.key("launcherVersion");
  w.string(build::version);
  w.key("mcUsername");
  // A missing user name is sent as an empty string; the key is always there.
  w.string(mc_username.value_or(""));
  w.key("platform");
  w.string(platform::platform_identity.os);
  w.end_object();
  return out;
}

std::expected<records::SupportUploadResult, std::string> upload_support_report(const paths::AllowedRoots& roots,
                                                                               std::string_view zip_path,
                                                                               std::optional<std::string> mc_username,
                                                                               const UploadSettings& settings) {
  const fs::path confined = ORVEX_TRY(paths::confine_to_allowed_roots(roots, zip_path, true));
  const OpenedReport report = ORVEX_TRY(open_report(roots, confined));
  // Checked before the body is built, since the whole archive goes into memory. A report of
  // exactly the cap still passes.
  if (report.size > kUploadCap) return std::unexpected(std::string(kTooLarge));

  const std::string metadata = upload_metadata(mc_username);
  auto file_name = text::file_name_part(confined);
  const std::string name = file_name ? text::lossy_utf8(file_name->native()) : "support-report.zip";
  std::optional<std::string> body;
  std::string content_type;
  // Each turn builds the body anew under a fresh boundary. The third failure returns, so `body` is
  // set whenever the loop ends normally.
  for (int attempt = 0; attempt < 3 && !body; ++attempt) {
    http::MultipartBody multipart(random_boundary());
    multipart.begin_part("file", name, "application/zip");
    ORVEX_TRY(read_into(report.fd.get(), report.size, multipart.content()));
    multipart.add_text_part("metadata", metadata);
    // Taken inside the loop because the header must name the boundary of the body that is finally
    // sent, and read before finish() consumes the object.
    content_type = multipart.content_type();
    auto finished = std::move(multipart).finish();
    if (finished) {
      body = std::move(*finished);
    } else if (attempt == 2) {
      return std::unexpected("Préparation de l'envoi: " + finished.error());
    }
  }

  http::HttpClientConfig config;
  config.total_timeout = settings.timeout;
  // The report goes to the configured address only; a 3xx answer is outside 200 to 299, so
  // read_upload_reply makes it an error.
  config.redirects = http::RedirectPolicy::none();
  config.protocols = "https";
  config.max_body_bytes = http::max_body_bytes_of(http::Client::support_upload);
  auto client = http::make_http_client(config, settings.http_test);
  if (!client) return std::unexpected("Client HTTP: " + client.error());

  const std::string host = base_host(settings.base_url);
  // The array only views `host`, so both are kept alive until the request is over.
  const std::array<std::string_view, 1> hosts{host};
  http::HttpRequest request;
  request.method = "POST";
  // The path brings its own "/", so the base URL is expected without one at its end.
  request.url = settings.base_url + "/api/support/logs";
  request.headers.add("Content-Type", content_type);
  request.body = std::move(*body);
  request.guard = http::guard_for_hosts(hosts);

  bool head_arrived = false;
  auto reply = (*client)->request(request, [&](const http::HttpResponseHead&) { return head_arrived = true; });
  if (!reply) {
    const http::HttpError& error = reply.error();
    // Tested before `head_arrived`, because an oversized body is found after the head and would
    // otherwise be worded as a read failure.
    if (error.kind == http::HttpErrorKind::too_large) return std::unexpected("Réponse invalide: " + error.message);
    // Once the head is in, the server was reached, so the connection messages below would mislead.
    if (head_arrived) return std::unexpected("Lecture réponse: " + error.message);
    switch (error.kind) {
      case http::HttpErrorKind::timeout:
        return std::unexpected("Le serveur met trop de temps à répondre. Vérifiez votre connexion.");
      case http::HttpErrorKind::connect:
      case http::HttpErrorKind::tls:
        return std::unexpected("Impossible de joindre le serveur Orvex. Vérifiez votre connexion internet.");
      default:
        return std::unexpected("Erreur réseau: " + error.message);
    }
  }
  auto result = ORVEX_TRY(read_upload_reply(reply->status, reply->body, reply->headers.get("Content-Type")));
  // Reached only with a support code in hand; a refusal or unreadable reply returns on the line
  // above and keeps the archive.
  platform::remove_quietly(confined);
  return result;
}

}  // namespace orvex::support
