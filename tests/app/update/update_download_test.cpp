// The update download against the loopback backend and CDN: one at a time, the refusals before any
// byte, the caps, the digest and the signature of the file, and the file's name.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <curl/curl.h>
#include <openssl/sha.h>

#include <atomic>

#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "app/update/update_backend.hpp"
#include "app/update/update_download.hpp"
#include "app/update/update_install.hpp"
#include "app/update/update_signer.hpp"
#include "app/update/update_url.hpp"
#include "base/codec/hex.hpp"
#include "support/log_capture.hpp"

namespace {

using namespace orvex;
using namespace orvex::update;
using orvex::records::ServerUpdate;
using orvex::test::HttpsTestServer;
using orvex::test::UpdateForm;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  return codec::encode_hex(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

class UpdateDownload : public ::testing::Test {
 protected:
  test::TempDir dir;
  test::UpdateBackend backend;
  UpdateSettings settings = backend.settings(dir);
  platform::DataDir data_dir{dir / "data"};
  const std::string body = std::string(1000, 'x');

  // A record for `content` at `path` on the CDN, its digest and a v2 signature made last.
  ServerUpdate offer_for(const std::string& content, const std::string& path = "/files/orvex-2.1.0.tar.gz",
                         std::string version = "2.1.0") {
    ServerUpdate update = test::offer(std::move(version), backend.cdn(path), sha256_hex(content));
    return update;
  }
  void publish(ServerUpdate update, UpdateForm form = UpdateForm::v2) {
    backend.offer(test::UpdateSigner::fixture().signed_update(std::move(update), form));
  }
  void serve(const std::string& path, const std::string& content, HttpsTestServer::RouteOptions options = {}) {
    backend.server().route("GET", path, HttpsTestServer::Response{.body = content}, options);
  }

  std::expected<DownloadOutcome, std::string> download() { return download_update(settings, data_dir); }
  std::string error_of_download() {
    auto outcome = download();
    return outcome ? std::string("(no error)") : outcome.error();
  }
  fs::path folder() const { return *settings.update_dir; }
  std::vector<std::string> folder_entries() const {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder(), error), end; !error && it != end; it.increment(error))
      names.push_back(it->path().filename().string());
    return names;
  }
};

TEST_F(UpdateDownload, AVerifiedFileInAPrivateFolder) {
  fs::create_directories(folder());
  test::write_whole_file(folder() / "leftover", "old attempt");
  serve("/files/orvex-2.1.0.tar.gz", body);
  publish(offer_for(body));
  auto outcome = download();
  ASSERT_TRUE(outcome) << outcome.error();
  const auto& verified = std::get<VerifiedUpdate>(*outcome);
  EXPECT_EQ(verified.file, folder() / "orvex-2.1.0.tar.gz");
  EXPECT_EQ(verified.update.version, "2.1.0");
  EXPECT_EQ(verified.own_version, "2.0.10");
  EXPECT_EQ(test::read_whole_file(verified.file), body);
  EXPECT_THAT(folder_entries(), ::testing::ElementsAre("orvex-2.1.0.tar.gz"));  // emptied first
  EXPECT_EQ(fs::status(folder()).permissions() & fs::perms::all, fs::perms::owner_all);
  // Neither the query nor the download says who we are.
  for (const auto& request : backend.server().requests()) EXPECT_FALSE(request.header("User-Agent")) << request.path;
}

TEST_F(UpdateDownload, OneAtATime) {
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  backend.server().route("GET", "/files/stall.tar.gz", [&](const HttpsTestServer::Request&) {
    std::unique_lock lock(mutex);
    released.wait(lock, [&] { return release; });
    return HttpsTestServer::Response{.status = 500, .body = "busy"};
  });
  publish(offer_for(body, "/files/stall.tar.gz"));
  const LauncherProcess process{.executable = [] { return std::expected<fs::path, std::string>(std::unexpected("seam")); }};

  auto first = std::async(std::launch::async, [&] { return install_update(settings, data_dir, process); });
  // Wait until the first one is inside its download.
  if (!backend.server().wait_for_request("/files/stall.tar.gz", std::chrono::seconds(30))) {
    {
      std::lock_guard lock(mutex);
      release = true;
    }
    released.notify_all();
    FAIL() << "the first update never asked for its download";
  }
  EXPECT_EQ(install_update(settings, data_dir, process).error(), "Mise à jour déjà en cours");
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  released.notify_all();
  EXPECT_THAT(first.get().error(), HasSubstr("Somme de contrôle invalide."));
  // The flag went back with the failure: the next one goes all the way to the hand-off.
  serve("/files/orvex-2.1.0.tar.gz", body);
  publish(offer_for(body));
  EXPECT_EQ(install_update(settings, data_dir, process).error(), "current_exe: seam");
  EXPECT_EQ(install_update(settings, data_dir, process).error(), "current_exe: seam");
}

