// The argument objects the page sends, one golden file each in tests/fixtures/golden-requests/ (the
// page's own test checks that each of its wrappers sends exactly its file). Here every file is read
// the way its command reads it, `request` through read_arg into the command's record, and no member
// of the file may be one the record skips: reading skips unknown keys, so a misnamed optional field
// would otherwise pass unseen and the host would act as if the page had left it out.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "app/utility/utility_records.hpp"
#include "base/json/parse.hpp"
#include "base/json/value.hpp"
#include "base/records/command_arg.hpp"
#include "base/records/record.hpp"
#include "game/java/java_records.hpp"
#include "game/launch/launch_records.hpp"
#include "support/temp_dir.hpp"
#include "sync/modpack_state/modpack_path_request.hpp"
#include "sync/modpack_sync/sync_records.hpp"
#include "sync/verify/verify_records.hpp"

namespace orvex::records {
namespace {

namespace fs = std::filesystem;

// Reads each request file into its command's record, then walks the raw JSON beside the record's
// field table to find members that the reading skipped. A row of request_cases ties a file to a
// command and to a reader made by reads, which returns an Outcome with the error, the unread paths
// and any further checks. The walk, unread_members, recurses through records, optionals, vectors
// and maps, with Shape telling it which wrapper it faces. The last two tests hold the list against
// the folder and prove that the walk finds wrong names at several depths.
fs::path requests_dir() { return fs::path(ORVEX_TEST_FIXTURES_DIR) / "golden-requests"; }

// Sorts a type into a kind that unread_members can branch on at compile time. Only the three
// wrappers below define Inner, so it may be named only inside their branches.
template <class T>
struct Shape {
  static constexpr int kind = 0;  // a plain value: nothing inside to check
};
template <class T>
struct Shape<std::optional<T>> {
  static constexpr int kind = 1;
  using Inner = T;
};
template <class T>
struct Shape<std::vector<T>> {
  static constexpr int kind = 2;
  using Inner = T;
};
// The comparator is left open so that maps with an ordering of their own match as well; otherwise
// they would count as plain values and go unchecked.
template <class T, class C>
struct Shape<std::map<std::string, T, C>> {
  static constexpr int kind = 3;
  using Inner = T;
};

// Appends the path of every member under `value` that the type T has no field for.
template <class T>
void unread_members(const json::Value& value, const std::string& at, std::vector<std::string>& out);

// Lets the compiler deduce the member's type M from the field's descriptor, which the generic
// lambda below could not name as easily. It relies on the declaration above, as the two functions
// call each other.
template <class R, class M>
void unread_in_field(const Field<R, M>&, const json::Value& value, const std::string& at, std::vector<std::string>& out) {
  unread_members<M>(value, at, out);
}

// `at` is the path so far and grows with each step, by ".key" for a member and "[i]" for an
// element, as in "request.manifest.files[0].platform".
template <class T>
void unread_members(const json::Value& value, const std::string& at, std::vector<std::string>& out) {
  if constexpr (Record<T>) {
    const json::Object* object = value.if_object();
    if (object == nullptr) return;
    for (const auto& [key, member] : *object) {
      bool known = false;
      // Tries every field of the record against this key. A match marks the key as known and
      // descends with that field's own type.
      std::apply(
          [&](const auto&... field) {
            ((field.key == key ? (known = true, unread_in_field(field, member, at + "." + key, out)) : void()), ...);
          },
          table_of<T>().fields);
      // An unknown key is reported once, and nothing beneath it is walked, as there is no type to
      // walk it with.
      if (!known) out.push_back(at + "." + key);
    }
  } else if constexpr (Shape<T>::kind == 1) {
    // A null stands for an absent optional and has no members to check.
    if (!value.is_null()) unread_members<typename Shape<T>::Inner>(value, at, out);
  } else if constexpr (Shape<T>::kind == 2) {
    if (const json::Array* items = value.if_array()) {
      for (std::size_t i = 0; i < items->size(); ++i)
        unread_members<typename Shape<T>::Inner>((*items)[i], at + "[" + std::to_string(i) + "]", out);
    }
  } else if constexpr (Shape<T>::kind == 3) {
    if (const json::Object* entries = value.if_object()) {
      // The keys of a map are data and not field names, so they are never reported; only the
      // values are walked.
      for (const auto& [key, entry] : *entries) unread_members<typename Shape<T>::Inner>(entry, at + "." + key, out);
    }
  }
}

// If `error` is set the other two are empty, because the reader returns before it fills them.
struct Outcome {
  std::optional<std::string> error;  // the read's refusal
  std::vector<std::string> unread;
  std::function<void()> more;  // further checks on the record read
};

using Reader = std::function<Outcome(std::string_view command, const json::Value& args)>;

// Binds the record type and the optional extra checks into a plain Reader. `more` is captured by
// value because the Reader outlives this call.
template <Record T>
Reader reads(std::function<void(const T&)> more = {}) {
  return [more](std::string_view command, const json::Value& args) {
    Outcome outcome;
    auto record = read_arg<T>(command, kRequestArgKey, args);
    if (!record) {
      outcome.error = record.error();
      return outcome;
    }
    // Walks the JSON and not the record, which keeps no trace of the keys that were skipped.
    if (const json::Value* request = args.find(kRequestArgKey)) unread_members<T>(*request, "request", outcome.unread);
    // Takes its own copy of the record, since the local one is gone by the time the test runs
    // these checks.
    if (more) outcome.more = [more, read = *record] { more(read); };
    return outcome;
  };
}

struct RequestCase {
  std::string file;
  std::string command;
  Reader reader;
};

const std::vector<RequestCase>& request_cases() {
  static const std::vector<RequestCase> cases = {
      {"sync_modpack.json", "sync_modpack",
       reads<SyncRequest>([](const SyncRequest& r) {
         EXPECT_TRUE(r.manifestRaw.has_value());
         EXPECT_TRUE(r.deltaUpdates);
         EXPECT_FALSE(r.concurrency.has_value()) << "the page never sets the concurrency";
       })},
      {"repair_modpack.json", "repair_modpack",
       reads<SyncRequest>([](const SyncRequest& r) {
         EXPECT_TRUE(r.manifestRaw.has_value());
         EXPECT_FALSE(r.deltaUpdates);
       })},
      {"verify_modpack.json", "verify_modpack",
       reads<VerifyRequest>([](const VerifyRequest& r) { EXPECT_TRUE(r.manifestRaw.has_value()); })},
      {"resolve_modpack_install_path.json", "resolve_modpack_install_path", reads<ModpackPathRequest>()},
      {"open_directory.json", "open_directory", reads<PathRequest>()},
      {"check_disk_space.json", "check_disk_space", reads<PathRequest>()},
      {"detect_java_runtimes.json", "detect_java_runtimes",
       reads<JavaDetectionRequest>([](const JavaDetectionRequest& r) { EXPECT_TRUE(r.configuredPath.has_value()); })},
      {"install_java_runtime.json", "install_java_runtime", reads<JavaInstallRequest>()},
      {"launch_minecraft.json", "launch_minecraft",
       reads<LaunchRequest>([](const LaunchRequest& r) {
         EXPECT_EQ(r.minMemoryMb, 4096u);
         EXPECT_EQ(r.maxMemoryMb, 8192u);
         EXPECT_TRUE(r.manifestRaw.has_value());
         EXPECT_TRUE(r.javaPath.has_value());
       })},
      {"launch_minecraft.auto-memory.json", "launch_minecraft",
       reads<LaunchRequest>([](const LaunchRequest& r) {
         EXPECT_FALSE(r.minMemoryMb.has_value()) << "automatic memory leaves the sizes to the host";
         EXPECT_FALSE(r.maxMemoryMb.has_value());
         EXPECT_EQ(r.profile.maxMemoryMb, 6144u) << "the profile keeps its own values";
       })},
  };
  return cases;
}

json::Value read_args(const std::string& file) {
  auto parsed = json::parse(test::read_whole_file(requests_dir() / file));
  // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
  // value.
  EXPECT_TRUE(parsed.has_value()) << file << ": " << (parsed ? "" : parsed.error().to_string());
  return parsed ? *parsed : json::Value();
}

TEST(GoldenRequests, EachFileReadsIntoItsCommandsRecordWithNoMemberLeftUnread) {
  for (const RequestCase& c : request_cases()) {
    SCOPED_TRACE(c.file);
    const json::Value args = read_args(c.file);
    const json::Object* object = args.if_object();
    ASSERT_NE(object, nullptr);
    // The walk starts inside `request`, so a second argument beside it would be seen by this check
    // alone.
    EXPECT_EQ(object->size(), 1u) << "an argument object holds its `request` only";
    Outcome outcome = c.reader(c.command, args);
    // Stops before the further checks, which exist only for a record that was read.
    ASSERT_FALSE(outcome.error.has_value()) << *outcome.error;
    EXPECT_EQ(outcome.unread, std::vector<std::string>{});
    if (outcome.more) outcome.more();
  }
}

TEST(GoldenRequests, EveryFileHasItsReader) {
  std::set<std::string> on_disk;
  for (const auto& entry : fs::directory_iterator(requests_dir())) on_disk.insert(entry.path().filename().string());
  std::set<std::string> known;
  for (const RequestCase& c : request_cases()) known.insert(c.file);
  // Fails both for a file that no row reads and for a row without its file.
  EXPECT_EQ(on_disk, known);
}

// The check itself: a misnamed optional member still reads, and only the walk finds it, however deep.
TEST(GoldenRequests, AMisnamedOptionalMemberIsFound) {
  json::Value args = read_args("launch_minecraft.json");
  json::Object& request = *args.if_object()->find("request")->second.if_object();
  // The value is copied under the wrong name before the right one is erased. at() throws if the
  // file lacks the member, so the test cannot pass by changing nothing.
  request["maxMemoryMB"] = request.at("maxMemoryMb");
  request.erase("maxMemoryMb");
  json::Object& profile = *request.at("profile").if_object();
  profile["lastUsed"] = profile.at("lastUsedAt");
  profile.erase("lastUsedAt");
  // Needs at least one file in the manifest of the golden request, and shows that the walk also
  // enters arrays.
  json::Object& file = *(*request.at("manifest").if_object()->at("files").if_array())[0].if_object();
  file["platform"] = file.at("platforms");
  file.erase("platforms");

  const Outcome outcome = reads<LaunchRequest>()("launch_minecraft", args);
  ASSERT_FALSE(outcome.error.has_value()) << *outcome.error;
  // The order is that in which the walk visits the members, manifest before maxMemoryMB before
  // profile, so it depends on how json::Object iterates.
  EXPECT_EQ(outcome.unread,
            (std::vector<std::string>{"request.manifest.files[0].platform", "request.maxMemoryMB", "request.profile.lastUsed"}));
}

}  // namespace
}  // namespace orvex::records
