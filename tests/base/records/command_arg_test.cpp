// Reading one named argument of a host command: plain and optional values, and the texts of the
// refusals every command shares.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/json/value.hpp"
#include "base/records/command_arg.hpp"
#include "base/records/request_args.hpp"

namespace {

namespace json = orvex::json;
using namespace orvex::records;
using orvex::test::args_of;

// The message names the command and the key twice, so both parameters must reach both places.
TEST(CommandArg, BytesPayloadText) {
  EXPECT_EQ(bytes_payload_error("sync_modpack", "request"),
            "invalid args `request` for command `sync_modpack`: command sync_modpack expected a value for key "
            "request but the IPC call used a bytes payload");
}

TEST(CommandArg, PlainAndOptionalArguments) {
  const json::Value args = args_of(R"({"zipPath":"/r.zip","mcUsername":null,"enabled":"yes"})");
  EXPECT_EQ(read_arg<std::string>("upload_support_report", "zipPath", args), "/r.zip");
  // For an optional argument, an explicit null and a missing key mean the same: no value and no
  // error.
  EXPECT_EQ(read_optional_arg<std::string>("upload_support_report", "mcUsername", args), std::nullopt);
  EXPECT_EQ(read_optional_arg<std::string>("upload_support_report", "absent", args), std::nullopt);
  EXPECT_EQ(read_arg<bool>("set_discord_presence_enabled", "enabled", args).error(),
            "invalid args `enabled` for command `set_discord_presence_enabled`: invalid type: string \"yes\", "
            "expected a boolean");
  // Optional excuses only null or absence. A value of the wrong type is refused with the same text
  // as for a plain argument, and "yes" is not converted to true.
  EXPECT_EQ(read_optional_arg<bool>("x", "enabled", args).error(),
            "invalid args `enabled` for command `x`: invalid type: string \"yes\", expected a boolean");
  // Keys must match in full: "encryptedToken" does not stand in for "encrypted", so the argument
  // counts as missing.
  EXPECT_EQ(read_arg<std::string>("decrypt_token", "encrypted", args_of(R"({"encryptedToken":"b"})")).error(),
            "invalid args `encrypted` for command `decrypt_token`: command decrypt_token missing required key "
            "encrypted");
}

}  // namespace
