#include "game/java/auto_install_java.hpp"

#include <chrono>
#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "base/error/try.hpp"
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
constexpr std::string_view kJavaTarget = log::kJavaRuntimeTarget;

struct Vendor {
  std::string_view provider;
  std::function<std::expected<JavaPackage, std::string>(const JavaSettings&)> fetch;
};

std::string major_text(std::optional<std::uint32_t> major) {
  return major ? fmt::format("Some({})", *major) : std::string("None");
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
  log::error(kJavaTarget, "Installation automatique Java échouée pour tous les fournisseurs:\n{}", details);
  return fmt::format(
      "Impossible de télécharger Java 21 automatiquement. Tous les fournisseurs vérifiés ont échoué.\n\nDétails:\n{}\n\n"
      "Veuillez réessayer ou installer Java 21 manuellement depuis {}",
      details, settings.download_site);
}

// Where one install works: the runtime's folder, the folder beside it, and the cache's two names.
struct InstallPaths {
  fs::path install_dir;
  fs::path base;
  fs::path archive;
  fs::path download_file;
};

// How one vendor's attempt failed: an entry for the final message (the next vendor is tried), or a
// refused event, which ends the whole install.
struct AttemptFailure {
  std::string text;
  bool ends_install = false;
};
using Attempt = std::expected<records::JavaInstallResult, AttemptFailure>;

// What a failed attempt must not leave behind, removed when the attempt ends. A successful attempt
// and a refused event keep what is there (the next run clears the cache and the leftovers).
class AttemptLeftovers {
 public:
  explicit AttemptLeftovers(const JavaFileOps& files) : files_(files) {}
  AttemptLeftovers(const AttemptLeftovers&) = delete;
  AttemptLeftovers& operator=(const AttemptLeftovers&) = delete;
  ~AttemptLeftovers() {
    if (kept_) return;
    if (folder_) files_.remove_all(*folder_);
    for (const auto& file : files_to_remove_) files_.remove_file(file);
  }

  void file(const fs::path& path) { files_to_remove_.push_back(path); }
  void forget_file(const fs::path& path) { std::erase(files_to_remove_, path); }
  void folder(const fs::path& path) { folder_ = path; }
  void keep() { kept_ = true; }

 private:
  const JavaFileOps& files_;
  std::vector<fs::path> files_to_remove_;
  std::optional<fs::path> folder_;
  bool kept_ = false;
};

AttemptFailure entry(std::string text) { return {std::move(text), false}; }
AttemptFailure logged_entry(std::string text) {
  log::error(kJavaTarget, "{}", text);
  return {std::move(text), false};
}

// One vendor's attempt under way: its package, and what a failure must not leave behind.
class VendorAttempt {
 public:
  VendorAttempt(std::string_view provider, const JavaPackage& package, const InstallPaths& paths,
                const JavaProgressSink& sink, const JavaSettings& settings)
      : provider(provider), package(package), paths(paths), sink(sink), settings(settings), leftovers(settings.files) {}

  // A refused event ends the whole install, and what is there stays.
  std::unexpected<AttemptFailure> ends_install(std::string text) {
    leftovers.keep();
    return std::unexpected(AttemptFailure{std::move(text), true});
  }

  // The progress event of one stage; a refused one ends the install.
  std::expected<void, AttemptFailure> stage_event(std::string status, std::string message) {
    if (auto sent = emit_java_progress(sink, fixed_event(package.size, std::move(status), std::move(message), provider));
        !sent) {
      return ends_install(std::move(sent.error()));
    }
    return {};
  }

  const std::string provider;
  const JavaPackage& package;
  const InstallPaths& paths;
  const JavaProgressSink& sink;
  const JavaSettings& settings;
  AttemptLeftovers leftovers;
};

// The archive downloaded to its temporary name, then renamed to the archive's.
std::expected<void, AttemptFailure> download_archive(VendorAttempt& attempt) {
  const std::string& provider = attempt.provider;
  const InstallPaths& paths = attempt.paths;
  attempt.leftovers.file(paths.download_file);
  if (auto downloaded = download_java_archive(&attempt.sink, attempt.package.url, paths.download_file,
                                              attempt.package.size, provider, attempt.settings);
      !downloaded) {
    log::error(kJavaTarget, "Download failed ({}): {}", provider, downloaded.error());
    return std::unexpected(entry(fmt::format("{}: {}", provider, downloaded.error())));
  }
  if (auto renamed = attempt.settings.files.rename(paths.download_file, paths.archive); !renamed) {
    log::error(kJavaTarget, "Rename .part→archive failed ({}): {}", provider, renamed.error());
    return std::unexpected(entry(fmt::format("{}: Rename archive temporaire échoué: {}", provider, renamed.error())));
  }
  attempt.leftovers.forget_file(paths.download_file);
  attempt.leftovers.file(paths.archive);
  return {};
}

