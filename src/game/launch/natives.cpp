/*
 * Finds the native library jars a version record names for the platform, then unpacks their
 * libraries into one folder. The record is read first and yields a list of jar paths; only when
 * that list is not empty is the folder emptied, once, before the first jar is opened. Each jar is
 * then streamed through libarchive, and its matching entries are written under their bare file
 * names. The first error stops the work and goes up to the caller, which may leave the folder
 * partly filled; a later extraction starts by emptying it again.
 */
#include "game/launch/natives.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <system_error>

#include "base/error/try.hpp"
#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "base/platform/fd_write.hpp"
#include "base/platform/os_error.hpp"
#include "base/platform/unique_fd.hpp"
#include "base/text/path_text.hpp"
#include "base/text/split.hpp"
#include "game/launch/version_records.hpp"

namespace orvex::launch {

namespace {

// The Part's "${arch}" in a natives classifier.
constexpr std::string_view kNativesArch = "x64";

// Lets the unique_ptr free the reader on every return path; archive_read_free also closes the
// archive if it is open.
struct ArchiveDeleter {
  void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveDeleter>;

// The string at the end of a path of object members.
std::optional<std::string_view> string_at(const json::Value& value, std::initializer_list<std::string_view> keys) {
  // The list must hold at least one key. Every key but the last is followed as a member, and the
  // last one is read as a string, so a missing step or a missing final string both give no value.
  const json::Value* at = &value;
  for (auto key = keys.begin(); key + 1 != keys.end(); ++key) {
    at = at->find(*key);
    if (at == nullptr) return std::nullopt;
  }
  return at->string_member(*(keys.end() - 1));
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement that contains `from` is not
  // replaced again. `from` must not be empty: an empty text matches everywhere and the loop would
  // not end.
  for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size())) {
    text.replace(pos, from.size(), to);
  }
  return text;
}

// True when `inner` lies strictly below `outer`, component by component.
bool strictly_below(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  // Comparing components rather than characters keeps /a/bc from counting as below /a/b.
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty() && std::next(o) == outer.end()) break;  // a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  // Something must remain of `inner`, and more than a trailing separator: /a/b and /a/b/ are not
  // strictly below /a/b, but /a/b/c is. This is what keeps the install folder itself from being
  // removed.
  return i != inner.end() && !(i->empty() && std::next(i) == inner.end());
}

std::string archive_text(archive* a) {
  // libarchive returns null when it has recorded no error text, and a std::string must not be
  // built from null.
  const char* text = archive_error_string(a);
  return text ? text : "unknown archive error";
}

// The natives folder emptied and made again. An existing one is removed only when it lies strictly
// inside the install folder, both resolved.
std::expected<void, error::ContextError> reset_natives_dir(const std::filesystem::path& install_dir,
                                                           const std::filesystem::path& natives_dir) {
  const auto shown_natives = text::lossy_path_text(natives_dir);
  std::error_code ec;
  // Looks at the entry itself, so a dangling link counts as existing and then fails to resolve,
  // instead of being taken for a missing folder.
  if (std::filesystem::exists(std::filesystem::symlink_status(natives_dir, ec))) {
    const auto install_canonical = std::filesystem::canonical(install_dir, ec);
    if (ec) {
      return std::unexpected(error::ContextError(fmt::format("canonicalize install dir {}", text::lossy_path_text(install_dir)),
                                                 platform::os_error_text(ec)));
    }
    const auto natives_canonical = std::filesystem::canonical(natives_dir, ec);
    if (ec) {
      return std::unexpected(
          error::ContextError(fmt::format("canonicalize natives dir {}", shown_natives), platform::os_error_text(ec)));
    }
    if (!strictly_below(natives_canonical, install_canonical)) {
      return std::unexpected(error::ContextError(
          fmt::format("Dossier natives hors du dossier d'installation — suppression refusée: {} (résolu: {})",
                      shown_natives, text::lossy_path_text(natives_canonical))));
    }
    // Deletes the resolved path, the very one that passed the check above, not the path as it was
    // given.
    std::filesystem::remove_all(natives_canonical, ec);
    if (ec) {
      return std::unexpected(error::ContextError(fmt::format("remove_dir_all {}", text::lossy_path_text(natives_canonical)),
                                                 platform::os_error_text(ec)));
    }
  }
  // Also makes missing parents, which a first extraction may need.
  std::filesystem::create_directories(natives_dir, ec);
  if (ec) return std::unexpected(error::ContextError(fmt::format("create_dir_all {}", shown_natives), platform::os_error_text(ec)));
  return {};
}

