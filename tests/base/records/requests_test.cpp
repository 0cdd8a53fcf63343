// Reading the `request` argument of host commands: what reads, and the exact error text otherwise.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/parse.hpp"
#include "base/records/command_arg.hpp"
#include "base/records/requests.hpp"

namespace {

namespace json = orvex::json;
using namespace orvex::records;

// Reads the argument objects of host commands with the request readers and compares the full error
// text, or the fields when the read succeeds. Case texts are JSON with short marks, which args_of
// replaces with the constant objects below before parsing. The refusal table pairs a reader with a
// command name and the inner message, and one test wraps that message in the common prefix. The
// remaining tests cover defaults, ignored keys, single plain arguments and, at compile time, which
// records may be written. This manifest must stay readable as a whole, because many cases rely on
// it to reach a fault in another field.
const std::string manifest_json =
    R"({"id":"ulmar-main","slug":"ulmar","name":"Ulmar","version":"1.0.0","channel":"stable",)"
    R"("baseUrl":"https://cdn.example.test/p/","minecraft":{"version":"1.20.1","versionId":"1.20.1"},)"
    R"("modLoader":{"type":"forge","version":"47.2.0","versionId":"1.20.1-forge-47.2.0"},"java":{"major":21},)"
    R"("server":{"host":"play.example.test","port":25565,"dynamic":false},)"
    R"("launch":{"minMemoryMb":2048,"maxMemoryMb":4096,"versionId":"1.20.1-forge-47.2.0"},)"
    R"("pack":{"label":"Ulmar","expectedModsCount":1,"sourceAvailable":true},)"
    R"("generatedAt":"2024-05-01T10:00:00Z","updatedAt":"2024-05-02T10:00:00Z"})";

// Leaves out jvmArgs and lastUsedAt, so the launch test can check that they read as empty and
// unset.
const std::string profile_json =
    R"({"id":"default","name":"Default","gameDir":"/g","createdAt":"2024-05-01T10:00:00.000Z"})";
// The accessToken value is compared again in the launch test, so change both together.
const std::string auth_json =
    R"({"mode":"microsoft","username":"Steve","offlineUsername":"","uuid":"u-1","accessToken":"secret"})";

// A JSON text where $M, $P and $A stand for the manifest, profile and auth objects above.
json::Value args_of(std::string text) {
  // Pointers keep the long texts from being copied on each call. The constants outlive the array,
  // so they stay valid.
  const std::pair<std::string_view, const std::string*> marks[] = {
      {"$M", &manifest_json}, {"$P", &profile_json}, {"$A", &auth_json}};
  for (const auto& [mark, value] : marks) {
    // The search starts again from the front after each replacement until the mark is gone, so a
    // mark may occur several times. A replacement text must not contain its own mark, or the loop
    // would never end.
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), *value);
  }
  auto parsed = json::parse(text);
  // ASSERT cannot be used in a function that returns a value. A bad text is therefore recorded as
  // a failure and the default Value is returned instead of reading an empty result.
  EXPECT_TRUE(parsed) << text;
  return parsed.value_or(json::Value());
}

// Any of the argument readers, reduced to its error text ("" when the record read).
using Reader = std::function<std::string(std::string_view command, const json::Value& args)>;
// The readers return results for different record types, so they cannot share a table directly.
// Dropping the record and keeping the error gives them one signature. The reader is captured by
// value because the returned function outlives this call.
template <class F>
Reader reader(F read) {
  return [read](std::string_view command, const json::Value& args) {
    auto r = read(command, args);
    return r ? std::string() : r.error();
  };
}

// The command is separate from the reader because one reader serves several: the sync reader
// appears below with sync_modpack, repair_modpack and download_modpack.
struct RefusalCase {
  const char* label;
  Reader read;
  const char* command;
  // Kept with its marks unexpanded; the test calls args_of for each row, so a text that does not
  // parse is reported inside a running test.
  std::string args;
  std::string inner;  // the message behind "invalid args `request` for command `{command}`: "
};

