// The machine's figures as the page receives them, read from fixture /proc and /etc folders.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/support/system_info.hpp"
#include "base/records/record.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace orvex;
using orvex::test::TempDir;

// Both figures fall just short of a whole MiB to expose rounding: 16318412 / 1024 is 15935.9 and
// gives 15935, and 8388607 / 1024 is 8191.999 and gives 8191.
constexpr const char* kMeminfo =
    "MemTotal:       16318412 kB\n"
    "MemFree:         1000000 kB\n"
    "MemAvailable:    8388607 kB\n";

// One processor entry laid out like /proc/cpuinfo, closed by a blank line. brand_line is inserted
// as it is and must bring its own newline, or the physical id would run into the brand.
std::string cpu_block(int n, std::string_view brand_line, int physical, int core) {
  return "processor\t: " + std::to_string(n) + "\nvendor_id\t: GenuineIntel\n" + std::string(brand_line) +
         "physical id\t: " + std::to_string(physical) + "\ncore id\t\t: " + std::to_string(core) + "\n\n";
}

struct Machine {
  const char* name;
  std::optional<std::string> meminfo;  // none: a folder stands there
  std::optional<std::string> cpuinfo;
  std::optional<std::string> os_release;  // none: no file
  std::string system_info;
  std::string detailed;
  // Counts distinct cores, not threads, and is 0 when the file gives no core ids.
  std::uint32_t physical_cores;
};

TEST(SystemInfo, FiguresOfFixtureMachines) {
  // The spaces around the brand are deliberate: the expected name has none, so the value must be
  // trimmed.
  const std::string brand = "model name\t:   Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz  \n";
  // Core ids 0 and 1 each appear twice on package 0, so four processors make two physical cores.
  const std::string four_threads_two_cores =
      cpu_block(0, brand, 0, 0) + cpu_block(1, brand, 0, 1) + cpu_block(2, brand, 0, 0) + cpu_block(3, brand, 0, 1);
  // Used memory is the difference of the rounded figures, 15935 - 8191 = 7744; subtracting the kB
  // values first would give 7743. When more is available than the total, it stops at 0 instead of
  // wrapping. With no processor listed, cpuCount falls back to 1 while cpuCores stays 0. With
  // several brands, the first one is the name.
  const std::vector<Machine> machines = {
      {"a desktop", kMeminfo, four_threads_two_cores, "NAME=Debian\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
       R"j({"totalMemoryMb":15935,"availableMemoryMb":8191,"cpuCount":4,"cpuName":"Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz","osName":"Linux","osVersion":"Debian GNU/Linux 12 (bookworm)"})j",
       R"j({"totalRamMb":15935,"availableRamMb":8191,"usedRamMb":7744,"cpuCores":4,"cpuName":"Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz","osName":"Linux","osArch":"x86_64"})j",
       2},
      {"a blank brand", kMeminfo, cpu_block(0, "model name\t:    \n", 0, 0), "PRETTY_NAME=x\n",
       R"j({"totalMemoryMb":15935,"availableMemoryMb":8191,"cpuCount":1,"cpuName":"Unknown CPU","osName":"Linux","osVersion":"x"})j",
       R"j({"totalRamMb":15935,"availableRamMb":8191,"usedRamMb":7744,"cpuCores":1,"cpuName":"Unknown CPU","osName":"Linux","osArch":"x86_64"})j",
       1},
      {"no processors, no core ids", "MemTotal: 1024 kB\nMemAvailable: 4096 kB\n", "flags: fpu\n", "ID=x\n",
       R"j({"totalMemoryMb":1,"availableMemoryMb":4,"cpuCount":1,"cpuName":"Unknown CPU","osName":"Linux","osVersion":"unknown"})j",
       R"j({"totalRamMb":1,"availableRamMb":4,"usedRamMb":0,"cpuCores":0,"cpuName":"Unknown CPU","osName":"Linux","osArch":"x86_64"})j",
       0},
      {"processors without core ids", "MemAvailable: 2048 kB\n", "processor: 0\nmodel name: A\nprocessor: 1\nmodel name: B\n",
       std::nullopt,
       R"j({"totalMemoryMb":0,"availableMemoryMb":2,"cpuCount":2,"cpuName":"A","osName":"Linux","osVersion":"unknown"})j",
       R"j({"totalRamMb":0,"availableRamMb":2,"usedRamMb":0,"cpuCores":2,"cpuName":"A","osName":"Linux","osArch":"x86_64"})j",
       0},
      {"unreadable files", std::nullopt, std::nullopt, std::nullopt,
       R"j({"totalMemoryMb":0,"availableMemoryMb":0,"cpuCount":1,"cpuName":"Unknown CPU","osName":"Linux","osVersion":"unknown"})j",
       R"j({"totalRamMb":0,"availableRamMb":0,"usedRamMb":0,"cpuCores":0,"cpuName":"Unknown CPU","osName":"Linux","osArch":"x86_64"})j",
       0},
  };
  for (const Machine& m : machines) {
    TempDir root;
    // A folder in the file's place makes the read fail although the path exists. The figures must
    // then fall back to 0 and the default names instead of raising an error.
    if (m.meminfo) root.write_file("proc/meminfo", *m.meminfo); else root.make_dir("proc/meminfo");
    if (m.cpuinfo) root.write_file("proc/cpuinfo", *m.cpuinfo); else root.make_dir("proc/cpuinfo");
    if (m.os_release) root.write_file("etc/os-release", *m.os_release);
    EXPECT_EQ(records::to_compact(support::read_system_info(root.path())), m.system_info) << m.name;
    EXPECT_EQ(records::to_compact(support::read_detailed_system_info(root.path())), m.detailed) << m.name;
    EXPECT_EQ(platform::SystemInfoService::full(root.path()).physical_core_count(), m.physical_cores) << m.name;
  }
}

