/*
 * Queries the update record and draws two things from it: the answer for the page and the record
 * for the launch gate. The version floor is raised first; a client or query failure then returns
 * before the gate is touched. A bad signature does not hide a newer version, it only decides
 * whether the critical flag and the minimum version count.
 */
#include "app/update/update_check.hpp"

#include "app/update/update_query.hpp"
#include "app/update/update_signature.hpp"
#include "app/update/update_url.hpp"
#include "app/update/version_floor.hpp"
#include "app/update/version_rules.hpp"
#include "base/error/try.hpp"
#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"

namespace orvex::update {

std::expected<std::shared_ptr<http::HttpClient>, std::string> make_check_client(const UpdateSettings& settings) {
  http::HttpClientConfig config;
  config.total_timeout = settings.check_timeout;
  config.low_speed = http::kStalledDownload;
  // Every hop on the launcher's hosts, as for the download: the record read here arms the launch gate.
  config.redirects = update_redirect_policy();
  config.protocols = "https";
  config.max_body_bytes = http::max_body_bytes_of(http::Client::update_check);
  return http::make_http_client(std::move(config), settings.http_test);
}

std::expected<records::UpdateCheckResult, std::string> run_update_check(const UpdateSettings& settings,
                                                                        const platform::DataDir& data_dir,
                                                                        launch::LaunchGateState* gate) {
  const std::string& own = settings.own_version;
  // Done before any network step, so an unreachable server does not keep the floor from being
  // raised.
  raise_version_floor(data_dir, own, own);

  const auto client = ORVEX_TRY(make_check_client(settings));
  const auto answer = ORVEX_TRY(query_update_record(*client, settings));
  // Without data the page gets the default result and the gate keeps whatever an earlier check
  // stored.
  if (!answer.data) return records::UpdateCheckResult{};
  const records::ServerUpdate& update = *answer.data;

  const auto signature = verify_update_signature(update, settings.public_key_hex);
  launch::LaunchGateRecord record{.current_version = own, .checked = true};
  records::UpdateCheckResult result;
  if (is_newer_version(update.version, own)) {
    if (!signature) {
      log::warn(log::kUpdaterTarget, "check_for_update: signature non vérifiée, flag critical ignoré: {}",
                signature.error());
    }
    // False in two cases: the signature failed, or it verified without covering the control
    // fields. A record claiming critical=true is then still offered, but not as critical.
    const bool control_plane = signature.value_or(false);
    record.critical = control_plane && update.critical.value_or(false);
    if (record.critical) record.critical_version = update.version;
    record.min_version = signed_min_version(update, control_plane);
    result = {true, update.version, update.changelog, update.url, update.size, record.critical};
  } else {
    // Only to learn whether a minimum version can be believed; a bad signature stays silent here.
    record.min_version = signed_min_version(update, signature.value_or(false));
  }
  // Both branches end here, so a check that finds nothing newer also reaches the gate, with
  // `checked` set.
  launch::store_update_gate(gate, std::move(record));
  return result;
}

}  // namespace orvex::update
