/*
 * Decides whether a launch may go ahead and, if so, builds the context handed to
 * orchestrate_launch. run_launch_minecraft follows a fixed sequence in which the first refusal
 * ends the launch with a text for the page: sync state, account mode, gate and manifest are tested
 * first, then the paths are confined, and only then is the backend asked for a session token.
 * request_session_token posts the account, compares clocks once the head arrives and takes the
 * token out of the JSON. The sync lock taken near the start is held until the orchestration has
 * returned.
 */
#include "game/launch/launch_command.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/error/try.hpp"
#include "base/json/parse.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "base/platform/os_error.hpp"
#include "base/text/path_text.hpp"
#include "base/text/unicode_trim.hpp"
#include "game/launch/orchestrate_launch.hpp"
#include "game/launch/session_token.hpp"
#include "net/http/reply_text.hpp"
#include "net/http/rfc2822_date.hpp"
#include "net/http/status_text.hpp"
#include "sync/staging/recover_apply.hpp"

namespace orvex::launch {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTarget = log::kCommandsTarget;
// Five minutes, the figure the refusal text below quotes; change both together.
constexpr long long kMaxBackendSkewSeconds = 300;
constexpr std::string_view kTokenPath = "/api/auth/launcher-token";

const char* const kSyncRunning =
    "Une synchronisation du modpack est en cours. Attendez sa fin avant de lancer Minecraft.";
const char* const kOfflineRefused =
    "Le mode hors-ligne est désactivé sur Orvex Ulmar. Connectez-vous avec Microsoft pour jouer.";
const char* const kManifestMissing =
    "Manifest signé manquant: le lancement exige un manifest vérifiable (signature Ed25519). Synchronisez le "
    "modpack pour récupérer un manifest signé.";

// Absent, empty and whitespace-only all count as blank, so a field holding only spaces is refused
// like a missing one.
bool blank(const std::optional<std::string>& text) {
  return !text || text::trim_unicode_whitespace(*text).empty();
}

// Step 5: the inline update check when none has run yet, then the verdict.
std::expected<void, std::string> pass_launch_gate(const LaunchServices& services) {
  // Without a gate there is neither an inline check nor a refusal.
  if (!services.launch_gate) return {};
  LaunchGateState& gate = *services.launch_gate;
  // The check's own result is only logged. What it learned is read back from the gate, which
  // run_update_check fills itself, so the verdict must be taken after this block.
  if (!launch_gate_checked(gate) && services.run_update_check) {
    if (auto checked = services.run_update_check(); checked) {
      log::info(kTarget, "launch_minecraft: launch-gate armé inline (aucun check préalable).");
    } else {
      log::warn(kTarget,
                "launch_minecraft: contrôle inline du launch-gate impossible ({}); hors-ligne supposé, lancement "
                "autorisé en fail-soft.",
                checked.error());
    }
  }
  // Taken even when the inline check failed: a record still at its defaults gives None, which lets
  // the launch through.
  const LaunchGateVerdict verdict = launch_gate_verdict(gate);
  if (auto message = launch_gate_message(verdict)) {
    log::warn(kTarget, "launch_minecraft refusé par le launch-gate: {}", launch_gate_debug(verdict));
    return std::unexpected(std::move(*message));
  }
  return {};
}

// The request body: exactly accessToken, username, uuid, in that order.
std::string authorisation_body(const std::string& access_token, const records::AuthState& auth) {
  // Built by hand to fix the order of the fields; the values go through append_quoted because they
  // are free text that has to become JSON strings.
  std::string body = R"({"accessToken":)";
  json::append_quoted(body, access_token);
  body += R"(,"username":)";
  json::append_quoted(body, auth.username);
  body += R"(,"uuid":)";
  json::append_quoted(body, auth.uuid);
  body += "}";
  return body;
}

// Steps 9.2 to 9.10: the POST, its head, its body, then the token inside it. Each failure is the
// step's own text; the caller wraps it.
std::expected<std::string, std::string> request_session_token(const LaunchServices& services,
                                                              const std::string& access_token,
                                                              const records::AuthState& auth) {
  http::HttpRequest request;
  request.method = "POST";
  // The base is an origin without a path, so the leading slash of kTokenPath completes the URL.
  request.url = services.backend_base_url + std::string(kTokenPath);
  request.headers.add("Content-Type", "application/json");
  request.body = authorisation_body(access_token, auth);
  // The body carries the player's Microsoft access token: a 307 or 308 would resend it to whatever
  // host the answer names, so no redirect is followed and a 3xx is a refusal like any other status.
  request.redirects = http::RedirectPolicy::none();

  // The clock is checked as soon as the head is in, whatever the status; the body is held to the
  // client's ceiling like any reply kept in memory.
  bool head_seen = false;
  // The head callback can only answer true or false, so the reason for stopping is carried out
  // through this variable.
  std::optional<std::string> skew_error;
  auto reply = services.client->request(request, [&](const http::HttpResponseHead& head) {
    head_seen = true;
    if (auto skew = check_backend_clock_skew(head, services.clock()); !skew) {
      skew_error = std::move(skew.error());
      return false;
    }
    return true;
  });
  // Tested before the reply: otherwise a stop caused by the clock would be reported as a failed
  // read, and the player would lose the advice to correct the date.
  if (skew_error) return std::unexpected(std::move(*skew_error));
  if (!reply) {
    const http::HttpError& error = reply.error();
    // Tested before head_seen because an oversized body is worded as an invalid reply, like bad
    // JSON further down, and not as a failed read.
    if (error.kind == http::HttpErrorKind::too_large) {
      return std::unexpected(fmt::format("Réponse launcher invalide: {}", error.message));
    }
    // No head means the exchange failed before any answer came; past this point the head had
    // arrived and the body's reading failed.
    if (!head_seen) {
      return std::unexpected(fmt::format("Erreur réseau pendant l'autorisation launcher: {}", error.message));
    }
    return std::unexpected(fmt::format("Lecture réponse launcher impossible: {}", error.message));
  }

  // Decoded before the status is looked at, since a refusal quotes the body too.
  const std::string text = http::decode_reply_text(reply->body, reply->headers.get("Content-Type"));
  const long status = reply->status;
  if (status < 200 || status > 299) {
    return std::unexpected(
        fmt::format("Backend launcher a refusé l'autorisation ({}): {}", http::status_text(status), text));
  }
  auto parsed = json::parse(text);
  if (!parsed) return std::unexpected(fmt::format("Réponse launcher invalide: {}", parsed.error().to_string()));
  // The expected shape is {"data":{"token":"...","expiresAt":"..."}}. A root that is not an object
  // gets the same refusal as an object without data.
  const json::Value* data = parsed->is_object() ? parsed->find("data") : nullptr;
  if (data == nullptr) return std::unexpected(std::string("Réponse launcher sans champ data"));
  const auto found = data->string_member("token");
  std::string token = ORVEX_TRY(launcher_token_missing_error(found ? std::optional<std::string>(*found) : std::nullopt));
  // Presence and validity are separate steps: the token leaves this function only once
  // validate_session_token has accepted it.
  ORVEX_TRY(validate_session_token(token));
  // expiresAt serves the log alone, so a reply without it is still accepted.
  log::info(kTarget, "Session launcher valide jusqu'à {}", data->string_member("expiresAt").value_or("unknown"));
  return token;
}

// Step 10: the data folder's sub-folders, made in this order; answers the logs folder.
std::expected<std::string, std::string> prepare_data_dirs(const LaunchServices& services) {
  if (!services.data_dir) return std::unexpected(fmt::format("app_data_dir unavailable: {}", services.data_dir.error()));
  const fs::path& base = *services.data_dir;
  std::string logs;
  // The first failure stops the loop and leaves the folders already made: if "logs" fails, cache,
  // modpacks and profiles remain and java is not attempted.
  for (const char* name : {"cache", "modpacks", "profiles", "logs", "java"}) {
    const fs::path dir = base / name;
    std::error_code ec;
    // A folder that already exists is not an error for create_directories, so later launches pass
    // through here unchanged.
    fs::create_directories(dir, ec);
    if (ec) return std::unexpected(platform::os_error_text(ec));
    // The string_view makes this a comparison of text; two const char* would compare addresses.
    if (std::string_view(name) == "logs") logs = text::lossy_path_text(dir);
  }
  return logs;
}

}  // namespace

