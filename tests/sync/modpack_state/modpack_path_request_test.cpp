// The `resolve_modpack_install_path` request as the page sends it.
#include <gtest/gtest.h>

#include "base/records/record_cases.hpp"
#include "base/records/request_args.hpp"
#include "sync/modpack_state/modpack_path_request.hpp"

namespace {

using namespace orvex::records;

TEST(ModpackPathRequest, ReadsOrIsRefusedWithTheComposedText) {
  orvex::test::expect_refused({
      {"modpack path request", orvex::test::request_reader<ModpackPathRequest>(), "resolve_modpack_install_path",
       R"({"request":{"preferredPath":"/p","version":"1"}})", "missing field `manifestId`"},
  });
  auto read = read_arg<ModpackPathRequest>(
      "resolve_modpack_install_path", kRequestArgKey,
      orvex::test::args_of(R"({"request":{"version":"1","manifestId":"ulmar-main","preferredPath":"/p","x":0}})"));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->preferredPath, "/p");
  EXPECT_EQ(read->manifestId, "ulmar-main");
  EXPECT_EQ(read->version, "1");
}

}  // namespace
