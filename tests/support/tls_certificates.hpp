// Test certificates made in memory with OpenSSL: a CA, server certificates for a list of host names,
// and the one CA that every trusted loopback server of a test process chains to.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvex::test {

struct PkeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct X509Deleter {
  void operator()(X509* cert) const { X509_free(cert); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyDeleter>;
using X509Ptr = std::unique_ptr<X509, X509Deleter>;

struct TlsIdentity {
  PkeyPtr key;
  X509Ptr certificate;
};

// Each of these throws std::runtime_error with OpenSSL's text when OpenSSL fails.
TlsIdentity make_test_ca(std::string_view common_name);
// A server certificate for `hosts` (subject alternative names, plus IP 127.0.0.1) signed by `issuer`.
TlsIdentity make_server_certificate(const TlsIdentity& issuer, const std::vector<std::string>& hosts);
// The same, signed by its own key: no CA vouches for it.
TlsIdentity make_self_signed_server_certificate(const std::vector<std::string>& hosts);

std::string certificate_pem(X509* certificate);

// Made once per process, so clients built with one CA file trust every server started later.
const TlsIdentity& process_test_ca();
// PEM file of process_test_ca(), removed when the process exits.
const std::string& process_test_ca_file();

}  // namespace orvex::test
