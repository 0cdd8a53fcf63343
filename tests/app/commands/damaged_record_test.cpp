// A damaged install record at rest, under the three commands that read it: the sync and the repair
// set it aside and go on as over an install without one, the verification takes it for none.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "app/commands/sync_fixture.hpp"
#include "support/install_fixture.hpp"
#include "support/log_capture.hpp"
#include "sync/verify/local_install_record.hpp"

namespace orvex::modpack_sync::test {
namespace {

// One way to spoil the record, paired with the check that the set-aside copy still holds exactly
// what was planted.
struct Damage {
  // Becomes part of the generated test name, where googletest accepts only letters, digits and
  // underscores.
  const char* name;
  // Replaces the good record at `record` (`elsewhere` is outside the install, for a link to name).
  std::function<void(const fs::path& record, const fs::path& elsewhere, const std::string& good)> plant;
  // What the set-aside copy must be.
  std::function<void(const fs::path& aside, const fs::path& elsewhere, const std::string& good)> check;
};

void write_bytes(const fs::path& record, std::string_view bytes) {
  fs::remove(record);
  orvex::test::write_whole_file(record, bytes);
}

// The length is given because a zero byte sits inside: a view made from the literal alone would
// stop after five bytes.
constexpr std::string_view kRandomBytes("\x93\x07\xff{\x01\x00\xc3(", 8);

const Damage kDamages[] = {
    {"truncated", [](const fs::path& r, const fs::path&, const std::string& good) { write_bytes(r, good.substr(0, 40)); },
     [](const fs::path& aside, const fs::path&, const std::string& good) {
       EXPECT_EQ(orvex::test::read_whole_file(aside), good.substr(0, 40));
     }},
    {"empty", [](const fs::path& r, const fs::path&, const std::string&) { write_bytes(r, ""); },
     [](const fs::path& aside, const fs::path&, const std::string&) {
       EXPECT_EQ(orvex::test::read_whole_file(aside), "");
     }},
    {"random_bytes", [](const fs::path& r, const fs::path&, const std::string&) { write_bytes(r, kRandomBytes); },
     [](const fs::path& aside, const fs::path&, const std::string&) {
       EXPECT_EQ(orvex::test::read_whole_file(aside), kRandomBytes);
     }},
    {"folder",
     [](const fs::path& r, const fs::path&, const std::string&) {
       fs::remove(r);
       fs::create_directory(r);
       // Makes the folder non-empty, so that setting it aside must carry its contents along.
       orvex::test::write_whole_file(r / "inside", "kept");
     },
     [](const fs::path& aside, const fs::path&, const std::string&) {
       EXPECT_EQ(orvex::test::read_whole_file(aside / "inside"), "kept");
     }},
    // To a good record: followed, it would vouch for the swapped file.
    {"link",
     [](const fs::path& r, const fs::path& elsewhere, const std::string& good) {
       orvex::test::write_whole_file(elsewhere, good);
       fs::remove(r);
       fs::create_symlink(elsewhere, r);
     },
     [](const fs::path& aside, const fs::path& elsewhere, const std::string&) {
       // The link itself must have been moved. A copy of the file it names would have the right
       // content but fail here.
       EXPECT_TRUE(fs::is_symlink(aside));
       EXPECT_EQ(fs::read_symlink(aside), elsewhere);
     }},
};

// Found by googletest through the argument's namespace, so that a failure shows the name and not
// the raw bytes of the struct.
void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

// Runs every kind of damage under every command, 5 times 3 or 15 tests, over the install and
// server of the sync fixture.
class DamagedRecord : public SyncFixture,
                      public ::testing::WithParamInterface<std::tuple<Damage, const char*>> {
 protected:
  const Damage& damage() const { return std::get<0>(GetParam()); }
  std::string command() const { return std::get<1>(GetParam()); }
  fs::path record() const { return root / ".orvex-manifest.json"; }
  fs::path elsewhere() const { return data / "elsewhere.json"; }

  std::vector<fs::path> set_aside_copies() const {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(root)) {
      // Matched by prefix, since the rest of the name is not known in advance. Only the top level
      // of the install is searched, beside the record.
      if (entry.path().filename().string().starts_with(".orvex-manifest.json.unreadable-")) out.push_back(entry.path());
    }
    return out;
  }