std::expected<void, std::string> check_backend_clock_skew(const http::HttpResponseHead& head,
                                                          const platform::Clock& clock) {
  const auto date = http::readable_date_header(head.headers);
  if (!date) return {};
  // A date that is present but cannot be parsed is a refusal, unlike an absent one.
  auto server = http::parse_rfc2822_date(*date);
  if (!server) return std::unexpected(fmt::format("Header Date serveur invalide: {}", server.error()));
  // The absolute value treats a clock ahead and a clock behind alike. The cast drops the fraction
  // of a second, so a gap of 300.9 s counts as 300 and passes, while 301 s is refused.
  const long long seconds =
      std::llabs(std::chrono::duration_cast<std::chrono::seconds>(clock.now() - *server).count());
  if (seconds > kMaxBackendSkewSeconds) {
    return std::unexpected(fmt::format(
        "Horloge système décalée de plus de 5 minutes ({}s). Corrigez la date/heure Windows/macOS puis relancez le "
        "launcher; l'authentification Microsoft peut échouer avec une horloge incorrecte.",
        seconds));
  }
  return {};
}

// Tests presence only; the caller turns a blank token into an absent one beforehand.
std::expected<std::string, std::string> require_microsoft_access_token(const std::optional<std::string>& token) {
  if (!token) {
    return std::unexpected(
        std::string("Autorisation launcher impossible : session Microsoft absente. Reconnectez-vous."));
  }
  return *token;
}

