// The game's version records: loading a record with its "inheritsFrom" chain, merging the chain, the
// records' conditional rules, and what the launch derives from the merged record.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"

namespace orvex::launch {

// The merged record of `version_id` under <install root>/versions; the error is one of the three
// loading texts alone.
std::expected<json::Value, std::string> load_version_json(const std::filesystem::path& install_root,
                                                          std::string_view version_id);
std::expected<json::Value, std::string> load_version_chain(const std::filesystem::path& install_root,
                                                           std::string_view version_id,
                                                           std::set<std::string, std::less<>>& visited);

json::Value merge_version_json(json::Value parent, json::Value child);

// Whether a library or argument entry applies to `os_name` on `arch` ("x64" and "x86_64" alike).
bool rules_allow(const json::Value& entry, std::string_view os_name, std::string_view arch);

std::vector<std::string> collect_rule_filtered_arguments(const json::Array& entries, std::string_view os_name,
                                                         std::string_view arch);

// `kind` is "jvm" or "game"; the old "minecraftArguments" form gives game arguments only.
std::vector<std::string> version_arguments(const json::Value& record, std::string_view kind,
                                           std::string_view os_name, std::string_view arch);

std::string asset_index_id(const json::Value& record);

// "group:artifact:version[:classifier]" as its path under the libraries folder.
std::optional<std::string> maven_coordinate_path(std::string_view coordinate);

// The relative classpath paths of the libraries that apply; native archives are left out.
std::expected<std::vector<std::string>, std::string> resolve_library_paths(const json::Value& record,
                                                                           std::string_view os_name,
                                                                           std::string_view arch);

struct ClasspathEntries {
  std::vector<std::filesystem::path> present;  // canonical where that could be had
  std::vector<std::filesystem::path> missing;
};
// Each file once, at its first position (two paths to one file give one entry).
ClasspathEntries existing_classpath_entries(const std::vector<std::string>& relative_paths,
                                            const std::filesystem::path& libraries_dir);

// True when a library with a "natives" key applies to `os_name` on `arch`.
bool version_has_windows_natives(const json::Value& record, std::string_view os_name, std::string_view arch);

}  // namespace orvex::launch