// The archive's SHA-256 against the vendor's: a package without one is refused.
std::expected<void, AttemptFailure> verify_archive(VendorAttempt& attempt) {
  const std::string& provider = attempt.provider;
  ORVEX_TRY(attempt.stage_event("verifying", "Vérification de l'intégrité…"));
  if (text::trim_unicode_whitespace(attempt.package.sha256).empty()) {
    log::error(kJavaTarget, "No checksum provided by {}; refusing unverified download", provider);
    return std::unexpected(entry(fmt::format("{}: aucun checksum fourni (téléchargement non vérifié refusé)", provider)));
  }
  auto verified = verify_download_sha256(attempt.paths.archive, attempt.package.sha256);
  if (!verified) {
    log::error(kJavaTarget, "SHA256 check error ({}): {}", provider, verified.error());
    return std::unexpected(entry(fmt::format("{}: erreur de vérification SHA-256: {}", provider, verified.error())));
  }
  if (!*verified) {
    log::error(kJavaTarget, "SHA256 mismatch for {}", provider);
    return std::unexpected(entry(fmt::format("{}: échec de la vérification SHA-256", provider)));
  }
  log::info(kJavaTarget, "SHA256 verified for {}", provider);
  return attempt.stage_event("extracting", "Extraction de Java…");
}

// Where the new runtime is unpacked, and where the old one is set aside, beside the install folder.
struct StagedRuntime {
  fs::path staging;
  fs::path old_runtime;
};

// The archive unpacked into a staging folder, which must hold a Java of the required major.
std::expected<StagedRuntime, AttemptFailure> extract_runtime(VendorAttempt& attempt) {
  const std::string& provider = attempt.provider;
  const InstallPaths& paths = attempt.paths;
  const JavaSettings& settings = attempt.settings;
  const std::string stamp = time_stamp();
  StagedRuntime staged{sibling_path(paths.install_dir, ".staging-" + stamp),
                       sibling_path(paths.install_dir, ".old-" + stamp)};
  settings.files.remove_all(staged.staging);
  attempt.leftovers.folder(staged.staging);
  if (auto extracted = extract_java_archive(paths.archive, staged.staging, settings.limits); !extracted) {
    log::error(kJavaTarget, "Extraction échouée ({}): {}", provider, extracted.error());
    return std::unexpected(entry(fmt::format("{}: extraction Java échouée: {}", provider, extracted.error())));
  }
  settings.files.remove_file(paths.archive);
  attempt.leftovers.forget_file(paths.archive);

  auto staged_java = find_java_executable(staged.staging);
  if (!staged_java) {
    return std::unexpected(logged_entry(fmt::format("{}: exécutable Java introuvable après extraction dans {}", provider,
                                                    text::lossy_path_text(staged.staging))));
  }
  if (auto major = probe_java_major(*staged_java, settings.probe_limit); major != kRequiredMajor) {
    return std::unexpected(logged_entry(fmt::format(
        "{}: runtime Java extrait de major inattendu ({}, attendu {}) — promotion refusée.", provider,
        major_text(major), kRequiredMajor)));
  }
  return staged;
}

// The staged runtime put in the install folder's place, the previous one set aside meanwhile and
// put back if that fails.
std::expected<void, AttemptFailure> promote_runtime(VendorAttempt& attempt, const StagedRuntime& staged) {
  const std::string& provider = attempt.provider;
  const InstallPaths& paths = attempt.paths;
  const JavaSettings& settings = attempt.settings;
  const bool had_runtime = path_exists(paths.install_dir);
  if (had_runtime) {
    if (auto moved = settings.files.rename(paths.install_dir, staged.old_runtime); !moved) {
      return std::unexpected(
          logged_entry(fmt::format("{}: mise de côté de l'ancien runtime échouée: {}", provider, moved.error())));
    }
  }
  if (auto promoted = settings.files.rename(staged.staging, paths.install_dir); !promoted) {
    // The previous runtime goes back where it was: a failed update never leaves less than before.
    if (had_runtime) (void)settings.files.rename(staged.old_runtime, paths.install_dir);
    return std::unexpected(
        logged_entry(fmt::format("{}: promotion du nouveau runtime échouée: {}", provider, promoted.error())));
  }
  attempt.leftovers.keep();
  if (had_runtime) settings.files.remove_all(staged.old_runtime);
  remove_leftovers(paths.base, settings);
  return {};
}

