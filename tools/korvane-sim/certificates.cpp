/*
 * Makes a local certificate chain with OpenSSL: a self-signed CA first, then a server certificate
 * signed with that CA's key, so the two calls of newCertificate cannot change places. The results
 * are written as PEM through memory buffers. The CA's private key is never written and is freed
 * when createCertificates returns, so nothing more can be signed by that CA. Where a step goes
 * through check, a failure becomes a std::runtime_error, and the owning pointers free keys and
 * certificates on the way out.
 */
#include "certificates.h"

#include <memory>
#include <stdexcept>
#include <string>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "private_files.h"

namespace korvane::sim {
namespace {

struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
  void operator()(X509* c) const { X509_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("cannot create certificates: ") + what);
}

Key newKey() {
  Key key(EVP_EC_gen("P-256"));
  check(key != nullptr, "key generation failed");
  return key;
}

// The context names the issuer and the subject because values such as "hash" and "keyid:always"
// are computed from those certificates. The public key must therefore be set before this is
// called.
void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_nconf_nid(nullptr, &ctx, nid, value);
  check(ext != nullptr, "bad certificate extension");
  // X509_add_ext appends (-1) a copy, so the extension made here is freed in either case, before
  // check can throw.
  const int ok = X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
  check(ok == 1, "cannot add certificate extension");
}

// issuer null: a self-signed CA certificate.
Cert newCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey) {
  Cert cert(X509_new());
  check(cert != nullptr, "out of memory");
  X509* x = cert.get();
  // The field counts from zero: 2 means X.509 version 3, the version that may carry extensions.
  X509_set_version(x, 2);
  unsigned char serial[16];
  check(RAND_bytes(serial, sizeof serial) == 1, "no random bytes");
  // With the top bit clear the number stays positive in DER without a 17th byte: a first byte of
  // 0xff becomes 0x7f.
  serial[0] &= 0x7f;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  check(bn != nullptr && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(x)) != nullptr, "bad serial number");
  BN_free(bn);
  // Valid from an hour ago, so a clock slightly behind does not reject it, until 30 days
  // (2,592,000 seconds) from now.
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x), 60L * 60 * 24 * 30);
  check(X509_set_pubkey(x, key) == 1, "cannot set public key");
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("korvane-sim"),
                             -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1,
                             -1, 0);
  X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name);
  X509* signer = issuer ? issuer : x;
  addExtension(x, signer, NID_subject_key_identifier, "hash");
  if (!issuer) {
    addExtension(x, signer, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(x, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    // This copies the issuer's subject key identifier, which the CA received when it was made by
    // this same function.
    addExtension(x, signer, NID_authority_key_identifier, "keyid:always");
    addExtension(x, signer, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(x, signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    addExtension(x, signer, NID_ext_key_usage, "serverAuth");
    addExtension(x, signer, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1");
  }
  // Signing comes last because the signature covers every field above. X509_sign returns the
  // signature's size, hence the test for more than 0.
  check(X509_sign(x, issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signing failed");
  return cert;
}

struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};

// PEM text made by `write` into a memory buffer.
template <class Write>
std::string pem(Write write) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  check(bio != nullptr && write(bio.get()) == 1, "cannot write PEM");
  char* data = nullptr;
  // The buffer belongs to the BIO and has no terminating NUL, so the text is copied by length
  // before the BIO is freed.
  const long n = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(n));
}

}  // namespace

CertificateFiles createCertificates(const std::string& dir) {
  makePrivateFolder(dir);
  Key caKey = newKey();
  Cert ca = newCertificate(caKey.get(), "korvane-sim local CA", nullptr, nullptr);
  Key serverKey = newKey();
  Cert server = newCertificate(serverKey.get(), "localhost", ca.get(), caKey.get());
  CertificateFiles files{dir + "/ca.pem", dir + "/server.pem", dir + "/key.pem"};
  writeNewFile(files.caFile, pem([&](BIO* b) { return PEM_write_bio_X509(b, ca.get()); }), 0644);
  writeNewFile(files.certFile, pem([&](BIO* b) { return PEM_write_bio_X509(b, server.get()); }), 0644);
  // No cipher is passed, so the key is stored unencrypted and the file's permissions alone guard
  // it. It leaves out the 0644 that the two certificates get.
  writeNewFile(files.keyFile, pem([&](BIO* b) {
                 return PEM_write_bio_PrivateKey(b, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
               }));
  return files;
}

}  // namespace korvane::sim
