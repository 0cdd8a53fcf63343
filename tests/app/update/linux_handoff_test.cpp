// The Linux hand-off with real processes: a fake launcher script as the running executable, an
// artifact script that answers --version, a child of the test standing in for the launcher's pid,
// and the real helper swapping them once that child is gone.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/update/launcher_archive.hpp"
#include "app/update/linux_handoff.hpp"
#include "app/update/update_backend.hpp"
#include "app/update/update_backups.hpp"
#include "app/update/update_helper_script.hpp"
#include "app/update/update_install.hpp"
#include "app/update/update_signer.hpp"
#include "base/platform/process_spawn.hpp"
#include "base/codec/hex.hpp"
#include "support/bounded_wait.hpp"
#include "support/tar_writer.hpp"
#include "support/temp_dir.hpp"

#include <openssl/sha.h>

namespace {

using namespace orvex;
using namespace orvex::update;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

// Waits for a state of the file system that the detached helper brings.
void wait_until(const std::function<bool()>& state, const std::string& what) {
  test::wait_for_state(state, what, std::chrono::seconds(120));
}

// A file that is not there reads as empty, so a wait can poll it before the helper or a started
// script has made it, and a test can compare with "" to say nothing was started.
std::string read_or_empty(const fs::path& file) {
  std::error_code error;
  if (!fs::exists(file, error)) return {};
  return test::read_whole_file(file);
}

// A folder that is missing or cannot be listed gives an empty list: the error stops the loop
// instead of throwing. The backup root may therefore not exist yet when a test calls it empty.
// Names are sorted because directory order is unspecified.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A launcher stand-in: answers --version, otherwise notes that it was started.
std::string launcher_script(const std::string& version_command, const fs::path& starts, const std::string& who) {
  // The version command is pasted into the shell line, so it may hold several commands: `echo
  // 2.1.0; exit 3` leaves with 3 before the `exit 0` is reached. Starts are appended, not
  // overwritten, so a second start would give `new\nnew\n` and fail a comparison with `new\n`.
  return fmt::format("#!/bin/sh\nif [ \"$1\" = \"--version\" ]; then {}; exit 0; fi\necho {} >> '{}'\n",
                     version_command, who, starts.string());
}

class LinuxHandoff : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.update_dir = dir / "runtime" / "orvex-update";
    settings.backup_root = dir / "state" / "orvex" / "backup";
    // Only the update folder is made in advance, because `artifact` writes into it; the backup
    // root is left for the hand-off to make.
    fs::create_directories(*settings.update_dir);
    old_launcher = launcher_script("echo 2.0.10", starts, "old");
    exe = write_executable(dir / "app" / "orvex-ulmar-launcher", old_launcher);
  }
  void TearDown() override { end_launcher(); }

  static fs::path write_executable(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    test::write_whole_file(file, text);
    // This gives mode 0750 (0700 for the owner, 040 and 010 for the group), which the swap test
    // later expects on the new executable. Without the execute bit the script could not be run.
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    return file;
  }

  // The offered build as a verified download in the update folder.
  VerifiedUpdate artifact(const std::string& script, const std::string& name = "orvex-2.1.0.tar.gz") {
    // The content is a gzipped tar whatever `name` says, so a refusal of `Setup.ZIP` rests on the
    // name alone. Type '5' is a directory entry in tar.
    const fs::path file = *settings.update_dir / name;
    test::write_tar_gz(file, {{"orvex-2.1.0/", "", '5'},
                              {"orvex-2.1.0/README", "notes"},
                              {"orvex-2.1.0/orvex-ulmar-launcher", script}});
    return {file, test::offer("2.1.0"), "2.0.10"};
  }

  // The launcher's pid: a child of ours, of image name "sleep", that the test ends.
  LauncherProcess launcher() {
    // One child at a time: call `end_launcher()` before asking for another, or the earlier handle
    // is replaced while its process still runs.
    child.emplace(*platform::start_detached("sleep", {"600"}));
    return LauncherProcess{.executable = [this] { return std::expected<fs::path, std::string>(exe); },
                           .pid = child->pid(),
                           .image = "sleep",
                           .quit = [this](int code) { quit_code = code; }};
  }
  void end_launcher() {
    // Waiting after the kill matters: an unreaped child remains as a zombie and its pid still
    // exists, so the helper could go on seeing a launcher. The reset turns a second call into a
    // no-op.
    if (!child) return;
    ::kill(child->pid(), SIGKILL);
    (void)child->wait();
    child.reset();
  }

  fs::path backup_root() const { return *settings.backup_root; }
  std::vector<std::string> staged_beside_exe() const {
    std::vector<std::string> names = names_in(exe.parent_path());
    std::erase(names, "orvex-ulmar-launcher");
    return names;
  }

  test::TempDir dir;
  UpdateSettings settings;
  fs::path starts = dir / "starts";
  std::string old_launcher;
  fs::path exe;
  std::optional<platform::ChildProcess> child;
  // Empty until the hand-off asks to quit, which sets a refusal apart from a quit with code 0.
  std::optional<int> quit_code;
};

