// A file opened for reading, as the bottom of a reader chain.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "base/archive/byte_reader.hpp"
#include "base/platform/unique_fd.hpp"

namespace orvex::archive {

class FileReader final : public ByteReader {
 public:
  // The error is the operating system's text.
  static std::expected<FileReader, std::string> open(const std::filesystem::path& path);

  std::expected<std::size_t, std::string> read(std::span<std::byte> buffer) override;

 private:
  explicit FileReader(platform::UniqueFd fd) : fd_(std::move(fd)) {}
  platform::UniqueFd fd_;
};

}  // namespace orvex::archive
