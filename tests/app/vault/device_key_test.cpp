// The device key file: created owner-only, reused, replaced only when damaged, never overwritten
// when it cannot be read.
#include "app/vault/device_key.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/log_capture.hpp"
#include "support/umask_for.hpp"
#include "app/vault/token_vault.hpp"
#include "vault_fixture.hpp"

namespace orvex::vault {
namespace {

namespace fs = std::filesystem;

// Exercises the device key file through its whole life: creation, reuse, replacement when its
// length is wrong, and refusal when it cannot be read. Some tests load the key directly, others go
// through token encryption and decryption, which load it from the data folder on each call.
// Results are judged by the returned bytes, the file's mode, the folder's exact contents and the
// captured log lines. Each test object has its own temporary folder, so no key passes from one
// test to another.
std::string bytes_of(const DeviceKey& key) {
  return {reinterpret_cast<const char*>(key.bytes().data()), key.bytes().size()};
}

class DeviceKeyTest : public ::testing::Test, protected test_support::VaultFolder {
 protected:
  std::string file_bytes() const { return orvex::test::read_whole_file(key_path); }
  // Names are sorted because directory iteration has no fixed order. Comparing the whole list then
  // also catches a file that should not be there.
  std::vector<fs::path> folder_entries() const {
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(data)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

constexpr std::string_view kOwnerOnlyLine = "F-3: ACL restrictive appliquée sur .device.key (owner-only).";

TEST_F(DeviceKeyTest, CreatedOnceWithMode0600WhateverTheUmask) {
  // Declared outside the block, with an error as its start value, because the key is used after
  // the capture and the umask guard have ended.
  std::expected<DeviceKey, std::string> first = std::unexpected(std::string("not loaded"));
  {
    // The access rule is put on the temporary before it takes the key's name: once, at creation.
    orvex::test::LogCapture capture;
    // With a umask of 0 the system removes no permission bits, so a mode of 0600 can only come
    // from the code that creates the file.
    const orvex::test::UmaskFor loose(0);
    first = load_device_key(data);
    EXPECT_EQ(capture.messages_at(log::Level::Info), std::vector<std::string>{std::string(kOwnerOnlyLine)});
  }
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(mode_of(key_path), 0600u);
  EXPECT_EQ(file_bytes(), bytes_of(*first));
  EXPECT_EQ(folder_entries(), std::vector<fs::path>{".device.key"});  // no temporary left

  // The second load has to return the stored bytes; a key generated anew would differ.
  auto second = load_device_key(data);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(bytes_of(*second), bytes_of(*first));
}

TEST_F(DeviceKeyTest, GoodKeyIsTightenedAgainAtLoad) {
  // The length is right, so the key must be kept as it is, and only its mode goes from 0644 to
  // 0600.
  const std::string key(32, '\x42');
  dir.write_file("data/.device.key", key);
  fs::permissions(key_path, fs::perms(0644));
  orvex::test::LogCapture capture;
  auto loaded = load_device_key(data);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(bytes_of(*loaded), key);
  EXPECT_EQ(mode_of(key_path), 0600u);
  EXPECT_TRUE(capture.contains(kOwnerOnlyLine));
}

TEST_F(DeviceKeyTest, DamagedKeyIsReplacedAndOldBlobsAreRefused) {
  // 31 and 33 sit on either side of the one valid length, 32. An empty file counts as damaged too,
  // not as absent.
  for (std::size_t length : {0u, 1u, 31u, 33u, 5000u}) {
    SCOPED_TRACE(length);
    // Sealed with the key now in place: the first round creates it, and later rounds use the
    // replacement made in the round before.
    const std::string blob = *encrypt_token("secret", data);
    const std::string damaged(length, '\x07');
    orvex::test::write_whole_file(key_path, damaged);
    fs::permissions(key_path, fs::perms(0644));

    orvex::test::LogCapture capture;
    // Decryption itself replaces the damaged key and then goes on with the new one, so the old
    // blob fails on its tag and not on the key file.
    auto opened = decrypt_token(blob, data);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "Echec dechiffrement: aead error");
    EXPECT_EQ(capture.messages_at(log::Level::Warn),
              std::vector<std::string>{fmt::format(
                  "Clef device invalide ({} octets au lieu de 32) — regeneration. Les jetons chiffres existants "
                  "seront irrecuperables.",
                  length)});
    EXPECT_EQ(file_bytes().size(), 32u);
    EXPECT_EQ(mode_of(key_path), 0600u);
    EXPECT_EQ(folder_entries(), std::vector<fs::path>{".device.key"});
    // The new key is kept: a blob sealed now opens later.
    const std::string fresh = *encrypt_token("again", data);
    // Both calls load the key from the folder, so this holds only if the replacement was really
    // written.
    EXPECT_EQ(decrypt_token(fresh, data).value_or("?"), "again");
  }
}

TEST_F(DeviceKeyTest, UnreadableKeyFileIsReportedAndLeftAsItIs) {
  struct Case {
    const char* name;
    std::function<void(VaultFolder&)> plant;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"a folder where the key should be",
       [](VaultFolder& f) { f.dir.write_file("data/.device.key/inside", "keep me"); },
       "Lecture de la clef: Is a directory (os error 21)"},
      {"a link where the key should be",
       [](VaultFolder& f) {
         // The link's target holds 32 bytes, a valid length for a key, so the refusal is due to
         // the link and not to the content behind it.
         f.dir.write_file("data/elsewhere", std::string(32, 'k'));
         fs::create_symlink("elsewhere", f.key_path);
       },
       "Lecture de la clef: Too many levels of symbolic links (os error 40)"},
      {"the data folder is a file", [](VaultFolder& f) { f.dir.write_file("data", "not a folder"); },
       "Lecture de la clef: Not a directory (os error 20)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case plants its obstacle in a folder of its own, not in the fixture's.
    VaultFolder folder;
    c.plant(folder);
    // Paths and contents before the calls. Folders and links are recorded with an empty text, and
    // links are not followed.
    std::vector<std::pair<fs::path, std::string>> before;
    for (const auto& e : fs::recursive_directory_iterator(folder.dir.path())) {
      before.emplace_back(e.path(),
                          e.is_regular_file() && !e.is_symlink() ? orvex::test::read_whole_file(e.path()) : "");
    }
    for (const char* command : {"load", "encrypt", "decrypt"}) {
      SCOPED_TRACE(command);
      std::string error;
      if (std::string_view(command) == "load") {
        error = load_device_key(folder.data).error();
      } else if (std::string_view(command) == "encrypt") {
        error = encrypt_token("t", folder.data).error();
      } else {
        // The blob must be well formed to get as far as the key: 16 base64 characters give a
        // 12-byte nonce, and 24 with padding give 16 bytes, the size of a bare tag.
        error = decrypt_token(R"({"nonce":"AAAAAAAAAAAAAAAA","ciphertext":"AAAAAAAAAAAAAAAAAAAAAA=="})", folder.data)
                    .error();
      }
      EXPECT_EQ(error, c.expected);
    }
    std::vector<std::pair<fs::path, std::string>> after;
    for (const auto& e : fs::recursive_directory_iterator(folder.dir.path())) {
      after.emplace_back(e.path(),
                         e.is_regular_file() && !e.is_symlink() ? orvex::test::read_whole_file(e.path()) : "");
    }
    EXPECT_EQ(after, before);
  }
}

TEST_F(DeviceKeyTest, CreationSteps) {
  // A leftover temporary of an interrupted creation is cleared first.
  dir.write_file("data/.device.key.tmp", "half");
  ASSERT_TRUE(load_device_key(data));
  EXPECT_EQ(folder_entries(), std::vector<fs::path>{".device.key"});

  struct Case {
    const char* name;
    std::function<fs::path(orvex::test::TempDir&)> plant;  // answers the key path
    std::string expected_start;
  };
  const std::vector<Case> cases = {
      {"parent cannot be made",
       [](orvex::test::TempDir& d) { return d.write_file("file", "x") / "sub" / ".device.key"; },
       "Creation dossier clef: "},
      {"temporary cannot be made",
       [](orvex::test::TempDir& d) {
         // A folder with a file inside occupies the temporary's name, so clearing a leftover does
         // not free it.
         d.write_file("k/.device.key.tmp/inside", "x");
         return d / "k" / ".device.key";
       },
       "Ecriture de la clef: "},
      {"rename refused",
       [](orvex::test::TempDir& d) {
         d.write_file("r/.device.key/inside", "x");
         return d / "r" / ".device.key";
       },
       "Finalisation de la clef: Is a directory (os error 21)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orvex::test::TempDir scratch;
    const fs::path path = c.plant(scratch);
    orvex::test::LogCapture capture;
    // Called directly, because loading would stop earlier: with a folder at the key's path it
    // already fails while reading.
    auto key = create_device_key(path);
    ASSERT_FALSE(key);
    EXPECT_TRUE(key.error().starts_with(c.expected_start)) << key.error();
    EXPECT_FALSE(fs::is_regular_file(path));
    if (std::string_view(c.name) == "rename refused") {
      // A failed rename must not leave the temporary, which holds key bytes, behind.
      EXPECT_FALSE(fs::exists(device_key_temporary_path(path)));
      // The temporary was made owner-only before the rename was tried.
      EXPECT_TRUE(capture.contains(kOwnerOnlyLine));
    }
  }
}

TEST(DeviceKeyPaths, TemporaryNameAndDataFolderFailure) {
  EXPECT_EQ(device_key_temporary_path("/a/.device.key"), fs::path("/a/.device.key.tmp"));
  // A path that ends in a slash has no file name, yet the temporary still gets the key's usual
  // one.
  EXPECT_EQ(device_key_temporary_path("/a/"), fs::path("/a/.device.key.tmp"));

  const platform::DataDir no_home = std::unexpected(std::string("no home"));
  EXPECT_EQ(load_device_key(no_home).error(), "Dossier app_data inaccessible: no home");
  EXPECT_EQ(encrypt_token("t", no_home).error(), "Dossier app_data inaccessible: no home");
  // A blob that cannot be read is refused before the key is looked for.
  EXPECT_TRUE(decrypt_token("{}", no_home).error().starts_with("Echec parsing du blob chiffre: "));
  // This blob parses, so the error now comes from the data folder. Together with the "{}" case it
  // fixes the order: blob first, key second.
  EXPECT_EQ(decrypt_token(R"({"nonce":"AAAAAAAAAAAAAAAA","ciphertext":"AAAAAAAAAAAAAAAAAAAAAA=="})", no_home).error(),
            "Dossier app_data inaccessible: no home");
}

}  // namespace
}  // namespace orvex::vault
