#include "shell/setup/launch_message.hpp"

#include <cstdint>
#include <string_view>

namespace orvex::shell {

namespace {

constexpr std::string_view kMagic = "ORVEXSI1";

void put_u32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out += char((value >> (8 * i)) & 0xFF);
}

class Reader {
 public:
  explicit Reader(std::span<const char> bytes) : bytes_(bytes) {}

  bool u32(std::uint32_t& value) {
    if (bytes_.size() - at_ < 4) return false;
    value = 0;
    for (int i = 0; i < 4; ++i) value |= std::uint32_t(std::uint8_t(bytes_[at_ + i])) << (8 * i);
    at_ += 4;
    return true;
  }
  bool text(std::string& value) {
    std::uint32_t size = 0;
    if (!u32(size) || bytes_.size() - at_ < size) return false;
    value.assign(bytes_.data() + at_, size);
    at_ += size;
    return true;
  }
  bool skip(std::string_view expected) {
    if (bytes_.size() - at_ < expected.size() ||
        std::string_view(bytes_.data() + at_, expected.size()) != expected)
      return false;
    at_ += expected.size();
    return true;
  }
  bool done() const { return at_ == bytes_.size(); }
  std::size_t left() const { return bytes_.size() - at_; }

 private:
  std::span<const char> bytes_;
  std::size_t at_ = 0;
};

}  // namespace

std::string encode_launch(const ForwardedLaunch& launch) {
  std::string out(kMagic);
  put_u32(out, std::uint32_t(launch.args.size()));
  put_u32(out, std::uint32_t(launch.cwd.size()));
  out += launch.cwd;
  for (const auto& arg : launch.args) {
    put_u32(out, std::uint32_t(arg.size()));
    out += arg;
  }
  return out;
}

std::expected<ForwardedLaunch, std::string> decode_launch(std::span<const char> bytes) {
  if (bytes.size() > kMaxLaunchMessageBytes) return std::unexpected("launch message too large");
  Reader reader(bytes);
  if (!reader.skip(kMagic)) return std::unexpected("not a launch message");
  std::uint32_t count = 0;
  ForwardedLaunch launch;
  if (!reader.u32(count) || !reader.text(launch.cwd)) return std::unexpected("truncated launch message");
  // Every argument takes at least its 4-byte length: a count beyond that is a lie.
  if (count > reader.left() / 4) return std::unexpected("truncated launch message");
  launch.args.resize(count);
  for (auto& arg : launch.args)
    if (!reader.text(arg)) return std::unexpected("truncated launch message");
  if (!reader.done()) return std::unexpected("trailing bytes after launch message");
  return launch;
}

}  // namespace orvex::shell
