/*
 * Fills a buffer from OpenSSL's private generator or, failing that, from getrandom, and throws
 * when both fail so that no caller goes on with unfilled bytes.
 */
#include "app/vault/os_random.hpp"

#include <openssl/rand.h>
#include <sys/random.h>

#include <cerrno>
#include <climits>
#include <stdexcept>

namespace orvex::vault {

namespace {

bool fill_from_getrandom(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  // getrandom may deliver fewer bytes than asked, so each turn continues behind those already
  // written.
  while (done < out.size()) {
    const ssize_t n = ::getrandom(out.data() + done, out.size() - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

void fill_os_random(std::span<std::uint8_t> out) {
  if (out.empty()) return;
  // RAND_priv_bytes takes an int length; a larger request goes straight to getrandom.
  if (out.size() <= INT_MAX && RAND_priv_bytes(out.data(), static_cast<int>(out.size())) == 1) return;
  if (fill_from_getrandom(out)) return;
  throw std::runtime_error("operating system random generator unavailable");
}

}  // namespace orvex::vault