// Members are checked in ascending byte order of their keys, and the first bad one ends the read.
// In the first row installPath sorts before platform, so its integer is reported although platform
// is wrong too and manifest is absent. In the third, deltaUpdates sorts before installPath. Absent
// fields are named only when no present value was bad, and one at a time. An error inside a nested
// record comes out with its bare message, without the path to it.
const std::vector<RefusalCase> refusal_cases = {
    {"first key in byte order wins, manifest missing", reader(read_verify_request_arg), "verify_modpack",
     R"({"request":{"installPath":5,"platform":true}})", "invalid type: integer `5`, expected a string"},
    {"first key in byte order wins, bad manifest present", reader(read_verify_request_arg), "verify_modpack",
     R"({"request":{"platform":true,"manifest":{"id":3},"installPath":5}})",
     "invalid type: integer `5`, expected a string"},
    {"byte order, not declaration order", reader(read_sync_request_arg), "sync_modpack",
     R"({"request":{"installPath":5,"deltaUpdates":"no"}})", "invalid type: string \"no\", expected a boolean"},
    {"missing installPath", reader(read_verify_request_arg), "verify_modpack",
     R"({"request":{"manifest":$M,"manifestRaw":"{}","platform":"windows-x64"}})", "missing field `installPath`"},
    {"no request member", reader(read_sync_request_arg), "repair_modpack", R"({"other":{}})",
     "command repair_modpack missing required key request"},
    {"key compared with its case", reader(read_path_request_arg), "open_directory", R"({"Request":{"path":"/"}})",
     "command open_directory missing required key request"},
    {"arguments that are no object", reader(read_path_request_arg), "check_disk_space", R"(["/"])",
     "command check_disk_space missing required key request"},
    {"request null", reader(read_java_detection_request_arg), "detect_java_runtimes", R"({"request":null})",
     "invalid type: null, expected struct JavaDetectionRequest"},
    {"request a string", reader(read_verify_request_arg), "verify_modpack", R"({"request":"x"})",
     "invalid type: string \"x\", expected struct VerifyRequest"},
    {"jvmOptimized null", reader(read_launch_request_arg), "launch_minecraft",
     R"({"request":{"installPath":"/i","profile":$P,"manifest":$M,"auth":$A,"jvmOptimized":null}})",
     "invalid type: null, expected a boolean"},
    {"extraJvmArgs null", reader(read_launch_request_arg), "launch_minecraft",
     R"({"request":{"installPath":"/i","profile":$P,"manifest":$M,"auth":$A,"extraJvmArgs":null}})",
     "invalid type: null, expected a sequence"},
    {"profile jvmArgs null, no path prefix", reader(read_launch_request_arg), "launch_minecraft",
     R"({"request":{"installPath":"/i","profile":{"id":"d","name":"n","gameDir":"/g","createdAt":"t","jvmArgs":null},)"
     R"("manifest":$M,"auth":$A}})",
     "invalid type: null, expected a sequence"},
    {"minMemoryMb negative", reader(read_launch_request_arg), "launch_minecraft",
     R"({"request":{"installPath":"/i","profile":$P,"manifest":$M,"auth":$A,"minMemoryMb":-1}})",
     "invalid value: integer `-1`, expected u32"},
    {"maxMemoryMb beyond u32", reader(read_launch_request_arg), "launch_minecraft",
     R"({"request":{"installPath":"/i","profile":$P,"manifest":$M,"auth":$A,"maxMemoryMb":4294967296}})",
     "invalid value: integer `4294967296`, expected u32"},
    {"profile maxMemoryMb with a fraction", reader(read_launch_request_arg), "launch_minecraft",
     R"({"request":{"installPath":"/i","profile":{"id":"d","name":"n","gameDir":"/g","createdAt":"t",)"
     R"("maxMemoryMb":4096.0},"manifest":$M,"auth":$A}})",
     "invalid type: floating point `4096.0`, expected u32"},
    {"profile lacking name and gameDir names name alone", reader(read_launch_request_arg), "launch_minecraft",
     R"({"request":{"installPath":"/i","profile":{"id":"d","createdAt":"t"},"manifest":$M,"auth":$A}})",
     "missing field `name`"},
    {"lacking profile and auth names profile", reader(read_launch_request_arg), "launch_minecraft",
     R"({"request":{"installPath":"/i","manifest":$M}})", "missing field `profile`"},
    {"auth is read by its own record", reader(read_launch_request_arg), "launch_minecraft",
     R"({"request":{"installPath":"/i","profile":$P,"manifest":$M,"auth":{"mode":"custom","username":"",)"
     R"("offlineUsername":"","uuid":"","customToken":7}}})",
     "invalid type: integer `7`, expected a string"},
    {"sync lacking everything names manifest", reader(read_sync_request_arg), "download_modpack",
     R"({"request":{}})", "missing field `manifest`"},
    {"concurrency as text", reader(read_sync_request_arg), "sync_modpack",
     R"({"request":{"manifest":$M,"installPath":"/i","platform":"windows-x64","deltaUpdates":true,)"
     R"("concurrency":"8"}})",
     "invalid type: string \"8\", expected u32"},
    {"nested manifest message alone", reader(read_sync_request_arg), "sync_modpack",
     R"({"request":{"manifest":{"java":{"major":17.0}},"platform":"p"}})",
     "invalid type: floating point `17.0`, expected u32"},
    {"targetDir required", reader(read_java_install_request_arg), "install_java_runtime", R"({"request":{}})",
     "missing field `targetDir`"},
    {"modpack path request", reader(read_modpack_path_request_arg), "resolve_modpack_install_path",
     R"({"request":{"preferredPath":"/p","version":"1"}})", "missing field `manifestId`"},
};

