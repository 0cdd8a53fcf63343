#include "app/assets/decode.hpp"

#include <brotli/decode.h>
#include <fmt/format.h>

namespace orvex::assets {

std::expected<std::string, std::string> decode(const Asset& asset) {
  // The size is known, so one call into a buffer of exactly that size; one byte more lets a stream
  // that is longer than recorded be told apart from an exact one.
  std::string out(asset.size + 1, '\0');
  std::size_t written = out.size();
  const auto result = BrotliDecoderDecompress(asset.brotli.size(), asset.brotli.data(), &written,
                                              reinterpret_cast<std::uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || written != asset.size)
    return std::unexpected(fmt::format("asset {} could not be decompressed", asset.path));
  out.resize(written);
  return out;
}

}  // namespace orvex::assets
