// Small .tar.gz archives for update tests: ustar entries written by hand, gzip by zlib.
#pragma once

#include <zlib.h>

#include <fmt/format.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvex::test {

struct TarItem {
  std::string path;
  std::string content;
  char type = '0';  // '0' file, '2' link, '5' folder
  std::string link;
};

inline std::string tar_bytes(const std::vector<TarItem>& items) {
  std::string out;
  for (const TarItem& item : items) {
    std::string header(512, '\0');
    const auto put = [&](std::size_t at, std::string_view text) { std::memcpy(header.data() + at, text.data(), text.size()); };
    if (item.path.size() > 100) throw std::runtime_error("tar test path too long");
    put(0, item.path);
    put(100, "0000755");
    put(108, "0000000");
    put(116, "0000000");
    put(124, fmt::format("{:011o}", item.type == '0' ? item.content.size() : 0));
    put(136, "00000000000");
    put(148, "        ");
    header[156] = item.type;
    put(157, item.link);
    put(257, "ustar");
    put(263, "00");
    unsigned sum = 0;
    for (unsigned char c : header) sum += c;
    put(148, fmt::format("{:06o}", sum));
    header[154] = '\0';
    out += header;
    if (item.type == '0') {
      out += item.content;
      out.append((512 - item.content.size() % 512) % 512, '\0');
    }
  }
  out.append(1024, '\0');
  return out;
}

inline void write_gzip(const std::filesystem::path& file, const std::string& bytes) {
  gzFile gz = gzopen(file.c_str(), "wb");
  if (gz == nullptr) throw std::runtime_error("gzopen " + file.string());
  const int written = gzwrite(gz, bytes.data(), static_cast<unsigned>(bytes.size()));
  gzclose(gz);
  if (written != static_cast<int>(bytes.size())) throw std::runtime_error("gzwrite " + file.string());
}

inline std::filesystem::path write_tar_gz(const std::filesystem::path& file, const std::vector<TarItem>& items) {
  std::filesystem::create_directories(file.parent_path());
  write_gzip(file, tar_bytes(items));
  return file;
}

}  // namespace orvex::test
