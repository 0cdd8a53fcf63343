/*
 * Checks what is prepared in the game folder before a launch: the player's options.txt and the
 * multiplayer list servers.dat. The two follow opposite rules. Options are merged into an existing
 * file, filling in missing keys and correcting certain values, while a server list is written only
 * when there is none. The tests compare whole file contents in temporary folders, unpacking the
 * server list first, and a last test checks the string tag writer on its own.
 */
#include "game/launch/game_files.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include "support/log_capture.hpp"
#include "orvex/build_settings.hpp"
#include "support/temp_dir.hpp"

namespace orvex::launch {
namespace {

// This is the whole file when none existed. Its order matters for the merge as well: keys missing
// from an existing file are appended in this sequence.
constexpr std::string_view kDefaults =
    "lang:fr_fr\nsoundCategory_music:0.0\nguiScale:2\nautoJump:false\ntutorialStep:none\nskipMultiplayerWarning:true\n";

// Window bits of 31 are 15 for the largest window plus 16, which makes zlib accept only the gzip
// format. Z_FINISH has to reach the end in one call, so the unpacked text must fit the 64 KiB
// buffer. Z_STREAM_END also means that the checksum in the gzip trailer matched.
std::string inflate_gzip(std::string_view bytes) {
  z_stream stream{};
  EXPECT_EQ(inflateInit2(&stream, 31), Z_OK);
  std::string out(64 * 1024, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  inflateEnd(&stream);
  return out;
}

TEST(ApplyDefaultOptions, AddsAndCorrectsDefaultsAndLeavesOtherLinesAlone) {
  struct Case {
    const char* what;
    std::optional<std::string> before;
    std::string after;
  };
  // Only certain values are corrected: "en_us" becomes "fr_fr" and a guiScale of 0 becomes 2,
  // while "de_de", a guiScale of 3 or 4 and a music volume of 1.0 stay as the player's choice. A
  // last line without a newline, such as "b:2", gets one before anything is appended.
  const Case cases[] = {
      {"no file", std::nullopt, std::string(kDefaults)},
      {"empty file", "", std::string(kDefaults)},
      {"lang replaced in place",
       "a:1\nlang: en_us \nb:2",
       "a:1\nlang:fr_fr\nb:2\nsoundCategory_music:0.0\nguiScale:2\nautoJump:false\ntutorialStep:none\n"
       "skipMultiplayerWarning:true\n"},
      {"another language kept", "lang:de_de\n",
       "lang:de_de\nsoundCategory_music:0.0\nguiScale:2\nautoJump:false\ntutorialStep:none\nskipMultiplayerWarning:true\n"},
      {"key compared with its case", "guiscale:0\nguiScale:0\nguiScale:4\n",
       "guiscale:0\nguiScale:2\nguiScale:4\nlang:fr_fr\nsoundCategory_music:0.0\nautoJump:false\ntutorialStep:none\n"
       "skipMultiplayerWarning:true\n"},
      {"CRLF becomes LF",
       "lang:fr_fr\r\nsoundCategory_music:1.0\r\nguiScale:3\r\nautoJump:true\r\ntutorialStep:x\r\nskipMultiplayerWarning:false\r\n",
       "lang:fr_fr\nsoundCategory_music:1.0\nguiScale:3\nautoJump:true\ntutorialStep:x\nskipMultiplayerWarning:false\n"},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    // No value means no file at all, which is a different row from an empty file.
    if (c.before) dir.write_file("options.txt", *c.before);
    ASSERT_TRUE(apply_default_options(dir.path()).has_value()) << c.what;
    EXPECT_EQ(dir.read_file("options.txt"), c.after) << c.what;
  }
}

TEST(ApplyDefaultOptions, ReplacesTheFileWholeAndRefusesWhatItCannotRead) {
  test::TempDir dir;
  dir.write_file("options.txt", "lang:en_us\n");
  // The second name keeps pointing at the old file's data. Writing in place would change the text
  // under both names; putting a new file under the name changes only options.txt.
  std::filesystem::create_hard_link(dir / "options.txt", dir / "taken-before.txt");
  ASSERT_TRUE(apply_default_options(dir.path()).has_value());
  // A new file took the name: a crash mid-write could not have cut the player's options short.
  EXPECT_EQ(dir.read_file("taken-before.txt"), "lang:en_us\n");
  EXPECT_THAT(dir.read_file("options.txt"), ::testing::StartsWith("lang:fr_fr\n"));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()) == false);
  // No temporary file may stay behind after the replacement.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_THAT(entry.path().filename().string(), ::testing::AnyOf("options.txt", "taken-before.txt"));
  }

