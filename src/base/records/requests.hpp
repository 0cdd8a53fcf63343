// The records the page passes as the `request` argument of a host command. Only read, on the
// command-argument path: keys in byte order, no positions, a nested record's message without any
// path in front of it.
//
// The request records that carry tokens (`AuthState`, and `LaunchRequest` that holds it) cannot be
// written at all: see read_only_record.hpp.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "sync/manifest/manifest.hpp"
#include "base/records/read_only_record.hpp"
#include "base/records/record.hpp"

namespace orvex::records {

// The argument key of every command below.
inline constexpr std::string_view request_arg_key = "request";

// check_disk_space, open_directory
struct PathRequest {
  std::string path;
};
ORVEX_RECORD(PathRequest, "PathRequest", field("path", &PathRequest::path, required))

// verify_modpack
struct VerifyRequest {
  ModpackManifest manifest;
  std::optional<std::string> manifestRaw;  // the signature check's input; the verification refuses none
  std::string installPath;
  std::string platform;  // as detect_platform reports it, e.g. "windows-x64"
};
ORVEX_RECORD(VerifyRequest, "VerifyRequest",
             field("manifest", &VerifyRequest::manifest, required),
             field("manifestRaw", &VerifyRequest::manifestRaw, optional),
             field("installPath", &VerifyRequest::installPath, required),
             field("platform", &VerifyRequest::platform, required))

// sync_modpack, repair_modpack, download_modpack, download_modpack_parallel
struct SyncRequest {
  ModpackManifest manifest;
  std::optional<std::string> manifestRaw;
  std::string installPath;
  std::string platform;
  bool deltaUpdates = false;
  std::optional<std::uint32_t> concurrency;  // kept, never used as a setting
};
ORVEX_RECORD(SyncRequest, "SyncRequest",
             field("manifest", &SyncRequest::manifest, required),
             field("manifestRaw", &SyncRequest::manifestRaw, optional),
             field("installPath", &SyncRequest::installPath, required),
             field("platform", &SyncRequest::platform, required),
             field("deltaUpdates", &SyncRequest::deltaUpdates, required),
             field("concurrency", &SyncRequest::concurrency, optional))

struct LaunchProfile {
  std::string id;
  std::string name;
  std::string gameDir;
  std::optional<std::string> javaPath;
  std::optional<std::uint32_t> minMemoryMb;
  std::optional<std::uint32_t> maxMemoryMb;
  std::vector<std::string> jvmArgs;
  std::vector<std::string> minecraftArgs;
  std::string createdAt;  // as the page wrote it
  std::optional<std::string> lastUsedAt;
};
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
  std::string mode;
  std::string username;
  std::string offlineUsername;
  std::string uuid;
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

// launch_minecraft
struct LaunchRequest {
  std::string installPath;
  LaunchProfile profile;
  ModpackManifest manifest;
  std::optional<std::string> manifestRaw;
  AuthState auth;
  std::optional<std::string> javaPath;
  std::optional<std::uint32_t> minMemoryMb;  // absent: the launch chooses
  std::optional<std::uint32_t> maxMemoryMb;
  std::vector<std::string> extraJvmArgs;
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

// resolve_modpack_install_path
struct ModpackPathRequest {
  std::string preferredPath;
  std::string manifestId;
  std::string version;
};
ORVEX_RECORD(ModpackPathRequest, "ModpackPathRequest",
             field("preferredPath", &ModpackPathRequest::preferredPath, required),
             field("manifestId", &ModpackPathRequest::manifestId, required),
             field("version", &ModpackPathRequest::version, required))

// install_java_runtime. Required although the installation picks its own directory.
struct JavaInstallRequest {
  std::string targetDir;
};
ORVEX_RECORD(JavaInstallRequest, "JavaInstallRequest",
             field("targetDir", &JavaInstallRequest::targetDir, required))

// detect_java_runtimes
struct JavaDetectionRequest {
  std::optional<std::string> configuredPath;
};
ORVEX_RECORD(JavaDetectionRequest, "JavaDetectionRequest",
             field("configuredPath", &JavaDetectionRequest::configuredPath, optional))

// One record from a parsed value; the message alone.
std::expected<PathRequest, std::string> visit_path_request(const json::Value& value);
std::expected<VerifyRequest, std::string> visit_verify_request(const json::Value& value);
std::expected<SyncRequest, std::string> visit_sync_request(const json::Value& value);
std::expected<LaunchRequest, std::string> visit_launch_request(const json::Value& value);
std::expected<LaunchProfile, std::string> visit_launch_profile(const json::Value& value);
std::expected<AuthState, std::string> visit_auth_state(const json::Value& value);
std::expected<ModpackPathRequest, std::string> visit_modpack_path_request(const json::Value& value);
std::expected<JavaInstallRequest, std::string> visit_java_install_request(const json::Value& value);
std::expected<JavaDetectionRequest, std::string> visit_java_detection_request(const json::Value& value);

// The `request` argument of a call to `command` (the command actually invoked: it is named in the
// error), from the call's argument object. The error is the command's whole error text.
std::expected<PathRequest, std::string> read_path_request_arg(std::string_view command, const json::Value& args);
std::expected<VerifyRequest, std::string> read_verify_request_arg(std::string_view command, const json::Value& args);
std::expected<SyncRequest, std::string> read_sync_request_arg(std::string_view command, const json::Value& args);
std::expected<LaunchRequest, std::string> read_launch_request_arg(std::string_view command, const json::Value& args);
std::expected<ModpackPathRequest, std::string> read_modpack_path_request_arg(std::string_view command,
                                                                             const json::Value& args);
std::expected<JavaInstallRequest, std::string> read_java_install_request_arg(std::string_view command,
                                                                             const json::Value& args);
std::expected<JavaDetectionRequest, std::string> read_java_detection_request_arg(std::string_view command,
                                                                                 const json::Value& args);

}  // namespace orvex::records