TEST(RequestArgs, RefusedWithTheComposedText) {
  for (const auto& c : refusal_cases) {
    // The prefix is spelled out here instead of being taken from the library, so a change in its
    // wording shows up as a failure in every row.
    const std::string expected =
        std::string("invalid args `request` for command `") + c.command + "`: " + c.inner;
    EXPECT_EQ(c.read(c.command, args_of(c.args)), expected) << c.label;
  }
}

TEST(RequestArgs, BytesPayloadText) {
  // Command and key each appear twice, in backquotes in the common prefix and bare in the message
  // behind it. No arguments are passed, since a bytes payload has no members to look up.
  EXPECT_EQ(bytes_payload_error("sync_modpack", "request"),
            "invalid args `request` for command `sync_modpack`: command sync_modpack expected a value for key "
            "request but the IPC call used a bytes payload");
}

TEST(RequestArgs, LaunchRequestDefaultsAndIgnoredKeys) {
  // Two unknown keys are present, other beside the request and encrypted inside auth, and neither
  // disturbs the read. minMemoryMb is given as null and maxMemoryMb is absent, and both must end
  // up unset.
  auto r = read_launch_request_arg(
      "launch_minecraft",
      args_of(R"({"other":1,"request":{"installPath":"/i","profile":$P,"manifest":$M,"manifestRaw":"{}",)"
              R"("auth":{"mode":"none","username":"","offlineUsername":"","uuid":"","encrypted":{"x":[1]}},)"
              R"("minMemoryMb":null}})"));
  ASSERT_TRUE(r) << r.error();
  // Absent means true for this flag, so a caller has to send false to turn it off; null is
  // refused, as the table above shows.
  EXPECT_TRUE(r->jvmOptimized);
  EXPECT_TRUE(r->extraJvmArgs.empty());
  EXPECT_FALSE(r->minMemoryMb);
  EXPECT_FALSE(r->maxMemoryMb);
  EXPECT_EQ(r->auth.mode, "none");
  EXPECT_EQ(r->profile.name, "Default");
  EXPECT_TRUE(r->profile.jvmArgs.empty());
  EXPECT_FALSE(r->profile.lastUsedAt);
  EXPECT_EQ(r->manifest.id, "ulmar-main");
  EXPECT_EQ(r->manifestRaw, "{}");

  // The counterpart with values given, to show that the defaults do not override them.
  auto set = read_launch_request_arg(
      "launch_minecraft", args_of(R"({"request":{"installPath":"/i","profile":$P,"manifest":$M,"auth":$A,)"
                                  R"("jvmOptimized":false,"extraJvmArgs":["-Xss4M"],"maxMemoryMb":4294967295}})"));
  ASSERT_TRUE(set) << set.error();
  EXPECT_FALSE(set->jvmOptimized);
  EXPECT_EQ(set->extraJvmArgs, std::vector<std::string>{"-Xss4M"});
  // The largest u32, one below the 4294967296 that the refusal table expects to fail.
  EXPECT_EQ(set->maxMemoryMb, 4294967295U);
  EXPECT_EQ(set->auth.accessToken, "secret");
}

