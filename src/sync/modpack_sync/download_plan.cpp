/*
 * Works out which manifest files a sync has to fetch and turns them into download jobs. The
 * version in the install record can serve as the start of a delta, whose answer becomes two sets
 * of paths. planned_mask combines the changed set with the local report and the mode flags into
 * one flag per file, and plan_downloads keeps the flagged files. The delta is optional, and a
 * request that fails gives none; the job list is stricter, as one untrusted address fails it
 * whole.
 */
#include "sync/modpack_sync/download_plan.hpp"

#include <fmt/format.h>

#include <system_error>

#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "base/records/record.hpp"
#include "base/text/unicode_trim.hpp"
#include "net/http/status_text.hpp"
#include "net/transfer/url_text.hpp"
#include "net/trust/allowed_hosts.hpp"
#include "net/trust/curl_host_match.hpp"
#include "net/trust/url_parser.hpp"
#include "sync/paths/path_text.hpp"
#include "sync/verify/local_install_record.hpp"

namespace orvex::modpack_sync {

namespace fs = std::filesystem;

namespace {

constexpr unsigned kDeltaMaxRedirects = 5;

bool is_blank(std::string_view text) { return text::trim_unicode_whitespace(text).empty(); }

}  // namespace

std::optional<std::string> read_install_manifest_version(const fs::path& install_root) {
  const fs::path record = verify::local_install_record_path(install_root);
  std::error_code ec;
  (void)fs::status(record, ec);
  // A record that is missing and one whose status cannot be read end the same way: no version,
  // hence no delta to ask for.
  if (ec || !fs::exists(record, ec)) return std::nullopt;
  auto manifest = verify::read_local_install_manifest(record);
  if (!manifest || is_blank(manifest->version)) return std::nullopt;
  return std::move(manifest->version);
}

Delta delta_from_response(const records::ManifestDeltaResponse& response) {
  Delta delta;
  // No data gives an empty delta, not a missing one: request_delta still succeeds, with nothing
  // changed and nothing removed.
  if (!response.data) return delta;
  // Added and modified files need the same thing, a download, so they share one set. Paths are
  // normalised because planned_mask looks them up in that form.
  for (const auto* list : {&response.data->added, &response.data->modified}) {
    for (const auto& entry : *list) delta.changed.insert(paths::normalize_separators(entry.path));
  }
  for (const auto& entry : response.data->removed) delta.removed.insert(paths::normalize_separators(entry.path));
  return delta;
}

std::string delta_url(std::string_view base_url, std::string_view from_version, std::string_view platform) {
  return fmt::format("{}/api/manifest/delta?from={}&platform={}", trust::origin_text(base_url),
                     transfer::percent_encode_query(from_version), transfer::percent_encode_query(platform));
}

std::optional<Delta> request_delta(const http::HttpClient& client, std::string_view base_url,
                                   const std::optional<std::string>& from_version, std::string_view platform) {
  if (!from_version || is_blank(*from_version)) return std::nullopt;
  const std::string url = delta_url(base_url, *from_version, platform);
  if (!trust::is_trusted_launcher_url(url)) {
    log::warn(log::kCommandsTarget, "Delta refusé (hôte hors whitelist): {}", url);
    return std::nullopt;
  }

  http::HttpRequest request;
  request.url = url;
  // The test above covers the first address only; redirect targets go through the same trust test
  // here, or a trusted host could send the request elsewhere.
  request.redirects = http::RedirectPolicy::checked(
      kDeltaMaxRedirects, [](std::string_view target, unsigned) -> std::expected<void, std::string> {
        // A target holding user information is not named: it holds credentials.
        if (trust::carries_user_info(target)) return std::unexpected(std::string("redirect to an untrusted host refused"));
        if (trust::is_trusted_launcher_url(target)) return {};
        return std::unexpected(fmt::format("redirect to an untrusted host refused: {}", target));
      });
  auto response = client.request(request);
  // Has to come before the general error branch, which would log an oversized answer as a network
  // failure.
  if (!response && response.error().kind == http::HttpErrorKind::too_large) {
    log::info(log::kCommandsTarget, "Delta illisible — full sync (fail-soft): {}", response.error().message);
    return std::nullopt;
  }
  if (!response) {
    log::info(log::kCommandsTarget, "Delta indisponible (réseau) — full sync: {}", response.error().message);
    return std::nullopt;
  }
  if (response->status == 404) {
    log::info(log::kCommandsTarget, "Delta 404 — full sync (fail-soft).");
    return std::nullopt;
  }
  if (response->status < 200 || response->status > 299) {
    log::info(log::kCommandsTarget, "Delta HTTP {} — full sync (fail-soft).", http::status_text(response->status));
    return std::nullopt;
  }
  auto parsed = records::read_from_text<records::ManifestDeltaResponse>(response->body);
  if (!parsed) {
    log::info(log::kCommandsTarget, "Delta illisible — full sync (fail-soft): {}", parsed.error());
    return std::nullopt;
  }
  Delta delta = delta_from_response(*parsed);
  log::info(log::kCommandsTarget, "Delta appliqué: {} fichier(s) à (re)télécharger, {} à supprimer.",
            delta.changed.size(), delta.removed.size());
  return delta;
}

std::vector<bool> planned_mask(const PlanInput& input) {
  // Views of the report's own texts, which outlive this call.
  std::unordered_set<std::string_view> listed;
  if (input.report != nullptr) {
    listed.insert(input.report->missing.begin(), input.report->missing.end());
    listed.insert(input.report->corrupted.begin(), input.report->corrupted.end());
  }
  // Two ways to have no delta, a null pointer or an empty optional, become one null pointer for
  // the loop.
  const Delta* delta = (input.delta != nullptr && input.delta->has_value()) ? &**input.delta : nullptr;
  std::vector<bool> mask;
  mask.reserve(input.platform_files.size());
  for (const auto& file : input.platform_files) {
    const std::string p = paths::normalize_separators(file.path);
    bool take = false;
    // force_full goes by the report alone and ignores the delta. Otherwise, with delta updates
    // off, every file is taken; with them on, report and delta add up: a reported missing, b
    // changed and c in neither give true, true, false. Without a delta, only the reported files
    // are taken.
    if (input.force_full) {
      take = listed.contains(p);
    } else if (!input.delta_updates) {
      take = true;
    } else {
      take = listed.contains(p) || (delta != nullptr && delta->changed.contains(p));
    }
    mask.push_back(take);
  }
  return mask;
}

std::vector<records::ManifestFile> plan_downloads(const PlanInput& input) {
  const std::vector<bool> mask = planned_mask(input);
  std::vector<records::ManifestFile> planned;
  // The mask has one entry per platform file in the same order, so index i is valid in both.
  for (std::size_t i = 0; i < mask.size(); ++i) {
    if (mask[i]) planned.push_back(input.platform_files[i]);
  }
  return planned;
}

namespace {

std::string refused_url_text(const records::ManifestFile& file, std::string_view url) {
  return fmt::format("URL refusée (hors whitelist domaines de confiance) pour {}: {}",
                     paths::normalize_separators(file.path), url);
}

}  // namespace

std::expected<std::vector<transfer::DownloadJob>, std::string> resolve_download_jobs(
    const records::ModpackManifest& manifest, std::span<const records::ManifestFile> planned) {
  std::vector<transfer::DownloadJob> jobs;
  jobs.reserve(planned.size());
  for (const auto& file : planned) {
    std::string url = transfer::resolve_file_url(manifest.baseUrl, file.url);
    // One refused address drops the jobs already built: the caller gets a full list or an error,
    // never a part.
    if (!trust::is_trusted_launcher_url(url)) return std::unexpected(refused_url_text(file, url));
    jobs.push_back({std::move(url), paths::normalize_separators(file.path), file.sha256, file.size});
  }
  return jobs;
}

// Same resolution and same test as resolve_download_jobs, without building jobs; a change to one
// belongs in the other, or they would disagree on a manifest. An empty plan succeeds.
std::expected<void, std::string> check_download_urls(const records::ModpackManifest& manifest,
                                                     std::span<const records::ManifestFile> planned) {
  for (const auto& file : planned) {
    const std::string url = transfer::resolve_file_url(manifest.baseUrl, file.url);
    if (!trust::is_trusted_launcher_url(url)) return std::unexpected(refused_url_text(file, url));
  }
  return {};
}

}  // namespace orvex::modpack_sync