TEST_F(UpdateDownload, NotNewerTouchesNothing) {
  publish(offer_for(body, "/files/x.tar.gz", "2.0.10"));
  auto outcome = download();
  ASSERT_TRUE(outcome) << outcome.error();
  const auto& answer = std::get<records::UpdateInstallResult>(*outcome);
  EXPECT_EQ(records::to_compact(answer), R"({"success":true,"message":"Vous avez déjà la dernière version.","version":"2.0.10"})");
  EXPECT_FALSE(fs::exists(folder()));
  backend.answer(R"({"data":null})");
  EXPECT_EQ(error_of_download(), "Aucune mise à jour disponible");
}

TEST_F(UpdateDownload, RefusalsBeforeAnyByte) {
  dir.write_file("data/.version-floor", "2.0.12");
  struct Case {
    std::string what;
    std::string version, url;
    std::optional<std::string> min_version;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"offer at the floor", "2.0.12", backend.cdn("/f.tar.gz"), std::nullopt,
       "Mise à jour refusée (anti-rollback) : la version proposée (2.0.12) n'est pas plus récente que la version "
       "maximale déjà installée (2.0.12)."},
      {"signed minimum above us", "2.1.0", backend.cdn("/f.tar.gz"), "2.1.0",
       "Votre launcher (2.0.10) est trop ancien pour cette mise à jour sécurisée. Installez manuellement la version "
       "2.1.0 ou plus récente."},
      {"http", "2.1.0", backend.server().http_url("cdn.orvex.test", "/f.tar.gz"), std::nullopt,
       "Mise à jour refusée : l'URL de téléchargement doit être HTTPS."},
      {"foreign host", "2.1.0", backend.url("evil.test", "/f.tar.gz"), std::nullopt,
       "Mise à jour refusée : domaine de téléchargement non autorisé (evil.test)."},
      {"no host", "2.1.0", "https://", std::nullopt, "URL de mise à jour invalide: host-missing"},
      {"no URL", "2.1.0", "/f.tar.gz", std::nullopt, "URL de mise à jour invalide: missing-scheme-non-relative-URL"},
  };
  for (const auto& c : cases) {
    ServerUpdate update = test::offer(c.version, c.url, sha256_hex(body));
    update.minVersion = c.min_version;
    publish(update);
    EXPECT_EQ(error_of_download(), c.want) << c.what;
    EXPECT_FALSE(fs::exists(folder())) << c.what;
  }
  EXPECT_TRUE(backend.server().requests_to("/f.tar.gz").empty());
  EXPECT_EQ(anti_rollback_message("2.1.0", std::nullopt),
            "Mise à jour refusée (anti-rollback) : la version proposée (2.1.0) n'est pas plus récente que la version "
            "maximale déjà installée (inconnue).");
}

TEST_F(UpdateDownload, RedirectsStayOnTrustedHostsAndAreCounted) {
  serve("/files/orvex-2.1.0.tar.gz", body);
  const std::vector<std::string> hosts = {"orvex.test", "orvx.test", "api.orvex.test", "cdn.orvex.test"};
  // /hop/0 -> /hop/1 -> ... -> /hop/(n-1) -> the file, alternating trusted hosts.
  const auto chain = [&](unsigned redirects, const std::string& last_host) {
    for (unsigned i = 0; i < redirects; ++i) {
      const std::string to = i + 1 == redirects ? backend.url(last_host, "/files/orvex-2.1.0.tar.gz")
                                                : backend.url(hosts[(i + 1) % hosts.size()], fmt::format("/hop/{}", i + 1));
      backend.server().redirect(fmt::format("/hop/{}", i), to);
    }
    ServerUpdate update = offer_for(body);
    update.url = backend.cdn("/hop/0");
    publish(update);
  };
  chain(5, "cdn.orvex.test");
  auto five = download();
  ASSERT_TRUE(five) << five.error();
  EXPECT_EQ(std::get<VerifiedUpdate>(*five).file.filename(), "0");  // named from the URL asked for
  chain(6, "cdn.orvex.test");
  EXPECT_EQ(error_of_download(), "Téléchargement échoué: trop de redirections pendant la mise à jour");
  chain(2, "evil.test");
  EXPECT_EQ(error_of_download(), "Téléchargement échoué: redirection de mise à jour hors des domaines autorisés");
  EXPECT_TRUE(folder_entries().empty());
}

