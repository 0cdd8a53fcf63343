#include "game/java/auto_install_java.hpp"

#include <chrono>
#include <functional>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "base/platform/os_error.hpp"
#include "base/platform/platform_identity.hpp"
#include "base/text/path_text.hpp"
#include "base/text/unicode_trim.hpp"
#include "game/java/archive_paths.hpp"
#include "game/java/download_java_archive.hpp"
#include "game/java/extract_java_archive.hpp"
#include "game/java/find_java_executable.hpp"
#include "game/java/java_probe.hpp"
#include "game/java/vendor_packages.hpp"
#include "game/java/verify_download.hpp"

namespace orvex::java {
namespace {

namespace fs = std::filesystem;
constexpr std::string_view kTarget = log::kJavaRuntimeTarget;

struct Vendor {
  std::string_view provider;
  std::function<std::expected<JavaPackage, std::string>(const JavaSettings&)> fetch;
};

std::string major_text(std::optional<std::uint32_t> major) {
  return major ? fmt::format("Some({})", *major) : std::string("None");
}

bool path_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// Nanoseconds since 1970 in decimal; 0 before it.
std::string time_stamp() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  return std::to_string(ns > 0 ? static_cast<unsigned long long>(ns) : 0ULL);
}

records::JavaDownloadProgress fixed_event(std::uint64_t size, std::string status, std::string message,
                                          std::string_view provider) {
  return {100, size, size, 0, 0, 0, std::move(status), std::move(message), std::string(provider)};
}

// Earlier runs' staging and old-runtime folders beside the install folder. Nothing else installs
// here while the caller holds the installation lock, so none of them is in use.
void remove_leftovers(const fs::path& base, const JavaSettings& settings) {
  std::error_code ec;
  std::vector<fs::path> leftovers;
  for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(".staging-") || name.starts_with(".old-")) leftovers.push_back(it->path());
  }
  for (const auto& path : leftovers) settings.files.remove_all(path);
}

std::string all_failed_message(const std::vector<std::string>& errors, const JavaSettings& settings) {
  std::string details = "- ";
  for (std::size_t i = 0; i < errors.size(); ++i) {
    if (i > 0) details += "\n- ";
    details += errors[i];
  }
  log::error(kTarget, "Installation automatique Java échouée pour tous les fournisseurs:\n{}", details);
  return fmt::format(
      "Impossible de télécharger Java 21 automatiquement. Tous les fournisseurs vérifiés ont échoué.\n\nDétails:\n{}\n\n"
      "Veuillez réessayer ou installer Java 21 manuellement depuis {}",
      details, settings.download_site);
}

}  // namespace

