/*
 * Walks the slug and version folders under modpacks, copies each version's logs and manifests
 * redacted into the staging folder, and writes one JSON summary. For each version it counts files,
 * builds a tag that starts the copies' names, and adds an entry to packs; the summary is written
 * last, from the finished list. Failed copies are passed over, while a modpacks or slug folder
 * that cannot be opened ends the walk with an error.
 */
#include "app/support/modpack_state.hpp"

#include <optional>
#include <system_error>
#include <vector>

#include "app/support/redacted_files.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "base/platform/os_error.hpp"
#include "base/platform/platform_identity.hpp"
#include "base/records/rfc3339.hpp"
#include "base/text/path_text.hpp"
#include "orvex/build_settings.hpp"
#include "sync/paths/path_text.hpp"
#include "sync/verify/local_install_record.hpp"

namespace orvex::support {

namespace fs = std::filesystem;

namespace {

// A folder itself, not a link to one.
bool is_real_dir(const fs::directory_entry& entry) {
  std::error_code ec;
  // symlink_status looks at the link itself where status would follow it, so a linked folder is
  // not taken for a pack.
  const fs::file_status status = entry.symlink_status(ec);
  return !ec && fs::is_directory(status);
}

std::string entry_name(const fs::directory_entry& entry) {
  // Used for name tests, tags and the summary; the copies open entry.path(), since a lossy name
  // may no longer match the one on disk.
  return text::lossy_utf8(entry.path().filename().native());
}

// Entry names of `dir` that pass `wanted`, in listing order; nothing when it cannot be listed.
template <class Pred>
std::vector<fs::directory_entry> entries_named(const fs::path& dir, Pred wanted) {
  std::vector<fs::directory_entry> out;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (wanted(entry_name(*it))) out.push_back(*it);
  }
  return out;
}

json::Value count_value(const FileCount& count) {
  return json::Object{{"bytes", count.bytes}, {"files", count.files}};
}

}  // namespace

FileCount count_files_recursive(const fs::path& dir) {
  FileCount count;
  std::vector<fs::path> stack{dir};
  while (!stack.empty()) {
    const fs::path current = std::move(stack.back());
    stack.pop_back();
    // A fresh code for each folder: one that cannot be listed ends its own loop only, and the
    // folders still on the stack are walked.
    std::error_code ec;
    fs::directory_iterator it(current, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      std::error_code entry_ec;
      const fs::file_status status = it->symlink_status(entry_ec);
      if (entry_ec || fs::is_symlink(status)) continue;
      if (fs::is_directory(status)) {
        stack.push_back(it->path());
        continue;
      }
      // Counted before the size is asked for, so a file whose size cannot be read adds 1 to files
      // and 0 to bytes.
      ++count.files;
      std::error_code size_ec;
      const std::uintmax_t size = it->file_size(size_ec);
      if (!size_ec) count.bytes += size;
    }
  }
  return count;
}

std::string modpack_tag(std::string_view slug, std::string_view version) {
  std::string tag = "modpack-" + text::lossy_utf8(slug) + "-" + text::lossy_utf8(version);
  for (char& c : tag) {
    // The tag starts a file name in the staging folder, where a slash would point into a
    // subfolder; "my pack" with "1.0 beta" gives modpack-my_pack-1.0_beta.
    if (c == '/' || c == '\\' || c == ' ') c = '_';
  }
  return tag;
}

std::expected<void, std::string> collect_modpack_state(const fs::path& app_data_dir, const fs::path& staging_dir,
                                                       std::span<const fs::path> roots, const platform::Clock& clock,
                                                       const platform::EnvLookup& env) {
  const fs::path modpacks = app_data_dir / "modpacks";
  const bool modpacks_exist = paths::entry_exists(modpacks);
  json::Array packs;
  // With no modpacks folder the walk is skipped and the summary is still written, with
  // modpacksDirExists false and packs empty.
  if (modpacks_exist) {
    std::vector<fs::directory_entry> slugs;
    std::error_code ec;
    fs::directory_iterator it(modpacks, ec);
    if (ec) return std::unexpected("Lecture modpacks: " + platform::os_error_text(ec));
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      if (is_real_dir(*it)) slugs.push_back(*it);
    }
    for (const fs::directory_entry& slug : slugs) {
      std::error_code slug_ec;
      fs::directory_iterator versions(slug.path(), slug_ec);
      // Leaves before the summary is written, so one slug folder that cannot be opened means no
      // modpack-state.json from this call.
      if (slug_ec) return std::unexpected("Lecture versions modpack: " + platform::os_error_text(slug_ec));
      for (; !slug_ec && versions != fs::directory_iterator(); versions.increment(slug_ec)) {
        if (!is_real_dir(*versions)) continue;
        const fs::path v = versions->path();
        const std::string slug_name = entry_name(slug);
        const std::string version_name = entry_name(*versions);
        // Covers the whole version folder, mods and objects included: 2 files at the top, 3 in
        // mods and 10 objects give a total of 15.
        const FileCount total = count_files_recursive(v);
        const FileCount mods = count_files_recursive(v / "mods");
        const FileCount objects = count_files_recursive(v / "assets" / "objects");
        const std::string tag = modpack_tag(slug_name, version_name);

        const fs::path record = v / verify::kLocalInstallRecordName;
        const fs::path manifest = v / "manifest.json";
        const bool has_record = paths::entry_exists(record);
        const bool has_manifest = paths::entry_exists(manifest);
        // The result is dropped so that a failed copy does not end the walk; has_record says the
        // file was there, not that it was copied.
        if (has_record) (void)copy_file_redacted(record, staging_dir / (tag + "-local-install.json"), roots, env);
        if (has_manifest) (void)copy_file_redacted(manifest, staging_dir / (tag + "-manifest.json"), roots, env);
        for (const auto& log : entries_named(v, [](const std::string& name) {
               return name.starts_with("hs_err_pid") && name.ends_with(".log");
             })) {
          (void)copy_file_redacted(log.path(), staging_dir / (tag + "-" + entry_name(log)), roots, env);
        }
        for (const auto& report : entries_named(v / "crash-reports", [](const std::string& name) {
               return name.ends_with(".txt") || name.ends_with(".log");
             })) {
          (void)copy_file_redacted(report.path(), staging_dir / (tag + "-crash-" + entry_name(report)), roots, env);
        }

        packs.push_back(json::Object{
            {"assetObjects", count_value(objects)},
            {"hasLocalInstallManifest", has_record},
            {"hasManifestJson", has_manifest},
            {"mods", count_value(mods)},
            {"path", text::lossy_utf8(v.native())},
            {"slug", slug_name},
            {"total", count_value(total)},
            {"version", version_name},
        });
      }
    }
  }

  const json::Value summary = json::Object{
      {"arch", std::string(platform::platform_identity.arch)},
      {"generatedAt", records::format_rfc3339(records::UtcTime::from(clock.now()), records::Rfc3339Form::offset)},
      {"launcherVersion", std::string(build::version)},
      {"modpacksDirExists", modpacks_exist},
      {"packs", std::move(packs)},
      {"platform", std::string(platform::platform_identity.os)},
  };
  // packs holds full version paths, so the summary too goes through the redacting writer with the
  // same roots and env.
  return write_redacted_text(staging_dir / "modpack-state.json", json::to_pretty(summary), roots, env);
}

}  // namespace orvex::support
