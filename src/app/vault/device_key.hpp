// The per-device AES-256 key: 32 raw bytes in `.device.key` in the launcher's data folder, mode
// 0600. Losing or damaging the file makes every stored token unreadable, so it is only ever
// replaced when its content cannot be a key, and never because it could not be read.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "app/vault/aes_gcm.hpp"
#include "base/platform/dirs.hpp"

namespace orvex::vault {

inline constexpr std::string_view kDeviceKeyFileName = ".device.key";

// The key in memory, zeroed when it goes (and when moved from).
class DeviceKey {
 public:
  DeviceKey() = default;
  DeviceKey(DeviceKey&& other) noexcept : bytes_(other.bytes_) { other.wipe(); }
  DeviceKey& operator=(DeviceKey&& other) noexcept {
    if (this != &other) {
      bytes_ = other.bytes_;
      other.wipe();
    }
    return *this;
  }
  DeviceKey(const DeviceKey&) = delete;
  DeviceKey& operator=(const DeviceKey&) = delete;
  ~DeviceKey() { wipe(); }

  std::span<const std::uint8_t, kAesGcmKeySize> bytes() const { return bytes_; }
  std::span<std::uint8_t, kAesGcmKeySize> bytes() { return bytes_; }

 private:
  void wipe() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }

  std::array<std::uint8_t, kAesGcmKeySize> bytes_{};
};

// The key of the application's data folder `data_dir`, created when there is none:
//   "Dossier app_data inaccessible: {}"  the folder cannot be had
//   "Lecture de la clef: {}"             the file exists (or cannot be looked at) but cannot be read
// plus the texts of create_device_key. A file of any length other than 32 is logged at WARN and
// replaced by a new key.
std::expected<DeviceKey, std::string> load_device_key(const platform::DataDir& data_dir);

// The same for a key file path.
std::expected<DeviceKey, std::string> load_device_key_file(const std::filesystem::path& path);

// A new random key written to `path` through `<name>.tmp` (created new, mode 0600 from the start,
// flushed) and a rename over `path`:
//   "Creation dossier clef: {}"   "Ecriture de la clef: {}"   "Finalisation de la clef: {}"
std::expected<DeviceKey, std::string> create_device_key(const std::filesystem::path& path);

// `path` with ".tmp" appended to its file name; `.device.key.tmp` in it when it names a folder.
std::filesystem::path device_key_temporary_path(const std::filesystem::path& path);

}  // namespace orvex::vault
