// Memory, processor and operating-system figures of this machine, read from /proc and
// /etc/os-release under a root folder (tests point it at fixtures).
//
// A snapshot starts empty and holds only what its refreshes read; a figure that cannot be read is 0
// (or no processors, or no OS text). Nothing else is read: no process table, load, host name, disk
// or display.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvex::platform {

struct ProcessorInfo {
  // The "model name" of its /proc/cpuinfo block, as written there; empty when the block has none.
  std::string brand;
};

class SystemInfoService {
 public:
  // An empty snapshot over `root` ("/" on the machine itself).
  explicit SystemInfoService(std::filesystem::path root = "/");

  // Memory and processors, read now.
  static SystemInfoService full(std::filesystem::path root = "/");

  void refresh_memory();
  void refresh_processors();
  void refresh_all();

  // Bytes; MemTotal and MemAvailable of /proc/meminfo (kB times 1024), 0 when absent.
  std::uint64_t total_memory() const { return total_memory_; }
  std::uint64_t available_memory() const { return available_memory_; }
  // One per "processor" block of /proc/cpuinfo, in order.
  const std::vector<ProcessorInfo>& processors() const { return processors_; }
  // Distinct ("physical id", "core id") pairs; 0 when the blocks do not name them.
  std::uint32_t physical_core_count() const { return physical_cores_; }

  // The text of /etc/os-release; none when it cannot be read.
  std::optional<std::string> os_release_text() const;

 private:
  std::filesystem::path root_;
  std::uint64_t total_memory_ = 0;
  std::uint64_t available_memory_ = 0;
  std::vector<ProcessorInfo> processors_;
  std::uint32_t physical_cores_ = 0;
};

}  // namespace orvex::platform