std::expected<records::JavaInstallResult, std::string> auto_install_java(const JavaProgressSink& sink,
                                                                         const fs::path& install_dir,
                                                                         const JavaSettings& settings) {
  const auto& platform = platform::java_platform;
  log::info(kTarget, "Java auto-download: target_dir={}", text::lossy_path_text(install_dir));
  log::info(kTarget, "Detected OS: {}, arch: {}", platform.os, platform.arch);

  const fs::path base = text::parent_part(install_dir).value_or(install_dir);
  const fs::path cache = base / "cache";
  std::error_code ec;
  fs::create_directories(cache, ec);
  if (ec) return std::unexpected(fmt::format("Cannot create cache dir: {}", platform::os_error_text(ec)));

  const fs::path archive =
      cache / fmt::format("jdk-21-{}-{}{}", platform.os, platform.arch, platform.archive_extension);
  const fs::path download_file = fs::path(archive).replace_extension("part");

  const Vendor vendors[] = {
      {kAdoptiumProvider, [&](const JavaSettings& s) { return fetch_adoptium_package(s, platform.os, platform.arch); }},
      {kAzulProvider, [](const JavaSettings& s) { return fetch_azul_package(s); }},
  };
  std::vector<std::string> errors;
  auto fail_attempt = [&](std::string entry) { errors.push_back(std::move(entry)); };
  auto fail_logged = [&](std::string entry) {
    log::error(kTarget, "{}", entry);
    errors.push_back(std::move(entry));
  };

  for (const Vendor& vendor : vendors) {
    const std::string provider(vendor.provider);
    auto package = vendor.fetch(settings);
    if (!package) {
      log::warn(kTarget, "{}: {}", provider, package.error());
      fail_attempt(fmt::format("{}: {}", provider, package.error()));
      continue;
    }
    log::info(kTarget, "Trying provider: {}", provider);
    log::info(kTarget, "Download URL: {}", package->url);
    settings.files.remove_file(download_file);
    settings.files.remove_file(archive);

    if (auto downloaded = download_java_archive(&sink, package->url, download_file, package->size, provider, settings);
        !downloaded) {
      log::error(kTarget, "Download failed ({}): {}", provider, downloaded.error());
      fail_attempt(fmt::format("{}: {}", provider, downloaded.error()));
      settings.files.remove_file(download_file);
      continue;
    }
    if (auto renamed = settings.files.rename(download_file, archive); !renamed) {
      log::error(kTarget, "Rename .part→archive failed ({}): {}", provider, renamed.error());
      fail_attempt(fmt::format("{}: Rename archive temporaire échoué: {}", provider, renamed.error()));
      settings.files.remove_file(download_file);
      continue;
    }
    if (auto sent = emit_java_progress(sink, fixed_event(package->size, "verifying", "Vérification de l'intégrité…", provider));
        !sent) {
      return std::unexpected(std::move(sent.error()));
    }
    if (text::trim_unicode_whitespace(package->sha256).empty()) {
      log::error(kTarget, "No checksum provided by {}; refusing unverified download", provider);
      fail_attempt(fmt::format("{}: aucun checksum fourni (téléchargement non vérifié refusé)", provider));
      settings.files.remove_file(archive);
      continue;
    }
    auto verified = verify_download_sha256(archive, package->sha256);
    if (!verified) {
      log::error(kTarget, "SHA256 check error ({}): {}", provider, verified.error());
      fail_attempt(fmt::format("{}: erreur de vérification SHA-256: {}", provider, verified.error()));
      settings.files.remove_file(archive);
      continue;
    }
    if (!*verified) {
      log::error(kTarget, "SHA256 mismatch for {}", provider);
      fail_attempt(fmt::format("{}: échec de la vérification SHA-256", provider));
      settings.files.remove_file(archive);
      continue;
    }
    log::info(kTarget, "SHA256 verified for {}", provider);
    if (auto sent = emit_java_progress(sink, fixed_event(package->size, "extracting", "Extraction de Java…", provider));
        !sent) {
      return std::unexpected(std::move(sent.error()));
    }

    const std::string stamp = time_stamp();
    const fs::path staging = sibling_path(install_dir, ".staging-" + stamp);
    const fs::path old_runtime = sibling_path(install_dir, ".old-" + stamp);
    settings.files.remove_all(staging);
    if (auto extracted = extract_java_archive(archive, staging, settings.limits); !extracted) {
      settings.files.remove_all(staging);
      settings.files.remove_file(archive);
      log::error(kTarget, "Extraction échouée ({}): {}", provider, extracted.error());
      fail_attempt(fmt::format("{}: extraction Java échouée: {}", provider, extracted.error()));
      continue;
    }
    settings.files.remove_file(archive);

    auto staged_java = find_java_executable(staging);
    if (!staged_java) {
      settings.files.remove_all(staging);
      fail_logged(fmt::format("{}: exécutable Java introuvable après extraction dans {}", provider,
                              text::lossy_path_text(staging)));
      continue;
    }
    if (auto major = probe_java_major(*staged_java, settings.probe_limit); major != kRequiredMajor) {
      settings.files.remove_all(staging);
      fail_logged(fmt::format("{}: runtime Java extrait de major inattendu ({}, attendu {}) — promotion refusée.",
                              provider, major_text(major), kRequiredMajor));
      continue;
    }

    const bool had_runtime = path_exists(install_dir);
    if (had_runtime) {
      if (auto moved = settings.files.rename(install_dir, old_runtime); !moved) {
        settings.files.remove_all(staging);
        fail_logged(fmt::format("{}: mise de côté de l'ancien runtime échouée: {}", provider, moved.error()));
        continue;
      }
    }
    if (auto promoted = settings.files.rename(staging, install_dir); !promoted) {
      // The previous runtime goes back where it was: a failed update never leaves less than before.
      if (had_runtime) (void)settings.files.rename(old_runtime, install_dir);
      settings.files.remove_all(staging);
      fail_logged(fmt::format("{}: promotion du nouveau runtime échouée: {}", provider, promoted.error()));
      continue;
    }
    if (had_runtime) settings.files.remove_all(old_runtime);
    remove_leftovers(base, settings);

    auto java = find_java_executable(install_dir);
    if (!java) {
      return std::unexpected(
          fmt::format("Java executable not found after extraction. Directory: {}", text::lossy_path_text(install_dir)));
    }
    const std::string version = probe_java_version(*java, settings.probe_limit).value_or("unknown");
    log::info(kTarget, "Java installed: {} (version {})", text::lossy_path_text(*java), version);
    if (auto sent = emit_java_progress(
            sink, fixed_event(package->size, "completed", fmt::format("Java {} installé avec succès !", version), provider));
        !sent) {
      return std::unexpected(std::move(sent.error()));
    }
    return records::JavaInstallResult{text::lossy_path_text(*java), version, provider,
                                      text::lossy_path_text(install_dir)};
  }
  return std::unexpected(all_failed_message(errors, settings));
}

}  // namespace orvex::java