TEST_F(UpdateDownload, SizeCaps) {
  settings.size_cap = 1000;
  const std::string over(1001, 'y');
  struct Case {
    std::string what;
    std::string content;
    HttpsTestServer::FaultKind fault;
    std::uint64_t record_size;
    std::string want;  // empty: no refusal
  };
  const std::vector<Case> cases = {
      {"announced over the cap", over, HttpsTestServer::FaultKind::none, 0,
       "Mise à jour refusée : taille annoncée (1001 octets) au-delà du plafond de sécurité (1000 octets)."},
      {"streamed over the cap", over, HttpsTestServer::FaultKind::no_content_length, 0,
       "Mise à jour refusée : le téléchargement dépasse le plafond de sécurité (1000 octets). Fichier temporaire "
       "supprimé."},
      {"short of the record's size", body, HttpsTestServer::FaultKind::no_content_length, 2000,
       "Téléchargement incomplet: 1000/2000 octets"},
      {"exactly the cap, no size known", body, HttpsTestServer::FaultKind::no_content_length, 0, ""},
      {"exactly the cap and its size", body, HttpsTestServer::FaultKind::none, 1000, ""},
  };
  for (const auto& c : cases) {
    serve("/files/orvex-2.1.0.tar.gz", c.content, {.fault = {c.fault, 0}});
    ServerUpdate update = offer_for(c.content);
    update.size = c.record_size;
    publish(update);
    auto outcome = download();
    if (c.want.empty()) {
      EXPECT_TRUE(outcome) << c.what << ": " << outcome.error();
    } else {
      ASSERT_FALSE(outcome) << c.what;
      EXPECT_EQ(outcome.error(), c.want) << c.what;
      EXPECT_TRUE(folder_entries().empty()) << c.what;  // never created, or deleted
    }
  }
  EXPECT_EQ(UpdateSettings{}.size_cap, 1073741824u);
}

TEST_F(UpdateDownload, ABodyWithoutALengthStopsPastTheRecordsSize) {
  constexpr std::uint64_t size = 5'000'000;
  // One write of the client past the record's size: further, and the download went on.
  constexpr std::uint64_t bound = size + CURL_MAX_WRITE_SIZE;
  const fs::path file = folder() / "orvex-2.1.0.tar.gz";
  auto largest = std::make_shared<std::atomic<std::uint64_t>>(0);
  backend.server().route("GET", "/files/orvex-2.1.0.tar.gz", [file, largest](const HttpsTestServer::Request&) {
    HttpsTestServer::Response r{.body = std::string(64 * 1024, 'z')};
    r.fault = HttpsTestServer::Fault{HttpsTestServer::FaultKind::endless_unframed, 0};
    // Before each piece goes out: how far the client's file has come.
    r.watch = [file, largest](std::uint64_t) {
      std::error_code error;
      const auto now = fs::file_size(file, error);
      if (!error && now > largest->load()) largest->store(now);
      return largest->load() <= bound;
    };
    return r;
  });
  ServerUpdate update = offer_for("the real file");
  update.size = size;
  publish(update);
  const std::string error = error_of_download();
  EXPECT_THAT(error, ::testing::StartsWith("Téléchargement incomplet: "));
  EXPECT_THAT(error, ::testing::EndsWith("/5000000 octets"));
  EXPECT_LE(largest->load(), bound);
  EXPECT_TRUE(folder_entries().empty());
}

TEST_F(UpdateDownload, BrokenTransfers) {
  serve("/files/orvex-2.1.0.tar.gz", body, {.fault = {HttpsTestServer::FaultKind::reset_mid_body, 100}});
  publish(offer_for(body));
  EXPECT_THAT(error_of_download(), ::testing::StartsWith("Stream: "));
  ServerUpdate unreachable = offer_for(body);
  unreachable.url = "https://cdn.orvex.test:1/files/orvex-2.1.0.tar.gz";
  publish(unreachable);
  EXPECT_THAT(error_of_download(), ::testing::StartsWith("Téléchargement échoué: "));
}