  // b.jar changed after the install, keeping its length and its second: the record vouches for it.
  void swap_b_keeping_size_and_time() {
    struct stat before {};
    ASSERT_EQ(::stat((root / b.path).c_str(), &before), 0);
    // Still 3000 bytes, now all "B" instead of "b", so the size cannot give the change away.
    orvex::test::write_whole_file(root / b.path, bytes_of(b.data.size(), 'B'));
    // Writing the file moved its modification time, so the old one is put back as nanoseconds: 10
    // s and 5 ns become 10'000'000'005.
    orvex::test::set_modified_ns(root / b.path, before.st_mtim.tv_sec * 1'000'000'000LL + before.st_mtim.tv_nsec);
  }

  const PackFile a{"a.txt", "alpha"};
  const PackFile b{"mods/b.jar", bytes_of(3000, 'b')};
  // A backslash in the manifest's path: the record must list the file as "config/c.toml".
  const PackFile c{"config\\c.toml", "gamma"};
};

TEST_P(DamagedRecord, SyncAndRepairSetItAsideAndHashEveryFile_VerificationReadsItAsNone) {
  const std::vector<PackFile> files = {a, b, c};
  install("1.0.0", files);
  // Read before any damage, as the plant and check functions need the good text.
  const std::string good = read(".orvex-manifest.json");
  // Shows that the record could be read until now, so a later failure to read it comes from the
  // damage.
  ASSERT_TRUE(verify::read_local_install_manifest(record())) << "the install left a good record";
  // Must follow the install, whose record holds the old size and time. A command that still
  // trusted that record would miss the change in b.jar.
  swap_b_keeping_size_and_time();
  damage().plant(record(), elsewhere(), good);
  const std::string raw = manifest("1.0.0", files);

  // Starts after the setup, so that the counts below include only warnings from the command under
  // test.
  orvex::test::LogCapture capture;
  if (command() == "verify_modpack") {
    const auto before = orvex::test::metadata_snapshot(data.path());
    auto answer = call("verify_modpack", request_json(raw, false));
    ASSERT_TRUE(answer) << answer.error();
    // Size and second match the install, so only hashing can find this file.
    EXPECT_EQ(json::to_compact(*answer->find("corrupted")), R"(["mods/b.jar"])") << "b.jar hashed, not vouched for";
    EXPECT_EQ(json::to_compact(*answer->find("missing")), "[]");
    // Stale files are known only from the earlier record. Taken for none, it can name none.
    EXPECT_EQ(json::to_compact(*answer->find("stale")), "[]");
    EXPECT_EQ(orvex::test::metadata_snapshot(data.path()), before) << "the verification changes nothing";
    EXPECT_TRUE(set_aside_copies().empty());
    // Exactly one, because a verification reads the record once, with or without the fast path.
    ASSERT_EQ(capture.messages_at(log::Level::Warn).size(), 1u);
    EXPECT_NE(capture.messages_at(log::Level::Warn)[0].find("lu comme absent"), std::string::npos);
    // The verification left the damaged record in place, so the checks on a rewritten one do not
    // apply.
    return;
  }

  auto answer = sync(raw, true, command());
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(read(b.path), b.data);
  EXPECT_EQ(server.requests_to(served_path(b.path)).size(), 1u) << "b.jar hashed, found changed, fetched";
  // a.txt was hashed too, but its content still matches, so it is not fetched again.
  EXPECT_TRUE(server.requests_to(served_path(a.path)).empty());

  auto rewritten = verify::read_local_install_manifest(record());
  ASSERT_TRUE(rewritten) << rewritten.error();
  // Reading follows links, so the successful read above does not show that the link was replaced
  // by a real file.
  EXPECT_FALSE(fs::is_symlink(record()));
  EXPECT_EQ(rewritten->files, (std::vector<std::string>{"a.txt", "mods/b.jar", "config/c.toml"}));

  const std::vector<fs::path> copies = set_aside_copies();
  // One copy only: the record is set aside once per run.
  ASSERT_EQ(copies.size(), 1u);
  damage().check(copies[0], elsewhere(), good);
  // Exists only when the link damage was planted.
  if (fs::exists(elsewhere())) {
    EXPECT_EQ(orvex::test::read_whole_file(elsewhere()), good) << "a link's target is never written";
  }
  const auto warnings = capture.messages_at(log::Level::Warn);
  ASSERT_EQ(warnings.size(), 1u);
  // The warning must name the copy, so that a user can find what was set aside.
  EXPECT_NE(warnings[0].find(copies[0].string()), std::string::npos) << warnings[0];

  // The next run reads the new record: nothing to fetch.
  server.clear_requests();
  // The delta request gets a 404, and the run must succeed without it.
  server.route("GET", "/api/manifest/delta", {.status = 404, .body = ""});
  auto again = sync(raw, true, "sync_modpack");
  ASSERT_TRUE(again) << again.error();
  // Zero downloads show that the first run left both the files and the record in order.
  EXPECT_EQ(*again->find("downloadedFiles")->if_u64(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Commands, DamagedRecord,
                         ::testing::Combine(::testing::ValuesIn(kDamages),
                                            ::testing::Values("sync_modpack", "repair_modpack", "verify_modpack")),
                         [](const auto& info) {
                           // Gives names such as "link_sync_modpack", different for each
                           // combination, as googletest requires.
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
                         });

}  // namespace
}  // namespace orvex::modpack_sync::test
