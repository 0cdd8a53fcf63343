#include "sync/modpack_state/cached_signed_manifest.hpp"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "base/error/try.hpp"
#include "base/json/writer.hpp"
#include "base/platform/read_file.hpp"
#include "sync/verify/platform_files.hpp"
#include "orvex/build_settings.hpp"
#include "base/platform/atomic_file.hpp"
#include "base/platform/os_error.hpp"
#include "sync/modpack_state/cached_signed_manifest_file.hpp"
#include "base/records/rfc3339.hpp"
#include "sync/manifest/verify_signed_manifest.hpp"

namespace orvex::modpack_state {
namespace {

// The signature required, under the build's manifest keys.
std::expected<records::ModpackManifest, std::string> verify_with_build_key(std::string_view raw) {
  return manifest::verify_with_trusted_keys(raw, build::manifest_public_keys, true);
}

}  // namespace

std::expected<std::filesystem::path, std::string> cached_manifest_path(const platform::DataDir& data_dir) {
  if (!data_dir) return std::unexpected(fmt::format("app_data_dir unavailable: {}", data_dir.error()));
  std::error_code ec;
  std::filesystem::create_directories(*data_dir, ec);
  if (ec) return std::unexpected(platform::os_error_text(ec));
  return *data_dir / kCachedManifestFileName;
}

std::expected<void, std::string> write_cached_signed_manifest(const platform::DataDir& data_dir,
                                                              std::string_view platform, std::string_view raw,
                                                              const platform::Clock& clock) {
  // Only a verified text is kept; the manifest itself is not needed here.
  ORVEX_TRY(verify_with_build_key(raw));

  const std::string cached_at =
      records::format_rfc3339(records::UtcTime::from(clock.now()), records::Rfc3339Form::offset);
  const auto path = ORVEX_TRY(cached_manifest_path(data_dir));
  // The CachedSignedManifestFile as its record writer writes it, from the caller's text: a large
  // manifest is not copied into a record first.
  // Its room is made once: growing it on the way would hold a large manifest up to three times.
  constexpr std::size_t kFrame = 256;  // the members around the manifest's text
  std::string text;
  text.reserve(json::quoted_length(raw) + platform.size() + cached_at.size() + kFrame);
  json::Writer w(text, json::Style::pretty);
  w.begin_object();
  w.key("platform");
  w.string(platform);
  w.key("manifestRaw");
  w.string(raw);
  w.key("cachedAt");
  w.string(cached_at);
  w.end_object();
  return platform::write_file_atomically(path, text);
}

std::expected<records::CachedManifestResult, std::string> load_cached_signed_manifest(
    const platform::DataDir& data_dir, std::string_view platform) {
  const auto path = ORVEX_TRY(cached_manifest_path(data_dir));

  auto text = platform::read_whole_file(path);
  if (!text) return std::unexpected(fmt::format("Aucun manifest local signé disponible: {}", text.error()));

  auto file = records::visit_cached_signed_manifest_file(*text);
  if (!file) return std::unexpected(fmt::format("Manifest local signé illisible: {}", file.error()));

  auto manifest = verify_with_build_key(file->manifestRaw);
  if (!manifest) return std::unexpected(fmt::format("Manifest local signé refusé: {}", manifest.error()));

  if (file->platform != platform &&
      std::none_of(manifest->files.begin(), manifest->files.end(),
                   [platform](const records::ManifestFile& f) { return verify::file_belongs_to(f, platform); })) {
    return std::unexpected(
        fmt::format("Manifest local signé prévu pour {}, aucun fichier compatible {}.", file->platform, platform));
  }

  return records::CachedManifestResult{
      .manifest = std::move(*manifest),
      .manifestRaw = std::move(file->manifestRaw),
      .platform = std::move(file->platform),
      .cachedAt = std::move(file->cachedAt),
  };
}

}  // namespace orvex::modpack_state