// The data of the entry whose header was just read, written to `target`.
std::expected<void, error::ContextError> write_native(archive* reader, const std::filesystem::path& target) {
  const auto shown_target = text::lossy_path_text(target);
  // O_NOFOLLOW makes the open fail when the target name is a link, so nothing is written through
  // it. O_TRUNC lets a later entry of the same name replace an earlier one completely.
  platform::UniqueFd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!out) {
    return std::unexpected(error::ContextError(fmt::format("create native {}", shown_target), platform::os_error_text(errno)));
  }
  std::array<char, 64 * 1024> buffer{};
  while (true) {
    // Zero marks the end of this entry's data, not of the jar; a negative value is a libarchive
    // status, and each of them is treated as a failure here, leaving the file incomplete.
    const auto got = archive_read_data(reader, buffer.data(), buffer.size());
    if (got == 0) break;
    if (got < 0) {
      return std::unexpected(error::ContextError(fmt::format("extract native {}", shown_target), archive_text(reader)));
    }
    if (const int err = platform::write_all(out.get(), std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        err != 0) {
      return std::unexpected(error::ContextError(fmt::format("extract native {}", shown_target), platform::os_error_text(err)));
    }
  }
  return {};
}

// Every native library of one jar written flat into the natives folder; the count written.
std::expected<std::size_t, error::ContextError> extract_jar_natives(const std::filesystem::path& jar,
                                                                    const std::filesystem::path& natives_dir) {
  const auto shown_jar = text::lossy_path_text(jar);
  // Cut at its NUL the path would open another jar.
  if (text::holds_nul(jar.native())) {
    return std::unexpected(
        error::ContextError(fmt::format("open native jar {}", shown_jar), platform::os_error_text(EINVAL)));
  }
  platform::UniqueFd jar_fd(::open(jar.c_str(), O_RDONLY | O_CLOEXEC));
  if (!jar_fd) {
    return std::unexpected(error::ContextError(fmt::format("open native jar {}", shown_jar), platform::os_error_text(errno)));
  }
  // Declared after jar_fd so that it is destroyed before it: libarchive does not close a
  // descriptor given to it this way, and the reader must be gone before the descriptor is closed.
  ArchivePtr reader(archive_read_new());
  // Zip is the one format enabled, so a file of another kind fails instead of being unpacked.
  archive_read_support_format_zip(reader.get());
  if (archive_read_open_fd(reader.get(), jar_fd.get(), 64 * 1024) != ARCHIVE_OK) {
    return std::unexpected(error::ContextError(fmt::format("read native jar {}", shown_jar), archive_text(reader.get())));
  }
  std::size_t written = 0;
  while (true) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    // ARCHIVE_WARN means the header has a minor problem but the entry is usable, so it goes on to
    // the tests below.
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return std::unexpected(error::ContextError(archive_text(reader.get())));
    const char* raw_name = archive_entry_pathname(entry);
    const std::string_view name = raw_name ? raw_name : "";
    // A skipped entry needs no further call: the next header read passes over its unread data.
    if (name.empty() || name.ends_with('/') || name.ends_with('\\') || !is_native_library_name(name)) continue;
    // Only plain files: a link entry could point the write anywhere.
    if (archive_entry_filetype(entry) != AE_IFREG) continue;
    // Dropping the entry's folders keeps its path from choosing where the file lands:
    // "linux/x64/libfoo.so" is written as "libfoo.so".
    const auto file_name = native_entry_file_name(name);
    if (!file_name) continue;
    ORVEX_TRY(write_native(reader.get(), natives_dir / *file_name));
    // Counts writes, not distinct files: two entries with the same bare name add two but leave one
    // file, the later one.
    ++written;
  }
  return written;
}

}  // namespace

