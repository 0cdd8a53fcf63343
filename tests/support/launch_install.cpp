/*
 * Builds a whole game install on disk from one seeded generator and describes it in a signed
 * manifest. Each writer puts files under the root and notes their path, digest and size in one
 * shared list, which becomes the manifest at the end. The steps lean on each other: library paths
 * feed the version records, the vanilla record waits in memory until the asset index is hashed,
 * and the manifest comes last. The free functions do the hashing and the file and ZIP writing, for
 * the builder and for tests.
 */
#include "launch_install.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fmt/format.h>
#include <openssl/evp.h>

#include <array>
#include <cmath>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>

#include "manifest_signer.hpp"
#include "temp_dir.hpp"

namespace orvex::test {

namespace {

// The buffer has room for the longest OpenSSL digest and `length` tells how much was filled: 32
// bytes for SHA-256 (64 hex digits), 20 for SHA-1 (40). Padding to two digits keeps leading zeros,
// so byte 10 becomes "0a" and not "a".
std::string digest_hex(std::string_view bytes, const EVP_MD* md) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
  unsigned length = 0;
  EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, md, nullptr);
  std::string hex;
  for (unsigned i = 0; i < length; ++i) hex += fmt::format("{:02x}", out[i]);
  return hex;
}

// Frees the libarchive handle on each way out, including the throw when the file cannot be opened.
struct WriterDeleter {
  void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryDeleter {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// Good for one build(): the member lists only grow, so a second call would list the first run's
// files again. The draws come from `random_` in sequence, so adding, dropping or moving one
// changes the bytes, sizes and digests of what is generated after it.
class Builder {
 public:
  Builder(const std::filesystem::path& root, const LaunchInstallOptions& options)
      : root_(root), options_(options), random_(options.seed) {}

  // write_versions() indexes `module_jars` and write_assets() searches `vanilla_record_`, so
  // neither can move ahead of the step that fills them. A file listed after write_manifest() would
  // be missing from the signed text.
  LaunchInstall build() {
    LaunchInstall out;
    out.root = root_;
    write_libraries(out);
    write_versions(out);
    write_assets(out);
    write_mods(out);
    write_manifest(out);
    return out;
  }

 private:
  // One 64-bit draw gives eight bytes, lowest first, and the last draw may be used in part: size
  // 10 takes two draws and only two bytes of the second, size 0 takes none. Shifting, rather than
  // copying the word's memory, gives the same bytes on either byte order.
  std::string random_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; i += 8) {
      auto word = random_();
      for (std::size_t j = 0; j < 8 && i + j < size; ++j) bytes[i + j] = static_cast<char>((word >> (8 * j)) & 0xff);
    }
    return bytes;
  }

  // On the log scale equal ratios are equally likely: between 512 and 4096, a size under 1024
  // comes up about one time in three, against one in seven on the even scale. Zero has no
  // logarithm and a single-value range needs none, so both take the integer branch.
  std::size_t draw(std::size_t low, std::size_t high) {
    if (options_.log_uniform_sizes && low > 0 && high > low) {
      const double x = std::uniform_real_distribution<double>(std::log(double(low)), std::log(double(high)))(random_);
      return static_cast<std::size_t>(std::exp(x));
    }
    // The distribution requires low <= high; a reversed range such as 512 to 100 collapses to 512.
    return std::uniform_int_distribution<std::size_t>(low, std::max(low, high))(random_);
  }