TEST_F(LinuxHandoff, SwapsOnceTheLauncherHasGone) {
  const std::string new_launcher = launcher_script("echo 2.1.0", starts, "new");
  auto handed = hand_off_linux(artifact(new_launcher), settings, launcher());
  ASSERT_TRUE(handed) << handed.error();
  EXPECT_EQ(quit_code, 0);
  EXPECT_THAT(names_in(*settings.update_dir), ::testing::Contains(::testing::StartsWith("orvex-update-")));
  // Nothing moves while the launcher runs.
  EXPECT_EQ(test::read_whole_file(exe), old_launcher);
  end_launcher();
  // Both conditions are needed: the new launcher may note its start before the helper has finished
  // removing the backup. The log lies in the same root, so an empty listing means it is gone as
  // well.
  wait_until([&] { return read_or_empty(starts) == "new\n" && names_in(backup_root()).empty(); },
             "the new launcher started and the backup removed");
  EXPECT_EQ(test::read_whole_file(exe), new_launcher);
  EXPECT_TRUE(staged_beside_exe().empty());
  struct stat info {};
  ASSERT_EQ(::stat(exe.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0750u);  // the old executable's mode
  EXPECT_EQ(read_or_empty(starts), "new\n");
}

TEST_F(LinuxHandoff, ABuildThatNamesAnotherVersionIsRefusedBeforeAnythingChanges) {
  struct Case {
    std::string version_command, detail;
  };
  const std::vector<Case> cases = {
      {"echo 2.0.9", "it is version \"2.0.9\", not \"2.1.0\""},
      {"echo 2.1.0.1", "it is version \"2.1.0.1\", not \"2.1.0\""},  // beginning with the offer is not enough
      {"echo 2.1.0; exit 3", "--version ended with code 3"},
  };
  for (const auto& c : cases) {
    auto handed = hand_off_linux(artifact(launcher_script(c.version_command, starts, "new")), settings, launcher());
    ASSERT_FALSE(handed) << c.detail;
    EXPECT_EQ(handed.error(),
              "Installation Linux impossible: Nouvel exécutable refusé (" + c.detail + ") : rien n'a été modifié.");
    EXPECT_EQ(test::read_whole_file(exe), old_launcher);
    EXPECT_TRUE(staged_beside_exe().empty());
    EXPECT_THAT(names_in(*settings.update_dir), ::testing::ElementsAre("orvex-2.1.0.tar.gz"));  // no helper
    EXPECT_TRUE(names_in(backup_root()).empty());
    EXPECT_FALSE(quit_code);
    end_launcher();
  }
}

TEST_F(LinuxHandoff, RollsBackWhenTheSwappedBuildNamesAnotherVersion) {
  // Right for the launcher's own check, wrong for the helper's.
  const fs::path answered = dir / "answered";
  // The first `--version` finds no marker, creates it and answers 2.1.0; the next finds it and
  // answers 2.1.0.1. The launcher's own check must therefore ask no more than once, or the refusal
  // would come before the swap. `{0}` puts the same marker path in twice.
  const std::string fickle = launcher_script(
      fmt::format("if [ -e '{0}' ]; then echo 2.1.0.1; else : > '{0}'; echo 2.1.0; fi", answered.string()), starts,
      "new");
  auto handed = hand_off_linux(artifact(fickle), settings, launcher());
  ASSERT_TRUE(handed) << handed.error();
  end_launcher();
  wait_until([&] { return read_or_empty(starts) == "old\n"; }, "the old launcher started again");
  EXPECT_EQ(test::read_whole_file(exe), old_launcher);
  const auto kept = names_in(backup_root());
  ASSERT_EQ(kept.size(), 2u);  // the backup folder and its log stay
  const fs::path log = backup_root() / (kept[0].ends_with(".log") ? kept[0] : kept[1]);
  wait_until([&] { return read_or_empty(log).find("version mismatch, rolling back") != std::string::npos; },
             "the rollback logged");
  // A version that only begins with the one offered is another version.
  EXPECT_THAT(read_or_empty(log), HasSubstr("installed version=2.1.0.1 expected=2.1.0"));
  EXPECT_TRUE(staged_beside_exe().empty());
}

TEST_F(LinuxHandoff, GivesUpWhileTheLauncherStillRuns) {
  // The child is not ended before the checks, so the helper uses up its tries; two keep that wait
  // short.
  settings.helper_wait_tries = 2;
  auto handed = hand_off_linux(artifact(launcher_script("echo 2.1.0", starts, "new")), settings, launcher());
  ASSERT_TRUE(handed) << handed.error();
  wait_until([&] { return staged_beside_exe().empty(); }, "the new executable removed");
  EXPECT_EQ(test::read_whole_file(exe), old_launcher);
  EXPECT_EQ(read_or_empty(starts), "");
  std::string log;
  // The listing may hold a backup folder besides the log, so the suffix picks the file. It is read
  // as soon as the staged executable is gone, so the test relies on the helper logging before it
  // removes that.
  for (const auto& name : names_in(backup_root()))
    if (name.ends_with(".log")) log = read_or_empty(backup_root() / name);
  EXPECT_EQ(log, "launcher still alive at deadline, aborting install (will retry next launch)\n");
}

TEST_F(LinuxHandoff, Refusals) {
  const std::string good = launcher_script("echo 2.1.0", starts, "new");
  const std::string bin = std::string(settings.website_url);
  struct Case {
    std::string what;
    std::function<void()> arrange;
    std::string name;
    std::string want;
  };
  const fs::path odd_folder = dir / "odd\nfolder";
  // The format message shows the last extension in lower case, so `Setup.ZIP` gives `.zip`, and a
  // name without a dot leaves a bare `.`. No case may leave a backup or a helper behind.
  const std::vector<Case> cases = {
      {"a line feed in the folder name",
       [&] { exe = write_executable(odd_folder / "orvex-ulmar-launcher", old_launcher); }, "orvex-2.1.0.tar.gz",
       "Installation Linux impossible: Mise à jour Linux impossible : une valeur du script (NEW) contient des "
       "caractères incompatibles."},
      // No user, root included, may create a file in a process folder of /proc.
      {"a folder we cannot write to", [&] { exe = "/proc/self/comm"; }, "orvex-2.1.0.tar.gz",
       "Installation Linux impossible: Le dossier du launcher n'est pas modifiable (/proc/self) : réinstallez-le dans "
       "un dossier personnel ou téléchargez la nouvelle version sur " + bin + "."},
      {"the fallback name", [] {}, "orvex-update.bin",
       "Installation Linux impossible: Format de mise à jour Linux non supporté: .bin — attendu .tar.gz"},
      {"no extension", [] {}, "orvex-update", "Installation Linux impossible: Format de mise à jour Linux non supporté: . — attendu .tar.gz"},
      {"another archive", [] {}, "Setup.ZIP", "Installation Linux impossible: Format de mise à jour Linux non supporté: .zip — attendu .tar.gz"},
  };
  for (const auto& c : cases) {
    const fs::path original = exe;
    c.arrange();
    auto handed = hand_off_linux(artifact(good, c.name), settings, launcher());
    ASSERT_FALSE(handed) << c.what;
    EXPECT_EQ(handed.error(), c.want) << c.what;
    EXPECT_FALSE(quit_code) << c.what;
    EXPECT_TRUE(names_in(backup_root()).empty()) << c.what;
    EXPECT_THAT(names_in(*settings.update_dir), ::testing::ElementsAre(c.name)) << c.what;
    if (exe.parent_path() != "/proc/self") {
      EXPECT_TRUE(staged_beside_exe().empty()) << c.what;
    }
    end_launcher();
    // The next round lists the update folder and expects just its own archive.
    fs::remove(*settings.update_dir / c.name);
    exe = original;
  }
  LauncherProcess nameless = launcher();
  nameless.image.clear();
  EXPECT_EQ(hand_off_linux(artifact(good), settings, nameless).error(),
            "Installation Linux impossible: Mise à jour Linux impossible : une valeur du script (IMG) contient des "
            "caractères incompatibles.");
  end_launcher();
  LauncherProcess lost = launcher();
  lost.executable = [] { return std::expected<fs::path, std::string>(std::unexpected("No such file or directory (os error 2)")); };
  EXPECT_EQ(hand_off_linux(artifact(good), settings, lost).error(), "current_exe: No such file or directory (os error 2)");
}

TEST_F(LinuxHandoff, TheArchiveMustHoldOneLauncher) {
  struct Case {
    std::string what;
    std::vector<test::Member> items;
    std::string want;  // empty: taken
  };
  // The launcher counts only as a regular file exactly one folder deep, after a leading `./` is
  // dropped. So the root copy, the one under `a/b` and the link all give the missing message. `a/`
  // and `b/` together are two matches, and 101 bytes go over the cap of 100 passed below by one.
  const std::vector<Case> cases = {
      {"top folder with ./", {{"./orvex/orvex-ulmar-launcher", "bin"}}, ""},
      {"missing", {{"orvex/other", "bin"}, {"orvex-ulmar-launcher", "bin"}, {"a/b/orvex-ulmar-launcher", "bin"}},
       "no <folder>/orvex-ulmar-launcher in the archive"},
      {"only a link", {{.path = "orvex/orvex-ulmar-launcher", .type = '2', .link_target = "/bin/sh"}}, "no <folder>/orvex-ulmar-launcher in the archive"},
      {"doubled", {{"a/orvex-ulmar-launcher", "one"}, {"b/orvex-ulmar-launcher", "two"}}, "b/orvex-ulmar-launcher appears twice"},
      {"over the cap", {{"a/orvex-ulmar-launcher", std::string(101, 'z')}}, "a/orvex-ulmar-launcher holds more than 100 bytes"},
  };
  for (const auto& c : cases) {
    const fs::path archive = test::write_tar_gz(dir / "a.tar.gz", c.items);
    const fs::path target = dir / "new";
    auto extracted = extract_launcher_executable(archive, target, 0750, 100);
    if (c.want.empty()) {
      ASSERT_TRUE(extracted) << c.what << ": " << extracted.error().text;
      EXPECT_EQ(test::read_whole_file(target), "bin");
      // Without this, the next refused case would find this file and fail its check that no target
      // exists.
      fs::remove(target);
      continue;
    }
    ASSERT_FALSE(extracted) << c.what;
    EXPECT_EQ(extracted.error().kind, ArchiveFailure::Kind::invalid) << c.what;
    EXPECT_EQ(extracted.error().text, c.want) << c.what;
    // In the doubled case the first copy comes before the error, so anything already written must
    // be taken away again.
    EXPECT_FALSE(fs::exists(target)) << c.what;
  }
  test::write_whole_file(dir / "plain.tar.gz", "not gzip at all");
  auto unreadable = extract_launcher_executable(dir / "plain.tar.gz", dir / "new", 0750, 100);
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().kind, ArchiveFailure::Kind::invalid);
  EXPECT_FALSE(fs::exists(dir / "new"));
}

