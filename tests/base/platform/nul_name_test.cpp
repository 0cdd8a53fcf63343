// A name holding a NUL is never handed to the system, which would read it cut at the NUL and so
// reach another file: the readers and the atomic writer refuse it with the file beside untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/platform/atomic_file.hpp"
#include "base/platform/read_file.hpp"
#include "base/platform/text_file.hpp"
#include "support/temp_dir.hpp"

namespace orvex::platform {
namespace {

using namespace std::string_literals;

TEST(NulName, NeitherReadNorWrittenThroughTheCutName) {
  test::TempDir dir;
  // What the cut names would reach.
  dir.write_file("f", "kept");
  const std::filesystem::path cut_to_f = dir / "f\0.json"s;
  const std::filesystem::path cut_to_g = dir / "g\0.json"s;

  EXPECT_EQ(read_whole_file(cut_to_f).error(), "Invalid argument (os error 22)");
  EXPECT_EQ(read_text_file(cut_to_f), std::nullopt);
  for (const auto& target : {cut_to_f, cut_to_g}) {
    EXPECT_EQ(write_file_atomically(target, "new").error(), "Invalid argument (os error 22)");
  }
  EXPECT_EQ(read_whole_file(dir / "f").value(), "kept");
  EXPECT_FALSE(std::filesystem::exists(dir / "g"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace orvex::platform
