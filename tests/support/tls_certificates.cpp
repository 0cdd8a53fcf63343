/*
 * Builds X.509 certificates in a fixed order: a fresh P-256 key, an unsigned certificate holding
 * its public half, the extensions, and the signature last. Server certificates share one path
 * whether a CA or their own key signs them. The process-wide CA and its PEM file are
 * function-local statics, created on first use, and creating the file creates the CA first.
 * OpenSSL failures end in one helper that throws.
 */
#include "support/tls_certificates.hpp"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace orvex::test {

namespace {

// Reports the oldest queued OpenSSL error, then empties the queue so that a later failure is not
// explained with leftovers of this one.
[[noreturn]] void fail(std::string_view what) {
  std::string text(what);
  if (unsigned long code = ERR_get_error(); code != 0) {
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    text += ": ";
    text += buffer;
  }
  ERR_clear_error();
  throw std::runtime_error(text);
}

PkeyPtr make_key() {
  PkeyPtr key(EVP_EC_gen("P-256"));
  if (!key) fail("EC key generation");
  return key;
}

void add_extension(X509* cert, X509V3_CTX& ctx, int nid, const std::string& value) {
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (ext == nullptr) fail("X509 extension");
  // X509_add_ext stores a copy, so the extension is freed here in either case, before fail can
  // throw.
  const int added = X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
  if (added != 1) fail("X509_add_ext");
}

// A certificate for `key` named `common_name`, not yet signed nor extended.
X509Ptr make_unsigned(EVP_PKEY* key, std::string_view common_name) {
  X509Ptr cert(X509_new());
  if (!cert) fail("X509_new");
  // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert.get(), 2);

  // Random serials keep apart the certificates that one CA issues within a test process.
  unsigned char serial_bytes[16];
  if (RAND_bytes(serial_bytes, sizeof serial_bytes) != 1) fail("RAND_bytes");
  serial_bytes[0] &= 0x7f;  // positive
  BIGNUM* serial = BN_bin2bn(serial_bytes, sizeof serial_bytes, nullptr);
  const bool serial_set = serial != nullptr && BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert.get())) != nullptr;
  // BN_free accepts null, so one call cleans up after both success and failure before the check
  // throws.
  BN_free(serial);
  if (!serial_set) fail("certificate serial");

  // An hour of slack either way of a clock that moved while tests ran.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
  if (X509_set_pubkey(cert.get(), key) != 1) fail("X509_set_pubkey");

  X509_NAME* name = X509_get_subject_name(cert.get());
  // The view may lack a closing NUL, and the length of -1 below makes OpenSSL look for one, hence
  // the copy.
  const std::string cn(common_name);
  if (X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn.c_str()), -1,
                                 -1, 0) != 1) {
    fail("certificate name");
  }
  return cert;
}

// Must come last: the signature covers the issuer name and the extensions, so a change made after
// it would make the certificate fail verification.
void sign(X509* cert, const X509* issuer_cert, EVP_PKEY* issuer_key) {
  if (X509_set_issuer_name(cert, X509_get_subject_name(issuer_cert)) != 1) fail("X509_set_issuer_name");
  if (X509_sign(cert, issuer_key, EVP_sha256()) == 0) fail("X509_sign");
}

std::string alt_names(const std::vector<std::string>& hosts) {
  std::string names;
  for (const auto& host : hosts) names += "DNS:" + host + ",";
  return names + "IP:127.0.0.1";
}

// A null issuer means self-signed: the leaf then stands in as its own issuer for the name, the
// extension context and the signing key.
TlsIdentity server_identity(const std::vector<std::string>& hosts, const TlsIdentity* issuer) {
  TlsIdentity leaf{make_key(), nullptr};
  leaf.certificate = make_unsigned(leaf.key.get(), hosts.empty() ? "localhost" : hosts.front());
  X509* issuer_cert = issuer ? issuer->certificate.get() : leaf.certificate.get();
  X509V3_CTX ctx;
  // The context is where "hash" finds the subject's public key and "keyid" finds the issuer's
  // certificate, so the key must already be set on the leaf.
  X509V3_set_ctx(&ctx, issuer_cert, leaf.certificate.get(), nullptr, nullptr, 0);
  add_extension(leaf.certificate.get(), ctx, NID_basic_constraints, "critical,CA:FALSE");
  add_extension(leaf.certificate.get(), ctx, NID_key_usage, "critical,digitalSignature,keyEncipherment");
  add_extension(leaf.certificate.get(), ctx, NID_ext_key_usage, "serverAuth");
  add_extension(leaf.certificate.get(), ctx, NID_subject_key_identifier, "hash");
  // "always" makes this fail when the issuer has no subject key identifier; make_test_ca gives its
  // CAs one.
  if (issuer) add_extension(leaf.certificate.get(), ctx, NID_authority_key_identifier, "keyid:always");
  add_extension(leaf.certificate.get(), ctx, NID_subject_alt_name, alt_names(hosts));
  sign(leaf.certificate.get(), issuer_cert, issuer ? issuer->key.get() : leaf.key.get());
  return leaf;
}

// The process CA's PEM file; deleted by the static's destructor at exit.
struct CaFile {
  std::string path;
  CaFile() {
    std::filesystem::path dir = std::filesystem::temp_directory_path();
    std::string pattern = (dir / "orvex-test-ca-XXXXXX").string();
    // mkstemp creates the file under a name nobody else has, so test processes running side by
    // side do not overwrite each other's CA.
    const int fd = mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error("cannot create the test CA file");
    const std::string pem = certificate_pem(process_test_ca().certificate.get());
    const bool written = ::write(fd, pem.data(), pem.size()) == static_cast<ssize_t>(pem.size());
    ::close(fd);
    if (!written) throw std::runtime_error("cannot write the test CA file");
    path = pattern;
  }
  ~CaFile() { std::remove(path.c_str()); }
};

}  // namespace

TlsIdentity make_test_ca(std::string_view common_name) {
  TlsIdentity ca{make_key(), nullptr};
  ca.certificate = make_unsigned(ca.key.get(), common_name);
  X509V3_CTX ctx;
  // Issuer and subject are the same certificate, as for any root.
  X509V3_set_ctx(&ctx, ca.certificate.get(), ca.certificate.get(), nullptr, nullptr, 0);
  add_extension(ca.certificate.get(), ctx, NID_basic_constraints, "critical,CA:TRUE");
  add_extension(ca.certificate.get(), ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
  add_extension(ca.certificate.get(), ctx, NID_subject_key_identifier, "hash");
  sign(ca.certificate.get(), ca.certificate.get(), ca.key.get());
  return ca;
}

TlsIdentity make_server_certificate(const TlsIdentity& issuer, const std::vector<std::string>& hosts) {
  return server_identity(hosts, &issuer);
}

TlsIdentity make_self_signed_server_certificate(const std::vector<std::string>& hosts) {
  return server_identity(hosts, nullptr);
}

std::string certificate_pem(X509* certificate) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
  if (!bio || PEM_write_bio_X509(bio.get(), certificate) != 1) fail("PEM_write_bio_X509");
  char* data = nullptr;
  // data points into the BIO's own buffer and has no closing NUL, so it is copied with its size
  // before the BIO goes.
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

const TlsIdentity& process_test_ca() {
  // The language runs this initialisation once, even when several threads make the first call
  // together.
  static const TlsIdentity ca = make_test_ca("Orvex Loopback Test CA");
  return ca;
}

const std::string& process_test_ca_file() {
  static const CaFile file;
  return file.path;
}

}  // namespace orvex::test