// The installed runtime found and asked its version, and the last event.
Attempt installed_runtime(VendorAttempt& attempt) {
  const fs::path& install_dir = attempt.paths.install_dir;
  auto java = find_java_executable(install_dir);
  if (!java) {
    return std::unexpected(AttemptFailure{
        fmt::format("Java executable not found after extraction. Directory: {}", text::lossy_path_text(install_dir)),
        true});
  }
  const std::string version = probe_java_version(*java, attempt.settings.probe_limit).value_or("unknown");
  log::info(kJavaTarget, "Java installed: {} (version {})", text::lossy_path_text(*java), version);
  ORVEX_TRY(attempt.stage_event("completed", fmt::format("Java {} installé avec succès !", version)));
  return records::JavaInstallResult{text::lossy_path_text(*java), version, attempt.provider,
                                    text::lossy_path_text(install_dir)};
}

// Download, rename, digest, extraction, probe and promotion for one vendor's package.
Attempt try_vendor(const Vendor& vendor, const InstallPaths& paths, const JavaProgressSink& sink,
                   const JavaSettings& settings) {
  auto package = vendor.fetch(settings);
  if (!package) {
    log::warn(kJavaTarget, "{}: {}", vendor.provider, package.error());
    return std::unexpected(entry(fmt::format("{}: {}", vendor.provider, package.error())));
  }
  log::info(kJavaTarget, "Trying provider: {}", vendor.provider);
  log::info(kJavaTarget, "Download URL: {}", package->url);
  settings.files.remove_file(paths.download_file);
  settings.files.remove_file(paths.archive);

  VendorAttempt attempt(vendor.provider, *package, paths, sink, settings);
  ORVEX_TRY(download_archive(attempt));
  ORVEX_TRY(verify_archive(attempt));
  const StagedRuntime staged = ORVEX_TRY(extract_runtime(attempt));
  ORVEX_TRY(promote_runtime(attempt, staged));
  return installed_runtime(attempt);
}

}  // namespace

std::expected<records::JavaInstallResult, std::string> auto_install_java(const JavaProgressSink& sink,
                                                                         const fs::path& install_dir,
                                                                         const JavaSettings& settings) {
  const auto& platform = platform::java_platform;
  log::info(kJavaTarget, "Java auto-download: target_dir={}", text::lossy_path_text(install_dir));
  log::info(kJavaTarget, "Detected OS: {}, arch: {}", platform.os, platform.arch);

  InstallPaths paths;
  paths.install_dir = install_dir;
  paths.base = text::parent_part(install_dir).value_or(install_dir);
  const fs::path cache = paths.base / "cache";
  std::error_code ec;
  fs::create_directories(cache, ec);
  if (ec) return std::unexpected(fmt::format("Cannot create cache dir: {}", platform::os_error_text(ec)));
  paths.archive = cache / fmt::format("jdk-21-{}-{}{}", platform.os, platform.arch, platform.archive_extension);
  paths.download_file = fs::path(paths.archive).replace_extension("part");

  const Vendor vendors[] = {
      {kAdoptiumProvider, [&](const JavaSettings& s) { return fetch_adoptium_package(s, platform.os, platform.arch); }},
      {kAzulProvider, [](const JavaSettings& s) { return fetch_azul_package(s); }},
  };
  std::vector<std::string> errors;
  for (const Vendor& vendor : vendors) {
    auto installed = try_vendor(vendor, paths, sink, settings);
    if (installed) return std::move(*installed);
    if (installed.error().ends_install) return std::unexpected(std::move(installed.error().text));
    errors.push_back(std::move(installed.error().text));
  }
  return std::unexpected(all_failed_message(errors, settings));
}

}  // namespace orvex::java