  test::TempDir latin1;
  // The byte 0xE7 followed by "a" is not valid UTF-8. The literal is split because the hex escape
  // would otherwise take the "a" as another digit. The refusal leaves the file byte for byte as it
  // was, its CRLF included.
  const std::string bytes = "lang:fran\xe7" "ais\r\n";
  latin1.write_file("options.txt", bytes);
  auto refused = apply_default_options(latin1.path());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().outermost(), "Lecture " + (latin1 / "options.txt").string());
  EXPECT_EQ(latin1.read_file("options.txt"), bytes);

  test::TempDir folder;
  // A folder under the file's name exists but cannot be read as text, so it is reported as a read
  // error and not treated as a missing file.
  folder.make_dir("options.txt/x");
  auto unreadable = apply_default_options(folder.path());
  ASSERT_FALSE(unreadable.has_value());
  EXPECT_EQ(unreadable.error().outermost(), "Lecture " + (folder / "options.txt").string());

  test::TempDir blocked;
  blocked.write_file("game", "a file where the game folder should be");
  auto no_dir = apply_default_options(blocked / "game");
  ASSERT_FALSE(no_dir.has_value());
  EXPECT_EQ(no_dir.error().outermost(), "mkdir " + (blocked / "game").string());
}

TEST(EnsureDefaultServerEntry, WritesOneGzipMemberWithTheDefaultServer) {
  test::TempDir dir;
  test::LogCapture capture;
  ASSERT_TRUE(ensure_default_server_entry(dir.path()).has_value());
  const auto bytes = dir.read_file("servers.dat");
  // The length is given because the zero bytes would end a plain C string early. Fixed header
  // bytes mean that the same list gives the same start of file at any time.
  const std::string header("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
  EXPECT_EQ(bytes.substr(0, 10), header);
  // Each text is preceded by its length in two bytes, such as 0x0b for the 11 letters of "Orvex
  // Ulmar". "acceptTextures" is a literal of its own because the escape before it would read its
  // first letters as hex digits. The total of 80 keeps the closing zero bytes.
  const std::string document(
      "\x0a\x00\x00"
      "\x09\x00\x07servers"
      "\x0a\x00\x00\x00\x01"
      "\x08\x00\x04name\x00\x0bOrvex Ulmar"
      "\x08\x00\x02ip\x00\x0fplay.orvex.test"
      "\x01\x00\x0e"
      "acceptTextures\x01"
      "\x00\x00",
      80);
  // The address and its length are spelled out in the bytes above, so another build setting fails
  // here with a clear cause.
  EXPECT_EQ(build::default_server_address, "play.orvex.test");
  EXPECT_EQ(inflate_gzip(bytes), document);
  EXPECT_TRUE(capture.contains("Serveur Orvex Ulmar ajouté à la liste multijoueur par défaut: play.orvex.test"));
}

TEST(EnsureDefaultServerEntry, AnExistingListIsNeverTouched) {
  // The file's presence alone decides: an empty, damaged or cut-off list is kept as it is, with
  // success returned and nothing logged.
  for (const std::string before : {"", "damaged", "\x1f\x8b"}) {
    test::TempDir dir;
    dir.write_file("servers.dat", before);
    test::LogCapture capture;
    ASSERT_TRUE(ensure_default_server_entry(dir.path()).has_value());
    EXPECT_EQ(dir.read_file("servers.dat"), before);
    EXPECT_TRUE(capture.lines().empty());
  }
}

TEST(NbtWriteStringTag, LengthsAreBigEndian) {
  std::string buffer;
  // 300 is 0x012c, so both length bytes differ from zero and a swapped order would show. The seven
  // bytes ahead of the value are one for the type, two for the name's length, two for "ip" and two
  // for the value's length.
  nbt_write_string_tag(buffer, "ip", std::string(300, 'a'));
  EXPECT_EQ(buffer.substr(0, 7), std::string("\x08\x00\x02ip\x01\x2c", 7));
  EXPECT_EQ(buffer.size(), 7u + 300u);
}

}  // namespace
}  // namespace orvex::launch
