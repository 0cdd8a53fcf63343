/*
 * Turns each host answer into compact text by handing the struct and the caller's string to
 * append_compact. Keys, their order and the handling of absent values come from the ORVEX_RECORD
 * lists in the header, so no function here names a field, and the form of an answer is changed
 * there. The functions return nothing and share no state, so they can be called in any order; the
 * caller owns `out`.
 */
#include "base/records/results.hpp"

namespace orvex::records {

void serialize_launch_result(const LaunchResult& result, std::string& out) { append_compact(out, result); }
void serialize_detected_java_runtime(const DetectedJavaRuntime& runtime, std::string& out) {
  append_compact(out, runtime);
}
// One call writes the whole answer, `runtimes` included, so serialize_detected_java_runtime need
// not be called for its elements.
void serialize_java_detection_result(const JavaDetectionResult& result, std::string& out) {
  append_compact(out, result);
}
void serialize_java_install_result(const JavaInstallResult& result, std::string& out) { append_compact(out, result); }
void serialize_system_info(const SystemInfo& info, std::string& out) { append_compact(out, info); }
void serialize_detailed_system_info(const DetailedSystemInfo& info, std::string& out) { append_compact(out, info); }
void serialize_app_paths(const AppPaths& paths, std::string& out) { append_compact(out, paths); }
void serialize_platform_info(const PlatformInfo& info, std::string& out) { append_compact(out, info); }
void serialize_verification_result(const VerificationResult& result, std::string& out) { append_compact(out, result); }
void serialize_sync_result(const SyncResult& result, std::string& out) { append_compact(out, result); }
void serialize_install_location_info(const InstallLocationInfo& info, std::string& out) { append_compact(out, info); }
void serialize_update_check_result(const UpdateCheckResult& result, std::string& out) { append_compact(out, result); }
void serialize_update_install_result(const UpdateInstallResult& result, std::string& out) {
  append_compact(out, result);
}
void serialize_support_report_result(const SupportReportResult& result, std::string& out) {
  append_compact(out, result);
}
void serialize_support_upload_result(const SupportUploadResult& result, std::string& out) {
  append_compact(out, result);
}

}  // namespace orvex::records
