/*
 * Prepares two files in the game folder before play: options.txt with default settings, and
 * servers.dat with one server entry. The options are read into lines, completed or adjusted, and
 * written back on each successful call, whereas servers.dat is created just when nothing has that
 * name. Its content is assembled as binary NBT, compressed to gzip in memory, then written. Both
 * files go through make_parent and an atomic write, in that order.
 */
#include "game/launch/game_files.hpp"

#include <fmt/format.h>
#include <zlib.h>

#include <memory>
#include <system_error>

#include "base/error/try.hpp"
#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "base/platform/atomic_file.hpp"
#include "base/platform/os_error.hpp"
#include "base/platform/read_file.hpp"
#include "base/text/path_text.hpp"
#include "base/text/split.hpp"
#include "base/text/unicode_trim.hpp"
#include "orvex/build_settings.hpp"
#include "game/launch/launch_text.hpp"

namespace orvex::launch {

namespace {

// The colon must follow the key directly, so "lang" does not match "language:x". The size test
// keeps the index within the line.
bool starts_with_key(std::string_view line, std::string_view key) {
  return line.size() > key.size() && line.starts_with(key) && line[key.size()] == ':';
}

std::expected<void, error::ContextError> make_parent(const std::filesystem::path& file) {
  const auto parent = file.parent_path();
  std::error_code ec;
  std::filesystem::create_directories(parent, ec);
  if (ec) return std::unexpected(error::ContextError(fmt::format("mkdir {}", text::lossy_path_text(parent)),
                                                     platform::os_error_text(ec)));
  return {};
}

// High byte first, as NBT requires: 300 becomes 0x01 0x2C. Values must not exceed 65535, since two
// bytes are all that is written.
void put_u16(std::string& out, std::size_t value) {
  out.push_back(static_cast<char>((value >> 8) & 0xff));
  out.push_back(static_cast<char>(value & 0xff));
}

// Frees zlib's state on every way out of gzip_compress. The open flag is set after deflateInit2
// succeeds, so deflateEnd is not run on a stream that was never set up. It must not be copied,
// because zlib's state points back to its z_stream.
struct DeflateStream {
  z_stream stream{};
  bool open = false;
  ~DeflateStream() {
    if (open) deflateEnd(&stream);
  }
};

}  // namespace

// A line with the key counts as present even when its value is empty, so "lang:" is left alone.
void set_option_default(std::vector<std::string>& lines, std::string_view key, std::string_view value) {
  for (const auto& line : lines) {
    if (line.starts_with(key) && line.size() > key.size() && line[key.size()] == ':') return;
  }
  lines.push_back(fmt::format("{}:{}", key, value));
}

// The value is compared without surrounding blanks: "lang: en_us " becomes "lang:fr_fr", while
// "lang:de_de" stays. Each line with the key is examined, so duplicates are changed too.
void replace_option_value(std::vector<std::string>& lines, std::string_view key, std::string_view old_value,
                          std::string_view new_value) {
  for (auto& line : lines) {
    if (!starts_with_key(line, key)) continue;
    if (text::trim_unicode_whitespace(std::string_view(line).substr(key.size() + 1)) == old_value) {
      line = fmt::format("{}:{}", key, new_value);
    }
  }
}

std::expected<void, error::ContextError> apply_default_options(const std::filesystem::path& game_dir) {
  const auto path = game_dir / "options.txt";
  const auto shown = text::lossy_path_text(path);
  std::vector<std::string> lines;
  // Without a readable file the list stays empty, and the result consists of the defaults alone.
  if (metadata_readable(path)) {
    const auto bytes = ORVEX_TRY_CONTEXT(fmt::format("Lecture {}", shown), platform::read_whole_file(path));
    // Refused before anything is written, so a file that cannot be read as text keeps its content.
    if (!text::is_valid_utf8(bytes)) {
      return std::unexpected(error::ContextError(fmt::format("Lecture {}", shown), "stream did not contain valid UTF-8"));
    }
    for (const std::string_view line : text::split_lines(bytes)) lines.emplace_back(line);
  }
  set_option_default(lines, "lang", "fr_fr");
  // Runs on each call, not just the first: a stored "en_us" is turned into "fr_fr" again, as
  // "guiScale:0" is into 2. Other stored values, such as "guiScale:3", are kept.
  replace_option_value(lines, "lang", "en_us", "fr_fr");
  set_option_default(lines, "soundCategory_music", "0.0");
  set_option_default(lines, "guiScale", "2");
  replace_option_value(lines, "guiScale", "0", "2");
  set_option_default(lines, "autoJump", "false");
  set_option_default(lines, "tutorialStep", "none");
  set_option_default(lines, "skipMultiplayerWarning", "true");

  std::string text;
  for (const auto& line : lines) {
    text += line;
    text += '\n';
  }
  ORVEX_TRY(make_parent(path));
  ORVEX_TRY_CONTEXT(fmt::format("write {}", shown), platform::write_file_atomically(path, text));
  return {};
}

// Writes the type byte, the name's length and bytes, then the value's length and bytes. For the
// name "ip" the tag begins 08 00 02 69 70.
void nbt_write_string_tag(std::string& buffer, std::string_view name, std::string_view value) {
  buffer.push_back('\x08');
  put_u16(buffer, name.size());
  buffer.append(name);
  put_u16(buffer, value.size());
  buffer.append(value);
}

std::string default_servers_nbt(std::string_view server_address) {
  std::string doc;
  // The explicit lengths in these calls are needed because the literals contain zero bytes, at
  // which a plain append would stop.
  doc.append("\x0a\x00\x00", 3);
  // The last two bytes are the length of "servers", 7. The name and its length must change
  // together, as must 0x0e, 14, and "acceptTextures" below.
  doc.append("\x09\x00\x07", 3);
  doc.append("servers");
  doc.push_back('\x0a');
  // The list holds one entry, counted in four bytes, high byte first. Its elements are compounds
  // without a name of their own, so the entry's tags follow directly.
  doc.append("\x00\x00\x00\x01", 4);
  nbt_write_string_tag(doc, "name", "Orvex Ulmar");
  nbt_write_string_tag(doc, "ip", server_address);
  doc.append("\x01\x00\x0e", 3);
  doc.append("acceptTextures");
  doc.push_back('\x01');
  // Two end tags: the first closes the server entry, the second the root compound.
  doc.push_back('\x00');
  doc.push_back('\x00');
  return doc;
}

std::expected<std::string, std::string> gzip_compress(std::string_view bytes) {
  DeflateStream d;
  // Window bits 31: a gzip wrapper around a 32 KiB window.
  if (deflateInit2(&d.stream, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return std::unexpected("gzip servers.dat");
  }
  d.open = true;
  // zlib keeps a pointer to this header until it is written, so it must outlive the deflate call.
  // The fixed time and system byte keep the header the same from one run to the next.
  gz_header header{};
  header.time = 0;
  header.os = 255;  // zlib would write 3 (Unix) otherwise
  if (deflateSetHeader(&d.stream, &header) != Z_OK) return std::unexpected("gzip servers.dat");
  // deflateBound is asked after the header is set, since the header counts towards the size. The
  // buffer must hold the whole result, because deflate is called once and anything but
  // Z_STREAM_END is an error.
  std::string out(deflateBound(&d.stream, static_cast<uLong>(bytes.size())) + 32, '\0');
  d.stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  d.stream.avail_in = static_cast<uInt>(bytes.size());
  d.stream.next_out = reinterpret_cast<Bytef*>(out.data());
  d.stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&d.stream, Z_FINISH) != Z_STREAM_END) return std::unexpected("finish gzip servers.dat");
  // The buffer was sized for the worst case; this cuts it to the bytes produced.
  out.resize(d.stream.total_out);
  return out;
}

std::expected<void, error::ContextError> ensure_default_server_entry(const std::filesystem::path& game_dir,
                                                                     std::string_view server_address) {
  const auto path = game_dir / "servers.dat";
  // Anything at that name, even a dangling link, is the player's list.
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return {};
  ORVEX_TRY(make_parent(path));
  // Compression finishes in memory first, so a failure here leaves no servers.dat that would stop
  // the next call from trying again.
  auto compressed = gzip_compress(default_servers_nbt(server_address));
  if (!compressed) return std::unexpected(error::ContextError(compressed.error()));
  ORVEX_TRY_CONTEXT(fmt::format("write {}", text::lossy_path_text(path)),
                    platform::write_file_atomically(path, *compressed));
  log::info(log::kOrchestratorTarget, "Serveur Orvex Ulmar ajouté à la liste multijoueur par défaut: {}",
            server_address);
  return {};
}

std::expected<void, error::ContextError> ensure_default_server_entry(const std::filesystem::path& game_dir) {
  return ensure_default_server_entry(game_dir, build::default_server_address);
}

}  // namespace orvex::launch
