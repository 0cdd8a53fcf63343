/*
 * Turns argument templates into the real argument list of one launch, and makes a copy of that
 * list for a log. A map is built from the manifest, the sign-in state and the launch paths, then
 * each argument is scanned once against it. The log copy works on arguments whose values are
 * already filled in, since it finds secrets by the flag or key beside them and not by placeholder.
 * Nothing is shared between calls: the map and the lists belong to the caller.
 */
#include "game/launch/placeholders.hpp"

#include <algorithm>
#include <array>

#include "base/text/ascii.hpp"
#include "base/text/unicode_trim.hpp"
#include "game/launch/launch_paths.hpp"
#include "game/launch/launch_text.hpp"

namespace orvex::launch {

namespace {

constexpr std::array<std::string_view, 6> kSecretFlags = {"--accessToken", "--access_token", "--uuid",
                                                          "--xuid",        "--clientId",     "--client_id"};

bool is_secret_flag(std::string_view arg) {
  return std::find(kSecretFlags.begin(), kSecretFlags.end(), arg) != kSecretFlags.end();
}

// Strips the whole run of dashes, so "--uuid", "-uuid" and "uuid" compare alike; a text of dashes
// alone becomes empty.
std::string_view without_leading_dashes(std::string_view text) {
  while (!text.empty() && text.front() == '-') text.remove_prefix(1);
  return text;
}

// Used for the "key=value" form, where dashes and ASCII case do not count: "ACCESSTOKEN" matches
// "--accessToken".
bool key_is_secret(std::string_view key) {
  for (const auto flag : kSecretFlags) {
    if (key == flag || text::equals_ascii_ignore_case(without_leading_dashes(key), without_leading_dashes(flag))) return true;
  }
  return false;
}

}  // namespace

// A name inserted twice keeps its last value.
void insert_placeholder(PlaceholderMap& map, std::string_view name, std::string value) {
  if (name.starts_with("${") && name.ends_with("}")) {
    map.insert_or_assign(std::string(name), std::move(value));
  } else {
    map.insert_or_assign("${" + std::string(name) + "}", std::move(value));
  }
}

PlaceholderMap build_placeholder_map(const records::ModpackManifest& manifest, const records::AuthState& auth,
                                     const PlaceholderPaths& paths) {
  const bool microsoft = auth.mode == "microsoft";
  const bool custom = auth.mode == "custom";
  PlaceholderMap map;
  std::string player = auth.offlineUsername;
  // The trim only decides whether the account name is blank; a name that is not blank is stored
  // untrimmed.
  if (microsoft && !text::trim_unicode_whitespace(auth.username).empty()) player = auth.username;
  insert_placeholder(map, "auth_player_name", std::move(player));
  insert_placeholder(map, "auth_uuid", auth.uuid);
  // "offline" stays for every other mode, and for a microsoft or custom sign-in that holds no
  // token. The mode is one text, so at most one of the two lines below replaces it.
  std::string token = "offline";
  if (microsoft && auth.accessToken) token = *auth.accessToken;
  if (custom && auth.customToken) token = *auth.customToken;
  insert_placeholder(map, "auth_access_token", std::move(token));
  // Outside microsoft mode these are set to empty text, not left out: a name absent from the map
  // would reach the game as a literal "${auth_xuid}".
  insert_placeholder(map, "auth_xuid", microsoft ? auth.xuid.value_or("") : "");
  insert_placeholder(map, "clientid", microsoft ? auth.clientId.value_or("") : "");
  insert_placeholder(map, "user_type", microsoft ? auth.userType.value_or("msa") : "legacy");
  insert_placeholder(map, "version_name", paths.version_id);
  insert_placeholder(map, "version_type", manifest.channel);
  insert_placeholder(map, "game_directory", path_to_plain_string(paths.game_directory));
  // Two names for the same folder, so a record may use either one.
  insert_placeholder(map, "assets_root", path_to_plain_string(paths.assets_root));
  insert_placeholder(map, "game_assets", path_to_plain_string(paths.assets_root));
  insert_placeholder(map, "assets_index_name", paths.asset_index_id);
  insert_placeholder(map, "library_directory", path_to_plain_string(paths.libraries_directory));
  insert_placeholder(map, "natives_directory", path_to_plain_string(paths.natives_directory));
  insert_placeholder(map, "launcher_name", "Orvex Ulmar Launcher");
  insert_placeholder(map, "launcher_version", manifest.version);
  insert_placeholder(map, "resolution_width", "854");
  insert_placeholder(map, "resolution_height", "480");
  insert_placeholder(map, "quickPlayPath", "quickPlayPath");
  insert_placeholder(map, "quickPlaySingleplayer", "quickPlaySingleplayer");
  insert_placeholder(map, "quickPlayMultiplayer", manifest.server.host + ":" + std::to_string(manifest.server.port));
  insert_placeholder(map, "quickPlayRealms", "quickPlayRealms");
  return map;
}

std::string substitute_placeholders(const PlaceholderMap& map, std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto open = text.find("${", pos);
    if (open == std::string_view::npos) break;
    out.append(text.substr(pos, open - pos));
    // The search starts after the "${", and the key keeps both delimiters because the map's keys
    // do.
    const auto close = text.find('}', open + 2);
    if (close != std::string_view::npos) {
      const auto key = text.substr(open, close - open + 1);
      if (auto it = map.find(std::string(key)); it != map.end()) {
        out += it->second;
        pos = close + 1;
        continue;
      }
    }
    // Not a known placeholder: keep the "${" and look again right after it.
    out += "${";
    // Only the "${" is passed over, not the text up to "}", so a known placeholder behind a stray
    // opening is still found: with "${a}" set to 1, "${x${a}" gives "${x1".
    pos = open + 2;
  }
  if (pos < text.size()) out.append(text.substr(pos));
  return out;
}

// Each argument is filled in on its own, so a value with blanks, such as a folder path, stays
// inside one argument, and order and count do not change.
std::vector<std::string> substitute_all_placeholders(const PlaceholderMap& map, const std::vector<std::string>& args) {
  std::vector<std::string> out;
  out.reserve(args.size());
  for (const auto& arg : args) out.push_back(substitute_placeholders(map, arg));
  return out;
}

void remove_demo_flag(std::vector<std::string>& args) {
  std::erase(args, std::string("--demo"));
}

// Covers a flag followed by its value and "key=value" in one argument. The result has as many
// entries as `args`, which is left as it was.
std::vector<std::string> redact_game_args(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  out.reserve(args.size());
  bool mask_next = false;
  for (const auto& arg : args) {
    // Whatever follows a secret flag is masked without being looked at, even if it resembles
    // another flag.
    if (mask_next) {
      out.emplace_back(kRedacted);
      mask_next = false;
      continue;
    }
    if (is_secret_flag(arg)) {
      out.push_back(arg);
      mask_next = true;
      continue;
    }
    // The key ends at the first "=", so the whole rest is masked: "--uuid=a=b" becomes
    // "--uuid=<REDACTED>".
    if (const auto eq = arg.find('='); eq != std::string::npos && key_is_secret(std::string_view(arg).substr(0, eq))) {
      out.push_back(arg.substr(0, eq) + "=" + std::string(kRedacted));
      continue;
    }
    out.push_back(arg);
  }
  return out;
}

}  // namespace orvex::launch