TEST(SystemInfo, AnEmptySnapshotHoldsNothingUntilRefreshed) {
  TempDir root;
  root.write_file("proc/meminfo", kMeminfo);
  platform::SystemInfoService service(root.path());
  // Zero even though the fixture file is already there, so constructing the service reads no
  // memory figures; refresh_memory has to come first.
  EXPECT_EQ(service.total_memory(), 0u);
  service.refresh_memory();
  // The service reports bytes, so the kB figures are multiplied by 1024. Only the page's records
  // are in MiB.
  EXPECT_EQ(service.total_memory(), 16318412ull * 1024);
  EXPECT_EQ(service.available_memory(), 8388607ull * 1024);
}

// One byte below 8192 MiB gives 8191, exactly 2^34 bytes gives 16384, and anything under one MiB
// gives 0.
TEST(SystemInfo, MebibytesRoundDown) {
  EXPECT_EQ(support::mebibytes(8'589'934'591), 8191u);
  EXPECT_EQ(support::mebibytes(17'179'869'184), 16384u);
  EXPECT_EQ(support::mebibytes(1'048'575), 0u);
}

TEST(SystemInfo, WindowsProductNameRule) {
  struct Case {
    const char* product;
    std::optional<std::string_view> build;
    const char* expected;
  };
  // Build 22000 is the first that turns the 10 into 11. An absent, empty or partly numeric build
  // leaves the name alone, so "22631a" is not read as 22631. The bare "Windows 10", with no
  // edition after it, also stays as it is even with a high build.
  const std::vector<Case> cases = {
      {"Windows 10 Pro", "22631", "Windows 11 Pro"},
      {"Windows 10 Pro", "22000", "Windows 11 Pro"},
      {"Windows 10 Pro", "19045", "Windows 10 Pro"},
      {"Windows 10 Pro", std::nullopt, "Windows 10 Pro"},
      {"Windows 10 Pro", "22631a", "Windows 10 Pro"},
      {"Windows 10 Pro", "", "Windows 10 Pro"},
      {"Windows 10", "22631", "Windows 10"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(support::windows_product_name(c.product, c.build), c.expected) << c.product << " " << c.build.value_or("-");
  }
}

}  // namespace
