// The folders a sync keeps for itself in the install root: the staging and transaction backup
// folders and the stamp folders in them. Each is made and opened relative to its parent's
// descriptor, never through a link: a link where one of them goes leads wherever it points, out of
// the install included, so only the link is removed and a real folder made in its place.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "base/platform/unique_fd.hpp"

namespace orvex::staging {

struct OwnFolder {
  platform::UniqueFd fd;  // the folder itself, opened without following a link
  bool made = false;      // a new entry in its parent: made now, or in place of a link
};

enum class Existing {
  reuse,   // a folder already there is used as it is
  refuse,  // only a folder made now will do: anything already there is refused (EEXIST)
};

// The install root, opened for the folders made right under it; the error is the system's text.
std::expected<platform::UniqueFd, std::string> open_install_root(const std::filesystem::path& root);

// The folder `name` right under the folder open as `parent`, made when missing. Something there
// that is neither a folder nor a link is refused (ENOTDIR); every error is the system's text.
std::expected<OwnFolder, std::string> open_own_folder(int parent, const std::string& name, Existing existing);

}  // namespace orvex::staging
