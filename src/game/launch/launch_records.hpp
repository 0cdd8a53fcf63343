// The `launch_minecraft` command's request and its answer.
//
// The request records carry tokens (`AuthState`, and `LaunchRequest` that holds it), so they cannot
// be written at all (see read_only_record.hpp); they are read on the command-argument path only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/records/read_only_record.hpp"
#include "base/records/record.hpp"
#include "sync/manifest/manifest.hpp"

namespace orvex::records {

// Some of these settings have a counterpart directly on LaunchRequest: javaPath, the two memory
// bounds and the extra JVM arguments. The records carry both and set no order between them, so
// check both sides when changing one.
struct LaunchProfile {
  std::string id;
  std::string name;
  std::string gameDir;
  std::optional<std::string> javaPath;
  // Absent and 0 are different values here, so test for presence before using a bound.
  std::optional<std::uint32_t> minMemoryMb;
  std::optional<std::uint32_t> maxMemoryMb;
  // A list has no absent state, unlike the optionals above: a key left out and an empty list look
  // the same to the launch.
  std::vector<std::string> jvmArgs;
  std::vector<std::string> minecraftArgs;
  std::string createdAt;  // as the page wrote it
  std::optional<std::string> lastUsedAt;
};
// Each entry ties a key of the record's text to a member. A new member must be listed here too
// before it can be read, and renaming a key breaks a page that still sends the old one.
ORVEX_RECORD(LaunchProfile, "LaunchProfile",
             field("id", &LaunchProfile::id, required),
             field("name", &LaunchProfile::name, required),
             field("gameDir", &LaunchProfile::gameDir, required),
             field("javaPath", &LaunchProfile::javaPath, optional),
             field("minMemoryMb", &LaunchProfile::minMemoryMb, optional),
             field("maxMemoryMb", &LaunchProfile::maxMemoryMb, optional),
             field("jvmArgs", &LaunchProfile::jvmArgs, defaulted),
             field("minecraftArgs", &LaunchProfile::minecraftArgs, defaulted),
             field("createdAt", &LaunchProfile::createdAt, required),
             field("lastUsedAt", &LaunchProfile::lastUsedAt, optional))

// The signed-in account. `mode` is free text here ("microsoft", "custom", "offline", "none", ...);
// its meaning belongs to the launch.
struct AuthState {
  // Held as any text, so an unknown mode is not refused by its type and is left for the launch to
  // handle.
  std::string mode;
  std::string username;
  // Both names are required whatever the mode, so the page sends this one for a "microsoft"
  // account too.
  std::string offlineUsername;
  std::string uuid;
  // Optional, so an account without tokens can still be read; absent is not the same as an empty
  // text.
  std::optional<std::string> accessToken;
  std::optional<std::string> refreshToken;
  std::optional<std::string> customToken;
  std::optional<std::string> expiresAt;
  std::optional<std::string> xuid;
  std::optional<std::string> userType;
  std::optional<std::string> clientId;
  std::optional<std::string> email;
  std::optional<std::string> role;
};
// The read-only codec below covers the whole type, so a token field added to this list cannot be
// written out either.
ORVEX_RECORD(AuthState, "AuthState",
             field("mode", &AuthState::mode, required),
             field("username", &AuthState::username, required),
             field("offlineUsername", &AuthState::offlineUsername, required),
             field("uuid", &AuthState::uuid, required),
             field("accessToken", &AuthState::accessToken, optional),
             field("refreshToken", &AuthState::refreshToken, optional),
             field("customToken", &AuthState::customToken, optional),
             field("expiresAt", &AuthState::expiresAt, optional),
             field("xuid", &AuthState::xuid, optional),
             field("userType", &AuthState::userType, optional),
             field("clientId", &AuthState::clientId, optional),
             field("email", &AuthState::email, optional),
             field("role", &AuthState::role, optional))
template <>
struct Codec<AuthState> : ReadOnlyCodec<AuthState> {};

// Stands after AuthState's codec because it holds an AuthState: C++ needs an explicit
// specialization declared before any use that would instantiate the general template.
struct LaunchRequest {
  std::string installPath;
  LaunchProfile profile;
  ModpackManifest manifest;
  // Comes in addition to the parsed `manifest`, which stays required even when this is present.
  std::optional<std::string> manifestRaw;
  AuthState auth;
  std::optional<std::string> javaPath;
  std::optional<std::uint32_t> minMemoryMb;  // absent: the launch chooses
  std::optional<std::uint32_t> maxMemoryMb;
  std::vector<std::string> extraJvmArgs;
  // The default stands twice, here for a request built in code and as defaulted_to(true) for one
  // read without the key; change both together.
  bool jvmOptimized = true;
};
ORVEX_RECORD(LaunchRequest, "LaunchRequest",
             field("installPath", &LaunchRequest::installPath, required),
             field("profile", &LaunchRequest::profile, required),
             field("manifest", &LaunchRequest::manifest, required),
             field("manifestRaw", &LaunchRequest::manifestRaw, optional),
             field("auth", &LaunchRequest::auth, required),
             field("javaPath", &LaunchRequest::javaPath, optional),
             field("minMemoryMb", &LaunchRequest::minMemoryMb, optional),
             field("maxMemoryMb", &LaunchRequest::maxMemoryMb, optional),
             field("extraJvmArgs", &LaunchRequest::extraJvmArgs, defaulted),
             field("jvmOptimized", &LaunchRequest::jvmOptimized, defaulted_to(true)))
template <>
struct Codec<LaunchRequest> : ReadOnlyCodec<LaunchRequest> {};

// Written compact, never read back.
struct LaunchResult {
  // Same type as the pid the session lock functions take, so it passes between them without a
  // conversion.
  std::uint32_t pid = 0;
  std::string logPath;
};
ORVEX_RECORD(LaunchResult, "LaunchResult",
             field("pid", &LaunchResult::pid, required),
             field("logPath", &LaunchResult::logPath, required))

}  // namespace orvex::records
