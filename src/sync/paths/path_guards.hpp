// The guards every outside path passes before the launcher reads, writes, opens or deletes under
// its own folders. A relative text is read with every "\" turned into "/", and a ".." component is
// refused anywhere. Each answers a path or the one error text its caller passes on unchanged.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace orvex::commands {
struct AppHandle;
}

namespace orvex::paths {

// A whole folder or file path from the page, confined to the launcher's data folder and the install
// root the player chose; answers the canonical path, which the caller works on from then on.
std::expected<std::filesystem::path, std::string> confine_to_allowed_roots(const commands::AppHandle& app,
                                                                           std::string_view path, bool must_exist);

// A relative path from a manifest or the local install record, under an install root.
std::expected<std::filesystem::path, std::string> safe_join_install_path(const std::filesystem::path& root,
                                                                         std::string_view relative);

// A relative path from a manifest entry or a bundle entry, under the folder a download writes into
// (created when missing).
std::expected<std::filesystem::path, std::string> transfer_safe_join(const std::filesystem::path& root,
                                                                     std::string_view relative);

}  // namespace orvex::paths