  // A jar of about `size` bytes under the install root, listed in the manifest.
  void jar(const std::string& manifest_path, std::size_t size, std::optional<std::vector<std::string>> platforms = {},
           std::vector<std::pair<std::string, std::string>> extra = {}) {
    // `size` counts only data.bin. The manifest entry, the extra entries and the ZIP headers come
    // on top, so the file is larger than asked, even for size 0.
    std::vector<std::pair<std::string, std::string>> entries = {{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n\r\n"},
                                                                 {"data.bin", random_bytes(size)}};
    for (auto& e : extra) entries.push_back(std::move(e));
    write_zip(root_ / manifest_path, entries);
    listed(manifest_path, std::move(platforms));
  }

  // Call this once the file is complete on disk, since digest and size come from what is read
  // back; a later change to the file leaves its manifest entry stale. Unset platforms give an
  // entry without that member, which differs from an empty list, written as [].
  void listed(const std::string& manifest_path, std::optional<std::vector<std::string>> platforms = {}) {
    const auto bytes = read_whole_file(root_ / manifest_path);
    files_.push_back({manifest_path, sha256_hex_of(bytes), bytes.size(), std::move(platforms)});
  }

  void write_libraries(LaunchInstall& out) {
    for (std::size_t i = 0; i < options_.extra_libraries; ++i) {
      const auto path = fmt::format("com/orvex/lib{0}/1.{0}/lib{0}-1.{0}.jar", i);
      jar("libraries/" + path, draw(options_.library_min_bytes, options_.library_max_bytes));
      // Kept without "libraries/", since the version record gives artifact paths relative to that
      // directory. For i = 2 this is com/orvex/lib2/1.2/lib2-1.2.jar.
      extra_library_paths_.push_back(path);
    }
    for (const auto* path : {"org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar", "only/linux/onlylinux/1.0/onlylinux-1.0.jar",
                             "only/windows/onlywindows/1.0/onlywindows-1.0.jar",
                             "cpw/mods/bootstraplauncher/1.1.2/bootstraplauncher-1.1.2.jar",
                             "cpw/mods/securejarhandler/2.1.10/securejarhandler-2.1.10.jar",
                             "net/minecraftforge/fmlloader/1.20.1-47.4.20/fmlloader-1.20.1-47.4.20.jar"}) {
      // Stays unset for all but the two "only/" jars, whose platforms match the systems named by
      // their rules in the vanilla record.
      std::optional<std::vector<std::string>> platforms;
      if (std::string_view(path).starts_with("only/linux")) platforms = std::vector<std::string>{"linux-x64"};
      if (std::string_view(path).starts_with("only/windows")) platforms = std::vector<std::string>{"windows-x64"};
      jar(std::string("libraries/") + path, 256, platforms);
    }
    // The order matters: the Forge record takes the first as {m0} and the second as {m1} of its
    // module path.
    out.module_jars = {"cpw/mods/bootstraplauncher/1.1.2/bootstraplauncher-1.1.2.jar",
                       "cpw/mods/securejarhandler/2.1.10/securejarhandler-2.1.10.jar"};
    // Old-layout natives: one jar per system, each with its library and a few entries to skip.
    jar("libraries/org/lwjgl/lwjgl-platform/2.9.4/lwjgl-platform-2.9.4-natives-linux.jar", 64,
        std::vector<std::string>{"linux-x64"},
        {{"liblwjgl.so", "linux native"}, {"org/lwjgl/libopenal.so", "openal native"}, {"META-INF/x.so.sig", "sig"},
         {"LIB.DLL", "upper-case name"}});
    jar("libraries/org/lwjgl/lwjgl-platform/2.9.4/lwjgl-platform-2.9.4-natives-windows-x64.jar", 64,
        std::vector<std::string>{"windows-x64"}, {{"lwjgl64.dll", "windows native"}});
  }

  void write_versions(LaunchInstall& out) {
    std::string libraries;
    for (const auto& path : extra_library_paths_) {
      const auto cut = path.find('/');
      (void)cut;
      // Each entry ends in a comma because fixed entries follow it in the array. With no extra
      // libraries the text is empty and the JSON stays valid.
      libraries += fmt::format(R"({{"name": "com.orvex:{}", "downloads": {{"artifact": {{"path": "{}"}}}}}},)",
                               library_name(path), path);
    }
    // Doubled braces come out single, so "${{arch}}" is written as "${arch}" for the launcher to
    // fill in, while {id} and the like are filled here. The only.x86 library has no jar on disk or
    // in the manifest, so a reader that fails to rule it out will look for a file that is not
    // there.
    const auto vanilla = fmt::format(R"({{
  "id": "{id}",
  "type": "release",
  "mainClass": "net.minecraft.client.main.Main",
  "assets": "{index}",
  "assetIndex": {{"id": "{index}", "url": "{url}", "sha1": "{sha1}", "totalSize": 1}},
  "libraries": [
    {libraries}
    {{"name": "org.lwjgl:lwjgl:3.3.1", "downloads": {{"artifact": {{"path": "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar"}}}},
     "rules": [{{"action": "allow"}}, {{"action": "disallow", "os": {{"name": "osx"}}}}]}},
    {{"name": "only.linux:onlylinux:1.0", "rules": [{{"action": "allow", "os": {{"name": "linux"}}}}]}},
    {{"name": "only.windows:onlywindows:1.0", "rules": [{{"action": "allow", "os": {{"name": "windows", "version": "^10\\."}}}}]}},
    {{"name": "only.x86:never:1.0", "rules": [{{"action": "allow", "os": {{"arch": "x86"}}}}]}},
    {{"name": "org.lwjgl:lwjgl-platform:2.9.4",
     "natives": {{"linux": "natives-linux", "windows": "natives-windows-${{arch}}"}},
     "downloads": {{"classifiers": {{
        "natives-linux": {{"path": "org/lwjgl/lwjgl-platform/2.9.4/lwjgl-platform-2.9.4-natives-linux.jar"}},
        "natives-windows-x64": {{"path": "org/lwjgl/lwjgl-platform/2.9.4/lwjgl-platform-2.9.4-natives-windows-x64.jar"}}}}}}}}
  ],
  "arguments": {{
    "game": ["--username", "${{auth_player_name}}", "--version", "${{version_name}}", "--gameDir", "${{game_directory}}",
             "--assetsDir", "${{assets_root}}", "--assetIndex", "${{assets_index_name}}", "--uuid", "${{auth_uuid}}",
             "--accessToken", "${{auth_access_token}}", "--userType", "${{user_type}}",
             {{"rules": [{{"action": "allow", "features": {{"is_demo_user": true}}}}], "value": "--demo"}}],
    "jvm": [{{"rules": [{{"action": "allow", "os": {{"name": "windows"}}}}], "value": "-XX:HeapDumpPath=heapdump"}},
            "-Djava.library.path=${{natives_directory}}", "-cp", "${{classpath}}"]
  }}
}})",
                                     fmt::arg("id", out.vanilla_id), fmt::arg("index", out.asset_index_id),
                                     fmt::arg("url", options_.asset_index_url), fmt::arg("sha1", "@SHA1@"),
                                     fmt::arg("libraries", libraries));
    // Held back, not written: listing the record now would put the digest of text still holding
    // "@SHA1@" into the manifest.
    vanilla_record_ = vanilla;
    if (options_.main_jar) {
      // copy_file() makes no parent directories, while the jar() branch gets them from
      // write_zip(). Overwriting lets the same root be built again.
      std::filesystem::create_directories(root_ / "versions" / out.vanilla_id);
      std::filesystem::copy_file(*options_.main_jar, root_ / "versions" / out.vanilla_id / (out.vanilla_id + ".jar"),
                                 std::filesystem::copy_options::overwrite_existing);
      listed(fmt::format("versions/{0}/{0}.jar", out.vanilla_id));
    } else {
      jar(fmt::format("versions/{0}/{0}.jar", out.vanilla_id), 1024);
    }
    // These libraries carry a name and no path, so a reader has to derive it:
    // "cpw.mods:bootstraplauncher:1.1.2" must lead to the same file as `module_jars[0]`. Both
    // module jars therefore appear in the library list and in the "-p" argument.
    const auto forge = fmt::format(R"({{
  "id": "{id}",
  "inheritsFrom": "{parent}",
  "type": "release",
  "mainClass": "cpw.mods.bootstraplauncher.BootstrapLauncher",
  "libraries": [
    {{"name": "cpw.mods:bootstraplauncher:1.1.2"}},
    {{"name": "cpw.mods:securejarhandler:2.1.10"}},
    {{"name": "net.minecraftforge:fmlloader:1.20.1-47.4.20"}}
  ],
  "arguments": {{
    "game": ["--launchTarget", "forgeclient", "--fml.forgeVersion", "47.4.20"],
    "jvm": ["-DlibraryDirectory=${{library_directory}}",
            "-p", "${{library_directory}}/{m0}${{classpath_separator}}${{library_directory}}/{m1}",
            "--add-modules", "ALL-MODULE-PATH"]
  }}
}})",
                                   fmt::arg("id", out.forge_id), fmt::arg("parent", out.vanilla_id),
                                   fmt::arg("m0", out.module_jars[0]), fmt::arg("m1", out.module_jars[1]));
    write_version_record(root_, out.forge_id, forge);
    listed(fmt::format("versions/{0}/{0}.json", out.forge_id));
  }

  // In com/orvex/lib2/1.2/lib2-1.2.jar the slashes found are at 14 and 18, so the pieces are
  // "lib2" from 10 and "1.2" from 15. The prefix and both slashes are taken for granted.
  static std::string library_name(const std::string& path) {
    // com/orvex/libN/1.N/libN-1.N.jar -> libN:1.N
    const auto parts_begin = std::string("com/orvex/").size();
    const auto artifact_end = path.find('/', parts_begin);
    const auto version_end = path.find('/', artifact_end + 1);
    return path.substr(parts_begin, artifact_end - parts_begin) + ":" +
           path.substr(artifact_end + 1, version_end - artifact_end - 1);
  }

  void write_assets(LaunchInstall& out) {
    std::string objects;
    for (std::size_t i = 0; i < options_.asset_objects; ++i) {
      const auto bytes = random_bytes(draw(16, 256));
      const auto hash = sha1_hex_of(bytes);
      // An object lives under the first two digits of its own SHA-1, so the index needs only the
      // hash to locate it.
      const auto relative = fmt::format("assets/objects/{}/{}", hash.substr(0, 2), hash);
      write_file_with_parents(root_ / relative, bytes);
      listed(relative);
      if (!objects.empty()) objects += ",";
      objects += fmt::format(R"("minecraft/sounds/s{}.ogg": {{"hash": "{}", "size": {}}})", i, hash, bytes.size());
    }
    out.asset_index_bytes = fmt::format(R"({{"objects": {{{}}}}})", objects);
    out.asset_index_sha1 = sha1_hex_of(out.asset_index_bytes);
    out.asset_index_path = root_ / "assets" / "indexes" / (out.asset_index_id + ".json");
    // With this off, the result still holds the index bytes, digest and path, and the record still
    // names the digest; only the file and its manifest entry are absent. A test can then serve the
    // bytes itself and look for the file at that path.
    if (options_.write_asset_index) {
      write_file_with_parents(out.asset_index_path, out.asset_index_bytes);
      listed("assets/indexes/" + out.asset_index_id + ".json");
    }
    auto record = vanilla_record_;
    // 6 is the length of "@SHA1@". Without the mark, find() gives npos and replace() throws
    // std::out_of_range.
    record.replace(record.find("@SHA1@"), 6, out.asset_index_sha1);
    write_version_record(root_, out.vanilla_id, record);
    listed(fmt::format("versions/{0}/{0}.json", out.vanilla_id));
  }

  void write_mods(LaunchInstall& out) {
    for (std::size_t i = 0; i < options_.mods; ++i) {
      // Three digits keep name order equal to number order up to mod-999.
      const auto path = fmt::format("mods/mod-{:03}.jar", i);
      jar(path, draw(options_.mod_min_bytes, options_.mod_max_bytes));
      out.mod_paths.push_back(path);
    }
  }

  // The manifest is handed back in `out` only; it is neither saved under the root nor listed in
  // itself.
  void write_manifest(LaunchInstall& out) {
    std::string files = "[";
    for (std::size_t i = 0; i < files_.size(); ++i) {
      const auto& f = files_[i];
      if (i > 0) files += ",";
      std::string platforms;
      if (f.platforms) {
        platforms = R"(, "platforms": [)";
        for (std::size_t j = 0; j < f.platforms->size(); ++j) {
          platforms += fmt::format(R"({}"{}")", j ? "," : "", (*f.platforms)[j]);
        }
        platforms += "]";
      }
      files += fmt::format(R"(
    {{"path": "{}", "sha256": "{}", "size": {}, "url": "https://cdn.orvex.test/f/{}"{}}})",
                           f.path, f.sha256, f.size, f.sha256, platforms);
      // Goes by suffix, so libraries, natives, the game jar and mods all land here in the order
      // they were listed. Mods are thus in both `jar_paths` and `mod_paths`.
      if (f.path.ends_with(".jar")) out.jar_paths.push_back(f.path);
    }
    files += "]";
    out.manifest_text = ManifestSigner::fixture().sign(manifest_text("1.4.0", files));
    // Parsing the signed text, instead of filling the struct by hand, keeps `manifest` in step
    // with `manifest_text` and turns a format mismatch into a throw here.
    auto parsed = records::parse_modpack_manifest(out.manifest_text);
    if (!parsed) throw std::runtime_error("launch install manifest: " + parsed.error());
    out.manifest = std::move(*parsed);
  }

  // `path` is relative to the root and goes into the manifest unchanged.
  struct Listed {
    std::string path;
    std::string sha256;
    std::size_t size;
    std::optional<std::vector<std::string>> platforms;
  };

  std::filesystem::path root_;
  LaunchInstallOptions options_;
  std::mt19937_64 random_;
  std::vector<Listed> files_;
  std::vector<std::string> extra_library_paths_;
  std::string vanilla_record_;
};

}  // namespace

