// A SHA-256 digest fed piece by piece, for bytes that pass by once (a download as it is written):
// nothing has to be read back to know what they were. The provider's SHA-256 is looked up once and
// the context made once, then restarted for every digest: a thread that digests many files keeps
// one. Not shared between threads.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace orvex::hashing {

class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;

  // A new digest, whatever came before; false when SHA-256 is unavailable.
  bool start();
  void update(const void* bytes, std::size_t length);
  void update(std::string_view bytes) { update(bytes.data(), bytes.size()); }
  // The started digest, ended, as 64 lower-case hexadecimal digits.
  std::string finish_hex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace orvex::hashing
