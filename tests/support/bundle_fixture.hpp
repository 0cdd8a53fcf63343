// Bundles made by the tests themselves: tar and gzip from the shared tar writer, and their digests.
#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "base/codec/hex.hpp"
#include "support/tar_writer.hpp"

namespace orvex::bundle::test {

using orvex::test::gzip;
using orvex::test::header_block;
using orvex::test::Member;
using orvex::test::pad;
using orvex::test::pax_record;
using orvex::test::put_octal;
using orvex::test::tar;

inline std::string sha256_hex(std::string_view data) {
  unsigned char digest[32];
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
  return codec::encode_hex(std::span<const std::uint8_t>(digest, length));
}

}  // namespace orvex::bundle::test