TEST(UpdateBackups, KeepsTheTwoNewestFolders) {
  test::TempDir root;
  const auto make = [&](const std::string& name, std::int64_t second) {
    const fs::path folder = root.make_dir(name);
    test::write_whole_file(folder / "orvex-ulmar-launcher", "x");
    // Set last, because writing a file into the folder changes the folder's own modification time.
    test::set_modified_ns(folder, second * 1'000'000'000);
  };
  make("1-oldest", 100);
  make("2-middle", 200);
  make("3-newest", 300);
  test::TempDir outside;
  const fs::path elsewhere = outside.make_dir("target");
  // A link to a folder is neither counted nor removed. Keeping two of the three real folders
  // removes just the one dated 100, and its log file stays behind.
  fs::create_directory_symlink(elsewhere, root / "4-link");
  test::set_modified_ns(root / "4-link", 50);
  root.write_file("1-oldest.log", "kept");
  prune_update_backups(root.path(), 2);
  EXPECT_EQ(names_in(root.path()), (std::vector<std::string>{"1-oldest.log", "2-middle", "3-newest", "4-link"}));
  EXPECT_TRUE(fs::exists(elsewhere));
  prune_update_backups(root / "missing", 2);  // nothing to list: nothing happens
}

TEST(UpdateHelperScript, HoldsNoValue) {
  const std::string_view script = update_helper_script();
  EXPECT_TRUE(script.starts_with("#!/bin/sh\n"));
  // Each parameter is read once, from its position, and used only quoted.
  for (std::size_t i = 0; i < std::size(kHelperParameters); ++i) {
    // The first table entry must appear as its name followed by `=$1` and a line end. In sh `$10`
    // means `$1` followed by a 0, so this form holds for nine parameters at most.
    EXPECT_THAT(std::string(script), HasSubstr(fmt::format("{}=${}\n", kHelperParameters[i], i + 1)));
  }
  EXPECT_EQ(std::string(script).find("eval"), std::string::npos);
  EXPECT_TRUE(is_safe_script_value("/home/joueur/Jeux/Orvex é"));
  // Control characters and bytes that are not valid UTF-8 are refused, while the space and the
  // accented letter above pass. The length 3 is needed because building a string from a plain
  // literal would stop at the zero byte.
  for (const std::string& bad : std::vector<std::string>{"a\nb", "a\rb", std::string("a\0b", 3), "a\x7f", "a\x1b[0m", "\xff"}) {
    EXPECT_FALSE(is_safe_script_value(bad)) << bad;
  }
  EXPECT_EQ(handoff_tag().size(), 16u);
  EXPECT_NE(handoff_tag(), handoff_tag());
}

// The whole command body on the loopback backend: download, checks, hand-off, quit, swap.
TEST_F(LinuxHandoff, InstallUpdateEndToEnd) {
  test::UpdateBackend backend;
  UpdateSettings full = backend.settings(dir);
  // These point back to the fixture's folders, so that `artifact` and `backup_root()` look where
  // the command works.
  full.update_dir = settings.update_dir;
  full.backup_root = settings.backup_root;
  const std::string new_launcher = launcher_script("echo 2.1.0", starts, "new");
  const VerifiedUpdate made = artifact(new_launcher);
  const std::string archive = test::read_whole_file(made.file);
  backend.server().route("GET", "/dl/orvex-2.1.0.tar.gz", test::HttpsTestServer::Response{.body = archive});
  // The route has no query while the offered address has one, so the `.tar.gz` check must see the
  // path without `?token=abc`.
  records::ServerUpdate update = test::offer("2.1.0", backend.cdn("/dl/orvex-2.1.0.tar.gz?token=abc"), "");
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(archive.data()), archive.size(), digest);
  // Set before the update is handed to the signer, since a later change would not be part of what
  // was signed.
  update.sha256 = codec::encode_hex(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
  backend.offer(test::UpdateSigner::fixture().signed_update(update));
  std::atomic<bool> in_progress{false};  // this one stays taken
  auto installed = install_update(full, platform::DataDir{dir / "data"}, launcher(), in_progress);
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(quit_code, 0);
  EXPECT_EQ(installed->version, "2.1.0");
  end_launcher();
  wait_until([&] { return read_or_empty(starts) == "new\n" && names_in(backup_root()).empty(); },
             "the new launcher started and the backup removed");
  EXPECT_EQ(test::read_whole_file(exe), new_launcher);
  // The launcher is on its way out: no second install starts in what is left of it.
  EXPECT_TRUE(in_progress);
  // The flag is still true from the first call, so this one is refused. Its child is ended by
  // `TearDown`.
  EXPECT_EQ(install_update(full, platform::DataDir{dir / "data"}, launcher(), in_progress).error(),
            "Mise à jour déjà en cours");
}

}  // namespace

