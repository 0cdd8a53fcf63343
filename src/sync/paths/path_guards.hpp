// The guards every outside path passes before the launcher reads, writes, opens or deletes under
// its own folders. A relative text is read with every "\" turned into "/", and a ".." component is
// refused anywhere, as is a control character in a relative path and a NUL in any path. Each
// answers a path or the one error text its caller passes on unchanged.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/platform/dirs.hpp"

namespace orvex::paths {

// Where a path from the page may lead, as the caller had it when the call came.
struct AllowedRoots {
  // The launcher's data folder, or why there is none.
  platform::DataDir data_dir;
  // The install root the player chose (settings.general.installRoot, trimmed); none when it is not
  // set or blank. It counts only while it resolves to an existing path other than a file-system root.
  std::optional<std::filesystem::path> install_root;
};

// A whole folder or file path from the page, confined to the launcher's data folder (created, with
// its standard sub-folders, when missing) and the install root; answers the canonical path, which
// the caller works on from then on.
std::expected<std::filesystem::path, std::string> confine_to_allowed_roots(const AllowedRoots& roots,
                                                                           std::string_view path, bool must_exist);

// A relative path from a manifest or the local install record, under an install root.
std::expected<std::filesystem::path, std::string> safe_join_install_path(const std::filesystem::path& root,
                                                                         std::string_view relative);

// A relative path from a manifest entry or a bundle entry, under the folder a download writes into
// (created when missing).
std::expected<std::filesystem::path, std::string> transfer_safe_join(const std::filesystem::path& root,
                                                                     std::string_view relative);

// A root resolved once for many joins under it: the joins below give the same answers and texts as
// the two above, but walk only the relative part of each path instead of the whole path from `/`.
// A relative part that meets a link, a component that is not a folder, a missing root or an
// unusual spelling ("." or an empty component) takes the full road of the functions above.
class ResolvedRoot {
 public:
  // The root as given, and its canonical form; none when it cannot be resolved now (the full road
  // then answers every join).
  explicit ResolvedRoot(std::filesystem::path root);

  const std::filesystem::path& given() const { return given_; }
  const std::optional<std::filesystem::path>& canonical() const { return canonical_; }

 private:
  std::filesystem::path given_;
  std::optional<std::filesystem::path> canonical_;
};

std::expected<std::filesystem::path, std::string> safe_join_install_path(const ResolvedRoot& root,
                                                                         std::string_view relative);
std::expected<std::filesystem::path, std::string> transfer_safe_join(const ResolvedRoot& root,
                                                                     std::string_view relative);

}  // namespace orvex::paths