TEST_F(UpdateDownload, DigestAndSignatureOfTheFile) {
  serve("/files/orvex-2.1.0.tar.gz", body);
  const std::string right = sha256_hex(body);
  std::string upper = right;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::string what;
    std::string digest;
    std::optional<UpdateForm> form;  // none: forged
    std::string want;
  };
  const std::vector<Case> cases = {
      {"upper case digest", "  " + upper + " ", UpdateForm::v2, ""},
      {"text-form signature", right, UpdateForm::text_form, ""},
      {"placeholder", "A_REMPLIR_PLUS_TARD", UpdateForm::v2, "Mise à jour refusée : SHA-256 absent ou placeholder côté serveur."},
      {"placeholder in any case", "PlaceHolder", UpdateForm::v2,
       "Mise à jour refusée : SHA-256 absent ou placeholder côté serveur."},
      {"blank digest", "   ", UpdateForm::v2, "Mise à jour refusée : SHA-256 absent ou placeholder côté serveur."},
      {"mismatch", upper.substr(0, 63) + "0", UpdateForm::v2,
       "Somme de contrôle invalide.\nAttendu: " + upper.substr(0, 63) + "0\nObtenu:  " + right},
      {"forged signature", right, std::nullopt, "Signature Ed25519 de l'update invalide. Mise à jour bloquée."},
  };
  for (const auto& c : cases) {
    ServerUpdate update = offer_for(body);
    update.sha256 = c.digest;
    update.signature = c.form ? test::UpdateSigner::fixture().signature(update, *c.form) : test::UpdateSigner::foreign().signature(update);
    backend.offer(update);
    backend.server().clear_requests();
    auto outcome = download();
    if (c.want.empty()) {
      EXPECT_TRUE(outcome) << c.what << ": " << outcome.error();
      continue;
    }
    ASSERT_FALSE(outcome) << c.what;
    EXPECT_EQ(outcome.error(), c.want) << c.what;
    EXPECT_EQ(backend.server().requests_to("/files/orvex-2.1.0.tar.gz").size(), 1u) << c.what;  // refused after
    EXPECT_TRUE(folder_entries().empty()) << c.what;
  }
}

TEST_F(UpdateDownload, AnUnsignedMinimumIsNotEnforced) {
  test::LogCapture capture;
  serve("/files/orvex-2.1.0.tar.gz", body);
  ServerUpdate update = offer_for(body);
  update.minVersion = "9.9.9";
  publish(update, UpdateForm::text_form);
  auto outcome = download();
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_TRUE(capture.contains("minVersion=9.9.9 présent mais NON couvert par la signature"));
}

TEST(UpdateFileName, FromTheUrl) {
  struct Case {
    std::string url, want;
  };
  const std::vector<Case> cases = {
      {"https://cdn.orvex.test/dl/Setup%20Launcher.tar.gz", "Setup Launcher.tar.gz"},
      {"https://cdn.orvex.test/dl/a+b.tar.gz", "a b.tar.gz"},
      {"https://cdn.orvex.test/dl/", "orvex-update.bin"},
      {"https://cdn.orvex.test/dl/%2E%2E", "orvex-update.bin"},
      {"https://cdn.orvex.test/dl/.", "orvex-update.bin"},
      {"https://cdn.orvex.test/dl/%C3%A9.tar.gz", "\xc3\x83\xc2\xa9.tar.gz"},  // two Latin-1 characters
      {"https://cdn.orvex.test/dl/orvex.tar.gz?sig=1", "orvex.tar.gz"},
      {"https://cdn.orvex.test/dl/orvex.tar.gz#part", "orvex.tar.gz"},
      {"https://cdn.orvex.test/dl/orvex.tar.gz?next=/a/b", "orvex.tar.gz"},
      {"https://cdn.orvex.test/dl/a%2Fb", "b"},
      {"https://cdn.orvex.test/dl/a%5Cb.tar.gz", "b.tar.gz"},
      {"https://cdn.orvex.test/dl/a%3Ab", "orvex-update.bin"},
      {"https://cdn.orvex.test/dl/a%00b", "orvex-update.bin"},
      {"https://cdn.orvex.test/dl/a%0Ab", "orvex-update.bin"},
      {"https://cdn.orvex.test/dl/a%7Fb", "orvex-update.bin"},
      {"https://cdn.orvex.test/dl/a%C2%85b", "orvex-update.bin"},  // U+00C2 U+0085: a C1 control
      {"https://cdn.orvex.test/dl/%20name%20", "name"},
      {"plain.tar.gz", "plain.tar.gz"},
  };
  for (const auto& c : cases) EXPECT_EQ(download_file_name(c.url), c.want) << c.url;
}

TEST(UpdateFileName, PercentDecode) {
  struct Case {
    std::string in, want;
  };
  const std::vector<Case> cases = {
      {"a%41b", "aAb"},        {"%e9", "\xc3\xa9"},   {"%", "%"},          {"%4", "%4"},
      {"%zz1", "%zz1"},        {"%%41", "%%41"},      {"%+A", "\n"},       {"%+g", "%+g"},
      {"+%2B+", " + "},        {"%\xc3\xa9z", "%\xc3\xa9z"},               {"%41%42", "AB"},
  };
  for (const auto& c : cases) EXPECT_EQ(percent_decode(c.in), c.want) << c.in;
}

}  // namespace
