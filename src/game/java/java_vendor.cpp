/*
 * Converts the Java vendors' JSON into typed records: the visit functions start from a JSON value,
 * the parse functions from the reply's text. Each hands the work to the generic record readers, so
 * the field lists beside the structs decide what is required, and failures come back as text.
 */
#include "game/java/java_vendor.hpp"

namespace orvex::records {

std::expected<AdoptiumAsset, std::string> visit_adoptium_asset(const json::Value& value) {
  return read_from_value<AdoptiumAsset>(value);
}

std::expected<AdoptiumBinary, std::string> visit_adoptium_binary(const json::Value& value) {
  return read_from_value<AdoptiumBinary>(value);
}

std::expected<AdoptiumPackage, std::string> visit_adoptium_package(const json::Value& value) {
  return read_from_value<AdoptiumPackage>(value);
}

std::expected<AzulPackage, std::string> visit_azul_package(const json::Value& value) {
  return read_from_value<AzulPackage>(value);
}

std::expected<std::vector<AdoptiumAsset>, std::string> parse_adoptium_reply(std::string_view body) {
  return read_from_text<std::vector<AdoptiumAsset>>(body);
}

std::expected<std::vector<AzulPackage>, std::string> parse_azul_reply(std::string_view body) {
  return read_from_text<std::vector<AzulPackage>>(body);
}

}  // namespace orvex::records