std::string sha256_hex_of(std::string_view bytes) { return digest_hex(bytes, EVP_sha256()); }
std::string sha1_hex_of(std::string_view bytes) { return digest_hex(bytes, EVP_sha1()); }

void write_zip_entries(const std::filesystem::path& file, const std::vector<ZipEntry>& entries) {
  std::filesystem::create_directories(file.parent_path());
  std::unique_ptr<archive, WriterDeleter> writer(archive_write_new());
  archive_write_set_format_zip(writer.get());
  archive_write_set_options(writer.get(), "zip:compression=store");
  if (archive_write_open_filename(writer.get(), file.c_str()) != ARCHIVE_OK) {
    throw std::runtime_error("write_zip: " + std::string(archive_error_string(writer.get())));
  }
  for (const auto& e : entries) {
    std::unique_ptr<archive_entry, EntryDeleter> entry(archive_entry_new());
    archive_entry_set_pathname(entry.get(), e.name.c_str());
    // A fixed time keeps the file, and so its digest in the manifest, from depending on when the
    // test runs.
    archive_entry_set_mtime(entry.get(), 1700000000, 0);
    // A link's target travels in the header, so its size is 0 and no data follows.
    if (e.symlink) {
      archive_entry_set_filetype(entry.get(), AE_IFLNK);
      archive_entry_set_perm(entry.get(), 0777);
      archive_entry_set_symlink(entry.get(), e.content.c_str());
      archive_entry_set_size(entry.get(), 0);
      archive_write_header(writer.get(), entry.get());
    } else {
      archive_entry_set_filetype(entry.get(), AE_IFREG);
      archive_entry_set_perm(entry.get(), 0644);
      // The size has to be set before the header is written, as the data comes after it.
      archive_entry_set_size(entry.get(), static_cast<la_int64_t>(e.content.size()));
      archive_write_header(writer.get(), entry.get());
      archive_write_data(writer.get(), e.content.data(), e.content.size());
    }
  }
  // Closing writes the ZIP's central directory, without which the file is no complete archive;
  // jar() reads it back straight afterwards.
  archive_write_close(writer.get());
}

void write_zip(const std::filesystem::path& file, const std::vector<std::pair<std::string, std::string>>& entries) {
  std::vector<ZipEntry> plain;
  for (const auto& [name, content] : entries) plain.push_back({name, content, false});
  write_zip_entries(file, plain);
}

void write_file_with_parents(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::create_directories(file.parent_path());
  // The temporary stream closes at the end of this statement, so the bytes are out of its buffer
  // before a caller such as listed() reads the file. An existing file is truncated first.
  std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Leaves any manifest alone: called after build_launch_install(), it makes the record differ from
// the digest signed there.
void write_version_record(const std::filesystem::path& root, std::string_view id, std::string_view json_text) {
  const auto file = root / "versions" / std::string(id) / (std::string(id) + ".json");
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary).write(json_text.data(), static_cast<std::streamsize>(json_text.size()));
}

LaunchInstall build_launch_install(const std::filesystem::path& root, const LaunchInstallOptions& options) {
  return Builder(root, options).build();
}

}  // namespace orvex::test
