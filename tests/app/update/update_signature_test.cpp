// The update record's signature: the three message forms, what each covers, and the texts.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "app/update/update_signature.hpp"
#include "app/update/update_signer.hpp"
#include "base/codec/base64.hpp"
#include "support/log_capture.hpp"

namespace {

using namespace orvex::update;
using orvex::records::ServerUpdate;
using orvex::test::offer;
using orvex::test::UpdateForm;
using orvex::test::UpdateSigner;
using ::testing::ElementsAre;

// Follows an update signature from the bytes that are signed to the decisions that rest on it.
// UpdateSigner signs a record in one of three message forms, and verify_update_signature answers
// with an error text or with a boolean: whether the signature also covered critical and
// minVersion. That boolean is the one signed_min_version and enforce_min_version take, so an
// uncovered minimum has no effect. LogCapture collects the log lines, whose wording is checked as
// strictly as the verdicts.
TEST(UpdateMessages, ExactBytes) {
  ServerUpdate update = offer("2.1\x01\xc3\xa9", "https://cdn.orvex.test/a \"b\"\\c/d", "  ABC\t");
  update.critical = true;
  update.minVersion = " 2.0\n";
  // A signature covers bytes, not fields, so key order matters. The v2 form has all five keys in
  // alphabetical order.
  EXPECT_EQ(update_message_v2(update),
            "{\"critical\":true,\"minVersion\":\"2.0\",\"sha256\":\"ABC\",\"url\":\"https://cdn.orvex.test/a "
            "\\\"b\\\"\\\\c/d\",\"version\":\"2.1\\u0001\xc3\xa9\"}");
  // The canonical form is alphabetical too but leaves out critical and minVersion, although both
  // are set here.
  EXPECT_EQ(update_message_canonical(update),
            "{\"sha256\":\"ABC\",\"url\":\"https://cdn.orvex.test/a \\\"b\\\"\\\\c/d\",\"version\":\"2.1\\u0001\xc3\xa9\"}");
  // The same three fields as the canonical form, in the order version, url, sha256: the bytes
  // differ, so a signature over one form does not fit the other.
  EXPECT_EQ(update_message_text_form(update),
            "{\"version\":\"2.1\\u0001\xc3\xa9\",\"url\":\"https://cdn.orvex.test/a \\\"b\\\"\\\\c/d\",\"sha256\":\"ABC\"}");

  // Absent `critical` signs as false, a blank `minVersion` as null.
  ServerUpdate plain = offer("2.1.0", "u", "d");
  plain.minVersion = "   ";
  EXPECT_EQ(update_message_v2(plain), R"({"critical":false,"minVersion":null,"sha256":"d","url":"u","version":"2.1.0"})");
}

TEST(UpdateSignature, EachFormAndWhatItCovers) {
  orvex::test::LogCapture capture;
  ServerUpdate update = offer("2.1.0");
  // Both extra fields are set for all three forms, so a false verdict below comes from the form
  // used and not from empty fields.
  update.critical = true;
  update.minVersion = "2.0.0";
  struct Case {
    UpdateForm form;
    // The value the verdict must hold: true for v2 alone, whose message includes critical and
    // minVersion.
    bool control_plane;
    std::string log;
  };
  const std::vector<Case> cases = {
      {UpdateForm::v2, true, "Signature Ed25519 de l'update vérifiée avec succès (format v2, control-plane signé)."},
      {UpdateForm::canonical, false,
       "Signature Ed25519 de l'update vérifiée avec succès (format canonique 3-champs, control-plane NON signé)."},
      {UpdateForm::text_form, false,
       "Signature Ed25519 de l'update vérifiée avec succès (format legacy v0.7.8, control-plane NON signé)."},
  };
  for (const auto& c : cases) {
    // One capture serves the whole loop. Without clearing it, the second round would still see the
    // first round's line.
    capture.clear();
    auto verdict = verify_update_signature(UpdateSigner::fixture().signed_update(update, c.form));
    // This asks whether there is a value at all, not whether it is true: a verified three-field
    // signature holds false and still passes here.
    ASSERT_TRUE(verdict) << verdict.error();
    EXPECT_EQ(*verdict, c.control_plane);
    // Exactly one line is allowed, so forms that were tried without matching must leave no trace
    // in the log.
    EXPECT_THAT(capture.lines(), ElementsAre("INFO orvex_ulmar_launcher_lib::updater: " + c.log));
  }
}

TEST(UpdateSignature, WhatTheSignedBytesAre) {
  // Signs a text written out by hand instead of one built by the update_message functions. The
  // expected bytes are thus fixed here, and an error shared by signing and verifying would still
  // show.
  const auto check = [](const ServerUpdate& update, const std::string& signed_message) {
    ServerUpdate copy = update;
    copy.signature = UpdateSigner::fixture().key().sign_base64(signed_message);
    return verify_update_signature(copy);
  };
  // A record without `critical`, signed with false; a blank minimum signed as null.
  ServerUpdate no_critical = offer("2.1.0", "u", "d");
  no_critical.minVersion = "   ";
  // Comparing the verdict with true or false asks for success and for that value at once; an error
  // equals neither.
  EXPECT_EQ(check(no_critical, R"({"critical":false,"minVersion":null,"sha256":"d","url":"u","version":"2.1.0"})"),
            true);
  // A spaced digest is signed trimmed; spaced URLs and versions are signed as sent.
  EXPECT_EQ(check(offer("2.1.0", "u", "  d \n"), R"({"sha256":"d","url":"u","version":"2.1.0"})"), false);
  // The url " u " keeps its blanks in the message, so a signature over "u" gives an error here,
  // while the next check, signed with the blanks, verifies.
  EXPECT_FALSE(check(offer("2.1.0", " u ", "d"), R"({"sha256":"d","url":"u","version":"2.1.0"})"));
  EXPECT_EQ(check(offer("2.1.0", " u ", "d"), R"({"sha256":"d","url":" u ","version":"2.1.0"})"), false);
}

TEST(UpdateSignature, AValueChangedAfterSigningBreaksIt) {
  ServerUpdate base = offer("2.1.0");
  base.critical = false;
  base.minVersion = "2.0.0";
  struct Case {
    std::string what;
    // A plain function pointer, so the lambdas in the table cannot capture anything; each one
    // works on the record it is handed.
    void (*change)(ServerUpdate&);
  };
  const std::vector<Case> cases = {
      {"url", [](ServerUpdate& u) { u.url = "https://cdn.orvex.test/other.tar.gz"; }},
      {"version", [](ServerUpdate& u) { u.version = "2.1.1"; }},
      {"digest", [](ServerUpdate& u) { u.sha256 = std::string(64, 'b'); }},
      {"critical turned on", [](ServerUpdate& u) { u.critical = true; }},
      {"minVersion raised", [](ServerUpdate& u) { u.minVersion = "2.1.0"; }},
      {"minVersion removed", [](ServerUpdate& u) { u.minVersion.reset(); }},
  };
  for (const auto& c : cases) {
    // Signed afresh in each round, in the v2 form, so one case's change does not carry over to the
    // next.
    ServerUpdate altered = UpdateSigner::fixture().signed_update(base);
    // The record must verify before the change. Otherwise the refusal below could have another
    // cause and prove nothing.
    ASSERT_EQ(verify_update_signature(altered), true) << c.what;
    c.change(altered);
    auto verdict = verify_update_signature(altered);
    // Removing minVersion turns "2.0.0" into null in the v2 message. The three-field forms do not
    // help the altered record either, since the signature was made over v2 bytes.
    EXPECT_FALSE(verdict) << c.what;
    if (!verdict) {
      EXPECT_EQ(verdict.error(), "Signature Ed25519 de l'update invalide. Mise à jour bloquée.") << c.what;
    }
  }
  // A v2 record signed critical: clearing it is a change too.
  ServerUpdate critical = base;
  critical.critical = true;
  ServerUpdate cleared = UpdateSigner::fixture().signed_update(critical);
  // An absent critical is signed as false, but the signed bytes say true, so dropping the field
  // does not quietly downgrade a critical update.
  cleared.critical.reset();
  EXPECT_FALSE(verify_update_signature(cleared));
}

TEST(UpdateSignature, Refusals) {
  // Signed over the default digest of offer, 64 times 'a', which is also the digest used below.
  // The good signature therefore verifies when both are passed on, as the last check shows.
  const std::string good = UpdateSigner::fixture().signature(offer("2.1.0"));
  const auto with_signature = [](std::optional<std::string> signature, std::optional<std::string> digest) {
    ServerUpdate update = offer("2.1.0");
    update.signature = std::move(signature);
    update.sha256 = std::move(digest);
    return verify_update_signature(update);
  };
  const std::string digest(64, 'a');
  // Valid base64 of n equal bytes: decoding succeeds, so 63 and 65 reach the length check. An
  // Ed25519 signature has 64 bytes.
  const auto bytes = [](std::size_t n) { return orvex::codec::encode_base64(std::vector<std::uint8_t>(n, 7)); };
  struct Case {
    std::string what;
    std::optional<std::string> signature, digest;
    std::string want;
  };
  // The order of the checks shows in the texts: with neither field present, the missing signature
  // is the one reported. The line break is put in after 40 characters, hence offset 40, and 10 is
  // the code of the line feed. The forged signature is well formed but made with another key, so
  // it fails only at verification.
  const std::vector<Case> cases = {
      {"no signature", std::nullopt, digest, "Mise à jour refusée : signature Ed25519 absente côté serveur."},
      {"blank signature", " \n", digest, "Mise à jour refusée : signature Ed25519 absente côté serveur."},
      {"neither", std::nullopt, std::nullopt, "Mise à jour refusée : signature Ed25519 absente côté serveur."},
      {"no digest", good, std::nullopt,
       "Mise à jour refusée : SHA-256 absent — la signature ne couvrirait pas le binaire."},
      {"blank digest", good, "  ", "Mise à jour refusée : SHA-256 absent — la signature ne couvrirait pas le binaire."},
      {"line break inside", good.substr(0, 40) + "\n" + good.substr(40), digest,
       "Décodage signature update échoué: Invalid symbol 10, offset 40."},
      {"63 bytes", bytes(63), digest, "Signature update invalide: Invalid signature"},
      {"65 bytes", bytes(65), digest, "Signature update invalide: Invalid signature"},
      {"forged", UpdateSigner::foreign().signature(offer("2.1.0")), digest,
       "Signature Ed25519 de l'update invalide. Mise à jour bloquée."},
  };
  for (const auto& c : cases) {
    auto verdict = with_signature(c.signature, c.digest);
    ASSERT_FALSE(verdict) << c.what;
    EXPECT_EQ(verdict.error(), c.want) << c.what;
  }
  // Blanks and line ends around the text are trimmed before decoding.
  EXPECT_EQ(with_signature(" \r\n" + good + "\n\t", digest), true);
}

TEST(UpdateSignature, ExtraSignaturesAreOnlyCounted) {
  orvex::test::LogCapture capture;
  ServerUpdate update = offer("2.1.0");
  // One entry that is no real signature, one empty and one without a key name: all three are
  // counted, and none of them changes the verdict.
  update.signatures = {{"k1", "junk"}, {"k2", ""}, {"", "x"}};
  EXPECT_EQ(verify_update_signature(UpdateSigner::fixture().signed_update(update)), true);
  // The count must be the first message, ahead of what the verification itself logs.
  EXPECT_EQ(capture.messages().front(),
            "Update porte 3 signature(s) additionnelle(s) (parsing seul, non appliquées).");
}

TEST(UpdateSignature, ACorruptKeyVerifiesNothing) {
  // Correctly signed, so the failures below come from the key passed in and from nothing else.
  const ServerUpdate update = UpdateSigner::fixture().signed_update(offer("2.1.0"));
  struct Case {
    std::string key, warn;
  };
  // Three ways for a hex key to be wrong: a character that is no hex digit, an odd number of
  // digits, and 62 digits, which decode to 31 bytes where an Ed25519 public key has 32.
  const std::vector<Case> cases = {
      {"zz" + std::string(62, '0'), "Clé publique update hex invalide ignorée: Invalid character 'z' at position 0"},
      {std::string(63, '0'), "Clé publique update hex invalide ignorée: Odd number of digits"},
      {std::string(62, '0'), "Clé publique update invalide ignorée: Invalid public key"},
  };
  for (const auto& c : cases) {
    orvex::test::LogCapture capture;
    auto verdict = verify_update_signature(update, c.key);
    ASSERT_FALSE(verdict);
    EXPECT_EQ(verdict.error(), "Signature Ed25519 de l'update invalide. Mise à jour bloquée.");
    // The same warning three times, as many as there are message forms. The caller gets the
    // ordinary invalid signature error, and only the log tells that the key was at fault.
    EXPECT_THAT(capture.messages_at(orvex::log::Level::Warn), ElementsAre(c.warn, c.warn, c.warn));
  }
}

TEST(UpdateSignature, SignedMinVersion) {
  ServerUpdate update = offer("2.1.0");
  update.minVersion = "  2.0.5 ";
  EXPECT_EQ(signed_min_version(update, true), "2.0.5");
  // The same minimum as above, but not covered by the signature: it is treated as if it were
  // absent.
  EXPECT_EQ(signed_min_version(update, false), std::nullopt);
  update.minVersion = "   ";
  // A blank minimum counts as none even when it is signed, in line with the null it has in the v2
  // message.
  EXPECT_EQ(signed_min_version(update, true), std::nullopt);
  update.minVersion.reset();
  EXPECT_EQ(signed_min_version(update, true), std::nullopt);
}

TEST(UpdateSignature, EnforceMinVersion) {
  struct Case {
    std::optional<std::string> min;
    bool signed_plane;
    std::optional<std::string> error;
    std::optional<std::string> warn;
  };
  // The running launcher is 2.0.10 throughout. A minimum of 2.1.0 blocks; 2.0.10 itself and 2.0.9
  // pass, the latter because 9 is less than 10 as a number. "next" has no order against 2.0.10 and
  // does not block. An unsigned 9.0.0 would block if it counted, but is only warned about.
  const std::vector<Case> cases = {
      {"2.1.0", true,
       "Votre launcher (2.0.10) est trop ancien pour cette mise à jour sécurisée. Installez manuellement la version "
       "2.1.0 ou plus récente.",
       std::nullopt},
      {" 2.1.0 ", true,
       "Votre launcher (2.0.10) est trop ancien pour cette mise à jour sécurisée. Installez manuellement la version "
       "2.1.0 ou plus récente.",
       std::nullopt},
      {"2.0.10", true, std::nullopt, std::nullopt},
      {"2.0.9", true, std::nullopt, std::nullopt},
      {"next", true, std::nullopt, std::nullopt},
      {"9.0.0", false, std::nullopt, "minVersion=9.0.0 présent mais NON couvert par la signature → ignoré (non appliqué)."},
      {"  ", true, std::nullopt, std::nullopt},
      {std::nullopt, false, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    orvex::test::LogCapture capture;
    // The offered version stays at 2.2.0, so the outcome depends only on the minimum, the running
    // version and the signed flag.
    ServerUpdate update = offer("2.2.0");
    update.minVersion = c.min;
    auto outcome = enforce_min_version(update, "2.0.10", c.signed_plane);
    if (c.error) {
      ASSERT_FALSE(outcome) << c.min.value_or("(none)");
      EXPECT_EQ(outcome.error(), *c.error);
    } else {
      EXPECT_TRUE(outcome) << c.min.value_or("(none)");
    }
    // Warnings are checked for the blocking cases too: a refusal is told through the error and not
    // through a warning.
    const auto warns = capture.messages_at(orvex::log::Level::Warn);
    if (c.warn) {
      EXPECT_THAT(warns, ElementsAre(*c.warn));
    } else {
      EXPECT_TRUE(warns.empty());
    }
  }
}

}  // namespace