// The suffixes of all systems are accepted whatever the platform, and letter case matters: "a.so"
// passes, "a.SO" does not.
bool is_native_library_name(std::string_view name) {
  return name.ends_with(".dll") || name.ends_with(".so") || name.ends_with(".dylib") || name.ends_with(".jnilib");
}

std::optional<std::string> native_entry_file_name(std::string_view entry_name) {
  // Both separators count, whichever comes last: "win/x64\foo.dll" gives "foo.dll", while "win/"
  // leaves nothing and gives no name.
  const auto cut = entry_name.find_last_of("/\\");
  const auto last = cut == std::string_view::npos ? entry_name : entry_name.substr(cut + 1);
  if (last.empty() || last == "." || last == "..") return std::nullopt;
  return std::string(last);
}

// Handles two ways a record can name natives: a "natives" member that maps the system to a
// classifier, and a separate library whose name carries the classifier as its fourth part. An
// entry that gives no usable path is passed over without an error, and a missing or malformed
// "libraries" gives an empty list.
std::vector<std::filesystem::path> collect_native_jars(const json::Value& record,
                                                       const std::filesystem::path& libraries_dir,
                                                       const LaunchPlatform& platform) {
  std::vector<std::filesystem::path> jars;
  const auto* libraries = record.is_object() ? record.find("libraries") : nullptr;
  if (libraries == nullptr || !libraries->is_array()) return jars;
  for (const auto& entry : *libraries->if_array()) {
    if (!rules_allow(entry, platform.os, platform.arch) || !entry.is_object()) continue;
    const auto name = entry.string_member("name");
    if (const auto classifier_template = string_at(entry, {"natives", platform.os})) {
      // The classifier can depend on the architecture: "natives-windows-${arch}" becomes
      // "natives-windows-x64", and that filled-in text is the key looked up under "classifiers".
      const auto classifier = replace_all(std::string(*classifier_template), "${arch}", kNativesArch);
      if (const auto path = string_at(entry, {"downloads", "classifiers", classifier, "path"})) {
        jars.push_back(libraries_dir / *path);
      } else if (name && text::split(*name, ':').size() == 3) {
        // With no recorded path, one is derived from the coordinate: "org.example:lib:1.0" and
        // "natives-linux" make "org.example:lib:1.0:natives-linux". This needs exactly three
        // parts, since a longer name would put the classifier in the wrong place.
        if (auto path = maven_coordinate_path(std::string(*name) + ":" + classifier)) jars.push_back(libraries_dir / *path);
      }
      // Reached even when no path was found, so an entry with a classifier for this system is
      // never tried as the second form.
      continue;
    }
    if (!name) continue;
    const auto parts = text::split(*name, ':');
    // The fourth part must equal the platform's classifier exactly, so ordinary three-part
    // libraries and natives of other platforms drop out here.
    if (parts.size() < 4 || parts[3] != platform.natives_classifier) continue;
    // The recorded path wins over the one derived from the name.
    if (const auto path = string_at(entry, {"downloads", "artifact", "path"})) {
      jars.push_back(libraries_dir / *path);
    } else if (auto maven = maven_coordinate_path(*name)) {
      jars.push_back(libraries_dir / *maven);
    }
  }
  return jars;
}

std::expected<std::size_t, error::ContextError> extract_natives(const json::Value& record,
                                                                const std::filesystem::path& install_dir,
                                                                const std::filesystem::path& libraries_dir,
                                                                const std::filesystem::path& natives_dir,
                                                                const LaunchPlatform& platform) {
  const auto jars = collect_native_jars(record, libraries_dir, platform);
  // Returns before the reset: with no native jars an existing folder keeps its content and a
  // missing one is not created. The caller in orchestrate_launch.cpp tests afterwards that the
  // folder is there.
  if (jars.empty()) return 0;
  // Must run once, ahead of the loop; a reset between jars would delete what the earlier ones had
  // written.
  ORVEX_TRY(reset_natives_dir(install_dir, natives_dir));

  std::size_t written = 0;
  for (const auto& jar : jars) written += ORVEX_TRY(extract_jar_natives(jar, natives_dir));
  log::info(log::kOrchestratorTarget, "Bibliothèques natives extraites ({}): {} fichier(s) -> {}",
            platform.natives_classifier, written, text::lossy_path_text(natives_dir));
  return written;
}

}  // namespace orvex::launch
