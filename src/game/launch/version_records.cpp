/*
 * Loads a version record, folds its ancestors into it, and reads from the merged result what a
 * launch needs: arguments, asset index and library files. Loading recurses to the root ancestor
 * and merges on the way back, so a child's values are laid over those of its parent. The argument,
 * library and natives queries all pass their entries through the same rule check, for the system
 * and architecture the caller names. Library entries first become relative paths, without touching
 * the disk; a separate step then resolves these under the libraries folder and sorts them into
 * present and missing.
 */
#include "game/launch/version_records.hpp"

#include <fmt/format.h>

#include <system_error>

#include "base/error/try.hpp"
#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "base/platform/text_file.hpp"
#include "base/text/ascii.hpp"
#include "base/text/path_text.hpp"
#include "base/text/split.hpp"

namespace orvex::launch {

namespace {

// A missing member and one that is not an array both give null, so callers treat a malformed list
// as absent.
const json::Array* array_member(const json::Value& value, std::string_view key) {
  const auto* member = value.find(key);
  return member ? member->if_array() : nullptr;
}

bool arch_matches(std::string_view rule_arch, std::string_view arch) {
  if (rule_arch == arch) return true;
  return (rule_arch == "x64" && arch == "x86_64") || (rule_arch == "x86_64" && arch == "x64");
}

// Each condition only narrows: a rule without an "os" object fits every system, and one with only
// a name fits every architecture.
bool os_matches(const json::Value& rule, std::string_view os_name, std::string_view arch) {
  const auto* os = rule.find("os");
  if (os == nullptr || !os->is_object()) return true;
  if (const auto name = os->string_member("name"); name && *name != os_name) return false;
  if (const auto rule_arch = os->string_member("arch"); rule_arch && !arch_matches(*rule_arch, arch)) return false;
  return true;
}

void append_entries(json::Array& out, const json::Value* side) {
  if (side == nullptr) return;
  if (const auto* entries = side->if_array()) out.insert(out.end(), entries->begin(), entries->end());
}

}  // namespace

std::expected<json::Value, std::string> load_version_chain(const std::filesystem::path& install_root,
                                                           std::string_view version_id,
                                                           std::set<std::string, std::less<>>& visited) {
  // The id is recorded before its file is read, and the same set goes down the whole chain. If A
  // inherits B and B inherits A, the third call finds A already there and stops.
  if (!visited.emplace(version_id).second) {
    return std::unexpected(fmt::format("Cycle détecté dans la chaîne inheritsFrom: {}", version_id));
  }
  // The id names both folder and file: "1.20" is read from versions/1.20/1.20.json.
  const auto file = install_root / "versions" / std::string(version_id) / (std::string(version_id) + ".json");
  const auto text = platform::read_text_file(file);
  if (!text) {
    return std::unexpected(fmt::format("Lecture du version JSON impossible: {}", text::lossy_path_text(file)));
  }
  auto value = json::parse(*text);
  if (!value) return std::unexpected(fmt::format("JSON invalide: {}", text::lossy_path_text(file)));
  if (const auto parent_id = value->string_member("inheritsFrom")) {
    // The parent comes back with its own ancestors already merged, so one merge per level is
    // enough.
    auto parent = ORVEX_TRY(load_version_chain(install_root, *parent_id, visited));
    return merge_version_json(std::move(parent), std::move(*value));
  }
  return std::move(*value);
}

std::expected<json::Value, std::string> load_version_json(const std::filesystem::path& install_root,
                                                          std::string_view version_id) {
  std::set<std::string, std::less<>> visited;
  return load_version_chain(install_root, version_id, visited);
}

// Keys found only in the parent are kept. A parent that is not an object counts as empty, and a
// child that is not one changes nothing.
json::Value merge_version_json(json::Value parent, json::Value child) {
  json::Object merged;
  if (auto* parent_object = parent.if_object()) merged = std::move(*parent_object);
  auto* child_object = child.if_object();
  if (child_object == nullptr) return json::Value(std::move(merged));
  for (auto& [key, value] : *child_object) {
    // The parent's libraries come first and the child's are added after them; entries in both are
    // not reduced to one here.
    if (key == "libraries") {
      json::Array libraries;
      if (auto it = merged.find(key); it != merged.end()) append_entries(libraries, &it->second);
      append_entries(libraries, &value);
      merged[key] = json::Value(std::move(libraries));
    } else if (key == "arguments") {
      json::Object arguments;
      if (auto it = merged.find(key); it != merged.end() && it->second.is_object()) {
        arguments = std::move(*it->second.if_object());
      }
      for (const std::string_view side : {"jvm", "game"}) {
        json::Array list;
        if (auto it = arguments.find(side); it != arguments.end()) append_entries(list, &it->second);
        if (value.is_object()) append_entries(list, value.find(side));
        // An empty list is removed, not stored: version_arguments takes a present "game" array
        // even when empty, and would then not fall back to "minecraftArguments".
        if (list.empty()) {
          if (auto it = arguments.find(side); it != arguments.end()) arguments.erase(it);
        } else {
          arguments[std::string(side)] = json::Value(std::move(list));
        }
      }
      merged[key] = json::Value(std::move(arguments));
    } else if (auto it = merged.find(key); it != merged.end() && it->second.is_object() && value.is_object()) {
      // Merged one level deep: {"id": 5, "url": "u"} under a child's {"id": 7} gives {"id": 7,
      // "url": "u"}. Objects nested deeper are replaced whole.
      auto& target = *it->second.if_object();
      for (auto& [inner_key, inner_value] : *value.if_object()) target[inner_key] = std::move(inner_value);
    } else {
      merged[key] = std::move(value);
    }
  }
  return json::Value(std::move(merged));
}

// The last rule that fits decides. With "allow" for all and then "disallow" for "osx", "linux"
// keeps the first answer and is allowed, while "osx" is turned to false by the second.
bool rules_allow(const json::Value& entry, std::string_view os_name, std::string_view arch) {
  const auto* rules = entry.is_object() ? array_member(entry, "rules") : nullptr;
  if (rules == nullptr) return true;
  // No "rules" array means no condition, but an empty one has no rule that could allow the entry.
  if (rules->empty()) return false;
  bool allowed = false;
  for (const auto& rule : *rules) {
    if (!rule.is_object()) {
      allowed = true;
      continue;
    }
    // A rule on features is passed over and neither allows nor refuses, so an entry with only such
    // rules stays refused.
    if (rule.find("features") != nullptr) continue;
    const auto action = rule.string_member("action");
    const bool allow = !action || *action == "allow";
    if (os_matches(rule, os_name, arch)) allowed = allow;
  }
  return allowed;
}

// Order is kept, which matters where a flag and its value are separate entries. An object's
// "value" may give one argument or several; anything that is not text is dropped.
std::vector<std::string> collect_rule_filtered_arguments(const json::Array& entries, std::string_view os_name,
                                                         std::string_view arch) {
  std::vector<std::string> out;
  for (const auto& entry : entries) {
    if (!rules_allow(entry, os_name, arch)) continue;
    if (const auto* text = entry.if_string()) {
      out.push_back(*text);
    } else if (entry.is_object()) {
      const auto* value = entry.find("value");
      if (value == nullptr) continue;
      if (const auto* text = value->if_string()) {
        out.push_back(*text);
      } else if (const auto* list = value->if_array()) {
        for (const auto& item : *list) {
          if (const auto* text = item.if_string()) out.push_back(*text);
        }
      }
    }
  }
  return out;
}

std::vector<std::string> version_arguments(const json::Value& record, std::string_view kind,
                                           std::string_view os_name, std::string_view arch) {
  if (const auto* arguments = record.find("arguments"); arguments && arguments->is_object()) {
    // A list that is present is final, even if the rules leave nothing of it; the old form is read
    // only when there is no list.
    if (const auto* list = array_member(*arguments, kind)) return collect_rule_filtered_arguments(*list, os_name, arch);
  }
  std::vector<std::string> out;
  if (kind != "game") return out;
  const auto legacy = record.string_member("minecraftArguments");
  if (!legacy) return out;
  for (const auto word : text::split_ascii_blanks(*legacy, text::AsciiBlanks::c_isspace)) out.emplace_back(word);
  return out;
}

// The "assetIndex" id wins over the older "assets" text, and "legacy" stands in when the record
// has neither.
std::string asset_index_id(const json::Value& record) {
  if (const auto* index = record.find("assetIndex"); index && index->is_object()) {
    if (const auto id = index->string_member("id")) return std::string(*id);
  }
  if (const auto assets = record.string_member("assets")) return std::string(*assets);
  return "legacy";
}

// "org.ow2.asm:asm:9.6" gives "org/ow2/asm/asm/9.6/asm-9.6.jar", and a fourth part "x" makes the
// file "asm-9.6-x.jar". Dots become folders in the group only, so the version keeps its own. Fewer
// than three parts give none.
std::optional<std::string> maven_coordinate_path(std::string_view coordinate) {
  const auto parts = text::split(coordinate, ':');
  if (parts.size() < 3) return std::nullopt;
  std::string group(parts[0]);
  for (auto& c : group) {
    if (c == '.') c = '/';
  }
  std::string file = fmt::format("{}-{}", parts[1], parts[2]);
  if (parts.size() > 3 && !parts[3].empty()) file += fmt::format("-{}", parts[3]);
  file += ".jar";
  return fmt::format("{}/{}/{}/{}", group, parts[1], parts[2], file);
}

// An explicit artifact path is preferred to one derived from the name. One applicable entry with
// neither fails the whole call, so the caller never gets a list with a silent gap.
std::expected<std::vector<std::string>, std::string> resolve_library_paths(const json::Value& record,
                                                                           std::string_view os_name,
                                                                           std::string_view arch) {
  std::vector<std::string> out;
  const auto* libraries = array_member(record, "libraries");
  if (libraries == nullptr) return out;
  for (const auto& entry : *libraries) {
    if (!rules_allow(entry, os_name, arch)) continue;
    // Skipped before any path is sought, so a natives entry that has no artifact path is not an
    // error.
    if (entry.is_object() && entry.find("natives") != nullptr) continue;
    if (entry.is_object()) {
      if (const auto* downloads = entry.find("downloads"); downloads && downloads->is_object()) {
        if (const auto* artifact = downloads->find("artifact"); artifact && artifact->is_object()) {
          if (const auto path = artifact->string_member("path")) {
            out.emplace_back(*path);
            continue;
          }
        }
      }
      if (const auto name = entry.string_member("name")) {
        if (auto path = maven_coordinate_path(*name)) {
          out.push_back(std::move(*path));
          continue;
        }
      }
    }
    return std::unexpected(fmt::format("Bibliothèque non résolvable (ni `downloads.artifact.path` ni `name` Maven): {}",
                                       json::to_compact(entry)));
  }
  return out;
}

ClasspathEntries existing_classpath_entries(const std::vector<std::string>& relative_paths,
                                            const std::filesystem::path& libraries_dir) {
  ClasspathEntries out;
  std::set<std::filesystem::path> seen;
  for (const auto& relative : relative_paths) {
    const auto joined = libraries_dir / std::filesystem::path(relative);
    // Cut at its NUL the path would name another library: it names none, and is never resolved.
    if (text::holds_nul(joined.native())) {
      if (seen.insert(joined).second) out.missing.push_back(joined);
      continue;
    }
    std::error_code ec;
    // Resolving links and ".." gives two spellings of one file the same key. When it fails, the
    // joined path is the key instead.
    auto canonical = std::filesystem::canonical(joined, ec);
    const auto& key = ec ? joined : canonical;
    if (!seen.insert(key).second) continue;
    // A path that resolved exists: only one that did not needs its own metadata read.
    bool missing = false;
    if (ec) {
      std::error_code status_ec;
      const auto status = std::filesystem::status(joined, status_ec);
      // An unreadable status counts as missing too. Missing files are listed by their joined path,
      // as they have no resolved one.
      missing = status_ec || !std::filesystem::exists(status);
    }
    if (missing) {
      out.missing.push_back(joined);
    } else {
      out.present.push_back(key);
    }
  }
  return out;
}

// Looks at the entries resolve_library_paths leaves out for their "natives" key. The system tested
// is the `os_name` passed in, and the first entry that applies settles the answer.
bool version_has_windows_natives(const json::Value& record, std::string_view os_name, std::string_view arch) {
  const auto* libraries = array_member(record, "libraries");
  if (libraries == nullptr) return false;
  for (const auto& entry : *libraries) {
    if (entry.is_object() && entry.find("natives") != nullptr && rules_allow(entry, os_name, arch)) return true;
  }
  return false;
}

}  // namespace orvex::launch
