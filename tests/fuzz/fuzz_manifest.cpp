// The manifest record on arbitrary text: both reading paths must hold together, and a manifest
// that reads must be written as a text that reads back to the same manifest.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/json/parse.hpp"
#include "base/records/record.hpp"
#include "sync/manifest/manifest.hpp"

namespace json = orvex::json;
namespace records = orvex::records;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto by_text = records::parse_modpack_manifest(text);
  auto value = json::parse(text);
  std::string by_value_written;
  if (value) {
    auto by_value = records::read_from_value<records::ModpackManifest>(*value);
    if (by_value) by_value_written = records::to_compact(*by_value);
    // The text path is the stricter one (repeated record keys): what it accepts, the argument
    // path accepts with the same result.
    if (by_text && !by_value) std::abort();
  }
  if (!by_text) return 0;

  const std::string written = records::to_compact(*by_text);
  if (value && written != by_value_written) std::abort();
  auto again = records::parse_modpack_manifest(written);
  if (!again) std::abort();
  if (records::to_compact(*again) != written) std::abort();
  return 0;
}
