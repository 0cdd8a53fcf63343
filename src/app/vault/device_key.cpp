#include "app/vault/device_key.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/logging/log.hpp"
#include "base/platform/atomic_file.hpp"
#include "base/platform/os_error.hpp"
#include "base/platform/unique_fd.hpp"
#include "app/vault/key_file_acl.hpp"
#include "app/vault/os_random.hpp"
#include "app/vault/secret_buffer.hpp"
#include "base/logging/targets.hpp"

namespace orvex::vault {

namespace fs = std::filesystem;

namespace {

struct KeyFileContent {
  SecretBuffer head;       // the first bytes, at most one more than a key
  std::size_t length = 0;  // the whole file's length
};

// Reads at most 33 bytes into wiped memory, then only counts the rest: a damaged file is never
// held in memory whole, and a 32-byte key is told from a longer file.
std::expected<KeyFileContent, std::string> read_key_file(const fs::path& path) {
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return std::unexpected(platform::os_error_text(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(platform::os_error_text(errno));
  if (S_ISDIR(st.st_mode)) return std::unexpected(platform::os_error_text(EISDIR));
  if (!S_ISREG(st.st_mode)) return std::unexpected(std::string("not a regular file"));

  KeyFileContent content{SecretBuffer(kAesGcmKeySize + 1), 0};
  SecretBuffer scratch(4096);
  for (;;) {
    const bool in_head = content.length < content.head.size();
    std::uint8_t* into = in_head ? content.head.data() + content.length : scratch.data();
    const std::size_t room = in_head ? content.head.size() - content.length : scratch.size();
    const ssize_t n = ::read(fd.get(), into, room);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(platform::os_error_text(errno));
    }
    if (n == 0) break;
    content.length += static_cast<std::size_t>(n);
  }
  content.head.truncate(std::min(content.length, content.head.size()));
  return content;
}

}  // namespace

fs::path device_key_temporary_path(const fs::path& path) {
  if (!path.has_filename()) return path / ".device.key.tmp";
  fs::path temporary = path;
  temporary += ".tmp";
  return temporary;
}

std::expected<DeviceKey, std::string> create_device_key(const fs::path& path) {
  DeviceKey key;
  fill_os_random(key.bytes());

  platform::AtomicWriteOptions options;
  options.mode = S_IRUSR | S_IWUSR;
  options.create_parent = true;
  options.temporary = device_key_temporary_path(path);
  options.before_rename = restrict_key_file_acl;
  const auto bytes = key.bytes();
  auto written = platform::write_file_atomically_by_step(
      path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, std::move(options));
  if (!written) {
    const platform::AtomicWriteStep step = written.error().step;
    const std::string_view what = step == platform::AtomicWriteStep::create_parent ? "Creation dossier clef"
                                  : step == platform::AtomicWriteStep::rename      ? "Finalisation de la clef"
                                                                                   : "Ecriture de la clef";
    return std::unexpected(fmt::format("{}: {}", what, written.error().text));
  }
  return key;
}

std::expected<DeviceKey, std::string> load_device_key_file(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    // Only a file that is not there is made anew; any other failure would put a new key over one
    // that may still be good.
    if (errno == ENOENT) return create_device_key(path);
    return std::unexpected(fmt::format("Lecture de la clef: {}", platform::os_error_text(errno)));
  }
  auto content = read_key_file(path);
  if (!content) return std::unexpected(fmt::format("Lecture de la clef: {}", content.error()));
  if (content->length == kAesGcmKeySize) {
    restrict_key_file_acl(path);
    DeviceKey key;
    std::copy_n(content->head.data(), kAesGcmKeySize, key.bytes().data());
    return key;
  }
  log::warn(log::kVaultTarget,
            "Clef device invalide ({} octets au lieu de 32) — regeneration. Les jetons chiffres existants seront "
            "irrecuperables.",
            content->length);
  // The damaged file stays until the new key is renamed over it, so a failed creation loses nothing.
  return create_device_key(path);
}

std::expected<DeviceKey, std::string> load_device_key(const platform::DataDir& data_dir) {
  if (!data_dir) return std::unexpected(fmt::format("Dossier app_data inaccessible: {}", data_dir.error()));
  return load_device_key_file(*data_dir / kDeviceKeyFileName);
}

}  // namespace orvex::vault
