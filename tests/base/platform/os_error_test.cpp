/*
 * Checks that a system error, given as a plain errno number or as a std::error_code of either
 * standard category, becomes its text with the number in parentheses, even when the number is
 * unknown.
 */
#include "base/platform/os_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace orvex::platform {
namespace {

TEST(OsError, TextThenNumber) {
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(EISDIR), "Is a directory (os error 21)");
  EXPECT_EQ(os_error_text(std::make_error_code(std::errc::not_a_directory)), "Not a directory (os error 20)");
  EXPECT_EQ(os_error_text(std::error_code(EACCES, std::system_category())), "Permission denied (os error 13)");
  EXPECT_EQ(os_error_text(99999), "Unknown error 99999 (os error 99999)");
}

}  // namespace
}  // namespace orvex::platform