namespace {

// The helper on its own, for the ways out the hand-off tests do not reach: the launcher is gone
// from the start (a child of ours, already reaped), and each case sets the files up differently.
TEST(UpdateHelperScript, WaysOut) {
  auto gone = platform::start_detached("true", {});
  ASSERT_TRUE(gone);
  // Taken before the wait, which reaps the child and frees the pid.
  const pid_t pid = gone->pid();
  ASSERT_EQ(gone->wait(), 0);

  struct Case {
    std::string what;
    std::string new_answer;  // empty: no new executable at all
    bool backup = true;
    int code;
    std::string exe_after, started, log;
  };
  // In order the helper ends with 0, 1, 2 and 3. With no new file the rename fails and the old
  // launcher starts. An answer of 2.1.1 instead of 2.1.0 forces a rollback, and without a usable
  // backup the wrong build stays in place: exit 3, `echo new` in the executable, nothing noted as
  // started.
  const std::vector<Case> cases = {
      {"installed", "2.1.0", true, 0, "new", "new\n", ""},
      {"rename failed", "", true, 1, "old", "old\n", "rename failed, starting the current launcher\n"},
      {"rolled back", "2.1.1", true, 2, "old", "old\n",
       "installed version=2.1.1 expected=2.1.0\nversion mismatch, rolling back\n"},
      {"restore failed", "2.1.1", false, 3, "new", "",
       "installed version=2.1.1 expected=2.1.0\nversion mismatch, rolling back\nrestore failed, launching from backup\n"},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    const fs::path starts = dir / "starts";
    const auto executable = [&](const fs::path& file, const std::string& version, const std::string& who) {
      fs::create_directories(file.parent_path());
      test::write_whole_file(file, launcher_script("echo " + version, starts, who));
      fs::permissions(file, fs::perms::owner_all);
    };
    const fs::path exe = dir / "app" / "orvex-ulmar-launcher";
    const fs::path new_exe = dir / "app" / ".orvex-ulmar-launcher.new-1-x";
    const fs::path backup_dir = dir / "backup" / "1-x";
    const fs::path backup_exe = backup_dir / "orvex-ulmar-launcher";
    const fs::path log = dir / "backup" / "1-x.log";
    executable(exe, "2.0.10", "old");
    if (!c.new_answer.empty()) executable(new_exe, c.new_answer, "new");
    if (c.backup) {
      executable(backup_exe, "2.0.10", "old");
    } else {
      fs::create_directories(backup_exe);  // a folder where the copy should be: nothing to restore from
    }
    const fs::path script = dir.write_file("helper.sh", std::string(update_helper_script()));
    // Started as the hand-off starts it: in a session of its own, so that what it starts outlives it.
    auto helper = platform::start_detached("/bin/sh", {script.string(), new_exe.string(), exe.string(),
                                                       backup_dir.string(), backup_exe.string(), std::to_string(pid),
                                                       "true", "2.1.0", log.string(), "600"});
    ASSERT_TRUE(helper) << c.what << ": " << helper.error();
    // Waiting for the helper's end settles the executable, the log and the folders, so these are
    // checked at once.
    EXPECT_EQ(helper->wait(), c.code) << c.what;
    EXPECT_THAT(test::read_whole_file(exe), HasSubstr("echo " + c.exe_after)) << c.what;
    // The started launcher runs on its own and may write later than the helper ends, hence the
    // wait.
    if (!c.started.empty()) wait_until([&] { return read_or_empty(starts) == c.started; }, c.what + " started");
    EXPECT_EQ(read_or_empty(log), c.log) << c.what;
    EXPECT_EQ(fs::exists(backup_dir), c.code != 0) << c.what;  // kept for every way but success
    EXPECT_FALSE(fs::exists(new_exe)) << c.what;
  }
}

}  // namespace