// An empty string passes here, as only absence is tested; the caller validates the content next.
std::expected<std::string, std::string> launcher_token_missing_error(const std::optional<std::string>& token) {
  if (!token) return std::unexpected(std::string("Token launcher absent de la réponse"));
  return *token;
}

// Has no error to return: an absent path stays absent, an accepted one comes back in its confined
// form, and a refused one comes back unchanged.
std::optional<std::string> confine_optional_path(const paths::AllowedRoots& roots,
                                                 const std::optional<std::string>& path) {
  if (!path) return std::nullopt;
  // Refused, it is kept as given: a Java outside the launcher's folders stays usable, and the Java
  // check judges it.
  auto confined = paths::confine_to_allowed_roots(roots, *path, true);
  if (!confined) return path;
  return text::lossy_path_text(*confined);
}

std::expected<records::LaunchResult, std::string> run_launch_minecraft(const LaunchServices& services,
                                                                       const records::LaunchRequest& request) {
  // 1-3: never beside a synchronisation; the lock, once had, is held on every path below.
  if (services.sync_in_progress->load()) return std::unexpected(std::string(kSyncRunning));
  // The first read of the flag spares a launch from going for the lock while a synchronisation is
  // running. The flag is read again below because one may have started between that read and the
  // moment the lock was obtained.
  runtime::SyncLockGuard sync_lock = services.sync_lock->lock();
  if (services.sync_in_progress->load()) return std::unexpected(std::string(kSyncRunning));

  const records::AuthState& auth = request.auth;
  if (auth.mode == "offline") return std::unexpected(std::string(kOfflineRefused));

  ORVEX_TRY(pass_launch_gate(services));

  if (blank(request.manifestRaw)) return std::unexpected(std::string(kManifestMissing));

  const paths::AllowedRoots roots = services.allowed_roots ? services.allowed_roots() : paths::AllowedRoots{};
  // Unlike the Java path, an install path outside the allowed roots ends the launch.
  const fs::path install = ORVEX_TRY(paths::confine_to_allowed_roots(roots, request.installPath, true));
  // Must follow the confinement, so that recovery works only on an accepted folder, and needs the
  // sync lock held above, so that it does not run beside a synchronisation.
  staging::recover_interrupted_applies(install);
  std::optional<std::string> java_path = confine_optional_path(roots, request.javaPath);

  // Filled for "microsoft" accounts only; otherwise the context carries no session token.
  std::optional<std::string> session_token;
  if (auth.mode == "microsoft") {
    // A blank token is mapped to an absent one here because the helper tests only presence. Its
    // refusal is returned as it is, without the prefix added to failures of the request.
    const std::string access_token = ORVEX_TRY(
        require_microsoft_access_token(blank(auth.accessToken) ? std::nullopt : auth.accessToken));
    auto token = request_session_token(services, access_token, auth);
    if (!token) return std::unexpected(fmt::format("Autorisation launcher refusée : {}", token.error()));
    session_token = std::move(*token);
  }

  // Comes after the authorisation, so a launch the backend refuses creates none of these folders.
  std::string logs_dir = ORVEX_TRY(prepare_data_dirs(services));

  // Designated initialisers must follow the declaration order of LaunchContext. The request is
  // const, so its fields are copied, while the values made here are moved in.
  LaunchContext context{
      .install_dir = text::lossy_path_text(install),
      .logs_dir = std::move(logs_dir),
      .profile = request.profile,
      .auth = auth,
      .manifest = request.manifest,
      .manifest_raw = request.manifestRaw,
      .java_path = std::move(java_path),
      .min_memory_mb = request.minMemoryMb,
      .max_memory_mb = request.maxMemoryMb,
      .extra_jvm_args = request.extraJvmArgs,
      .jvm_optimized = request.jvmOptimized,
      .launcher_session_token = std::move(session_token),
      .require_signature = true,
  };
  // The context is given away here and must not be read afterwards; only the pid and log path come
  // back.
  auto started = orchestrate_launch(services, std::move(context));
  // 12: the lock goes when this returns, the game running on.
  if (!started) return std::unexpected(started.error().display_text());
  return records::LaunchResult{started->pid, std::move(started->log_path)};
}

}  // namespace orvex::launch
