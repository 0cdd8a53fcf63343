/*
 * Turns the parsed JSON arguments of host commands into typed request records, or into an error
 * message. The visit functions take the record's own value, while the argument readers take the
 * call's whole argument object and look under the shared request key. Neither group keeps state or
 * holds field rules: a change to a record's field table changes both.
 */
#include "base/records/requests.hpp"

#include "base/records/command_arg.hpp"

namespace orvex::records {

std::expected<PathRequest, std::string> visit_path_request(const json::Value& value) {
  return read_from_value<PathRequest>(value);
}

std::expected<VerifyRequest, std::string> visit_verify_request(const json::Value& value) {
  return read_from_value<VerifyRequest>(value);
}

// `deltaUpdates` must be present despite its false initializer in the struct. For `concurrency`, 4
// is accepted, -1 is an invalid value and 4.0 an invalid type.
std::expected<SyncRequest, std::string> visit_sync_request(const json::Value& value) {
  return read_from_value<SyncRequest>(value);
}

// An absent `jvmOptimized` gives true, but null is refused, because only optional fields take null
// as none.
std::expected<LaunchRequest, std::string> visit_launch_request(const json::Value& value) {
  return read_from_value<LaunchRequest>(value);
}

std::expected<LaunchProfile, std::string> visit_launch_profile(const json::Value& value) {
  return read_from_value<LaunchProfile>(value);
}

std::expected<AuthState, std::string> visit_auth_state(const json::Value& value) {
  return read_from_value<AuthState>(value);
}

// Present keys are read before absent ones are checked, so a numeric `version` is reported ahead
// of a missing `preferredPath`. An empty object names `preferredPath`, the first declared.
std::expected<ModpackPathRequest, std::string> visit_modpack_path_request(const json::Value& value) {
  return read_from_value<ModpackPathRequest>(value);
}

std::expected<JavaInstallRequest, std::string> visit_java_install_request(const json::Value& value) {
  return read_from_value<JavaInstallRequest>(value);
}

// An empty object succeeds with no path; unknown keys are ignored.
std::expected<JavaDetectionRequest, std::string> visit_java_detection_request(const json::Value& value) {
  return read_from_value<JavaDetectionRequest>(value);
}

std::expected<PathRequest, std::string> read_path_request_arg(std::string_view command, const json::Value& args) {
  return read_arg<PathRequest>(command, request_arg_key, args);
}

// Success doesn't mean `manifestRaw` is there: absent and null both read as none.
std::expected<VerifyRequest, std::string> read_verify_request_arg(std::string_view command, const json::Value& args) {
  return read_arg<VerifyRequest>(command, request_arg_key, args);
}

std::expected<SyncRequest, std::string> read_sync_request_arg(std::string_view command, const json::Value& args) {
  return read_arg<SyncRequest>(command, request_arg_key, args);
}

std::expected<LaunchRequest, std::string> read_launch_request_arg(std::string_view command, const json::Value& args) {
  return read_arg<LaunchRequest>(command, request_arg_key, args);
}

std::expected<ModpackPathRequest, std::string> read_modpack_path_request_arg(std::string_view command,
                                                                             const json::Value& args) {
  return read_arg<ModpackPathRequest>(command, request_arg_key, args);
}

std::expected<JavaInstallRequest, std::string> read_java_install_request_arg(std::string_view command,
                                                                             const json::Value& args) {
  return read_arg<JavaInstallRequest>(command, request_arg_key, args);
}

std::expected<JavaDetectionRequest, std::string> read_java_detection_request_arg(std::string_view command,
                                                                                 const json::Value& args) {
  return read_arg<JavaDetectionRequest>(command, request_arg_key, args);
}

}  // namespace orvex::records