TEST(RequestArgs, SmallRequestsRead) {
  // The only request here for which an empty object is enough, as its configuredPath is optional.
  auto detection = read_java_detection_request_arg("detect_java_runtimes", args_of(R"({"request":{}})"));
  ASSERT_TRUE(detection);
  EXPECT_FALSE(detection->configuredPath);

  auto sync = read_sync_request_arg(
      "sync_modpack",
      args_of(R"({"request":{"manifest":$M,"installPath":"/i","platform":"windows-x64","deltaUpdates":false,)"
              R"("concurrency":8}})"));
  ASSERT_TRUE(sync) << sync.error();
  EXPECT_EQ(sync->concurrency, 8U);
  // Absent from this request and still accepted, so manifestRaw is optional for sync.
  EXPECT_FALSE(sync->manifestRaw);

  auto path = read_path_request_arg("check_disk_space", args_of(R"({"request":{"path":""}})"));
  ASSERT_TRUE(path);
  // The reader checks that path is there and is a string, not that it has content; an empty path
  // reaches the caller.
  EXPECT_EQ(path->path, "");
}

TEST(CommandArg, PlainAndOptionalArguments) {
  // One object serves both helpers: a plain string, a null, and a string where a boolean is
  // wanted.
  const json::Value args = args_of(R"({"zipPath":"/r.zip","mcUsername":null,"enabled":"yes"})");
  EXPECT_EQ(read_arg<std::string>("upload_support_report", "zipPath", args), "/r.zip");
  // Null and an absent key give the same empty optional, so a caller cannot tell them apart.
  EXPECT_EQ(read_optional_arg<std::string>("upload_support_report", "mcUsername", args), std::nullopt);
  EXPECT_EQ(read_optional_arg<std::string>("upload_support_report", "absent", args), std::nullopt);
  EXPECT_EQ(read_arg<bool>("set_discord_presence_enabled", "enabled", args).error(),
            "invalid args `enabled` for command `set_discord_presence_enabled`: invalid type: string \"yes\", "
            "expected a boolean");
  // Optional excuses only null and absence. A present value of the wrong type is refused with the
  // same wording as for a required argument.
  EXPECT_EQ(read_optional_arg<bool>("x", "enabled", args).error(),
            "invalid args `enabled` for command `x`: invalid type: string \"yes\", expected a boolean");
  // Keys must match in full: encryptedToken does not stand in for encrypted, and the error names
  // the key that was asked for.
  EXPECT_EQ(read_arg<std::string>("decrypt_token", "encrypted", args_of(R"({"encryptedToken":"b"})")).error(),
            "invalid args `encrypted` for command `decrypt_token`: command decrypt_token missing required key "
            "encrypted");
}

// Records holding tokens have no written form at all; the others do.
static_assert(!Writable<AuthState>);
// The launch request carries auth with its accessToken, so the ban has to hold for the enclosing
// record too. As a compile-time check, it stops the build if a written form is ever added.
static_assert(!Writable<LaunchRequest>);
// The profile is part of the launch request but stays writable by itself, so the ban does not
// spread to the parts around auth.
static_assert(Writable<LaunchProfile>);
static_assert(Writable<PathRequest>);

}  // namespace
