// Update records signed for tests with the build's test update key (tests/fixtures), in any of the
// three message forms, or with a key the build does not trust.
#pragma once

#include <filesystem>
#include <string>

#include "app/update/update_signature.hpp"
#include "base/records/server_update.hpp"
#include "support/signing_key.hpp"

namespace orvex::test {

enum class UpdateForm { v2, canonical, text_form };

class UpdateSigner {
 public:
  // One signer for the whole test program: the key file is read once.
  static const UpdateSigner& fixture() {
    static const UpdateSigner signer(SigningKey::from_pem(
        (std::filesystem::path(ORVEX_TEST_FIXTURES_DIR) / "test_update_signing_key.pem").string()));
    return signer;
  }
  static UpdateSigner foreign() { return UpdateSigner(SigningKey()); }

  std::string signature(const records::ServerUpdate& update, UpdateForm form = UpdateForm::v2) const {
    switch (form) {
      case UpdateForm::v2: return key_.sign_base64(update::update_message_v2(update));
      case UpdateForm::canonical: return key_.sign_base64(update::update_message_canonical(update));
      case UpdateForm::text_form: return key_.sign_base64(update::update_message_text_form(update));
    }
    return {};
  }

  // `update` with its signature in place.
  records::ServerUpdate signed_update(records::ServerUpdate update, UpdateForm form = UpdateForm::v2) const {
    update.signature = signature(update, form);
    return update;
  }

  const SigningKey& key() const { return key_; }

 private:
  explicit UpdateSigner(SigningKey key) : key_(std::move(key)) {}
  SigningKey key_;
};

// An offer with every field the checks read.
inline records::ServerUpdate offer(std::string version, std::string url = "https://cdn.orvex.test/orvex-2.1.0.tar.gz",
                                   std::string sha256 = std::string(64, 'a')) {
  records::ServerUpdate update;
  update.version = std::move(version);
  update.url = std::move(url);
  update.sha256 = std::move(sha256);
  update.size = 0;
  return update;
}

}  // namespace orvex::test
