// The text reader on arbitrary bytes: it must answer a value or an error, never crash, and what
// the writers print from a value must read back to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/json/parse.hpp"
#include "base/json/writer.hpp"

namespace json = orvex::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = json::parse(text);
  if (!value) {
    // Every error names a place inside the text.
    if (value.error().line == 0 || value.error().message.empty()) std::abort();
    return 0;
  }
  for (const std::string& written : {json::to_compact(*value), json::to_pretty(*value)}) {
    auto again = json::parse(written);
    if (!again || json::to_compact(*again) != json::to_compact(*value)) std::abort();
  }
  return 0;
}
