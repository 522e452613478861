/*
 * Makes a throwaway certificate authority and one loopback server certificate signed by it, and
 * writes three PEM files. makeLocalCertificates first builds everything in memory: keys, bare
 * certificates, issuer names, extensions and last the signatures. Only then does writePem touch
 * the files, so a failure in OpenSSL leaves existing ones as they were. The authority's private
 * key is never written and is gone when the function returns, so nothing more can be signed with
 * it; a new server certificate means a new ca.pem as well.
 */
#include "service/certs/local_certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>

namespace svc::certs {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

// 315,360,000 seconds, which still fits a 32-bit long. Leap days are not counted, so the end falls
// a few days short of ten calendar years.
constexpr long kValidSeconds = 10L * 365 * 24 * 3600;

Key newKey() {
  // RSA 2048: the key type the service's TLS identity is read as.
  return Key(EVP_RSA_gen(2048), EVP_PKEY_free);
}

// `issuer` is the certificate itself for the authority and the authority for the server. No
// configuration database is set, so `value` must hold the whole setting inline. X509_add_ext
// stores a copy, which is why `ext` is freed here either way.
bool addExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  const bool added = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return added;
}

// The result has no issuer, extensions or signature yet; the caller adds them in that order. It
// can be null and must be checked. The key stays the caller's.
Cert newCertificate(EVP_PKEY* key, const char* commonName, long serial) {
  Cert cert(X509_new(), X509_free);
  if (!cert) return cert;
  // The field counts from zero, so 2 means X.509 version 3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Starts an hour in the past, so a reader whose clock is a little behind does not find the
  // certificate not yet valid.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValidSeconds);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  return cert;
}

rt::Status writePem(const std::filesystem::path& file, mode_t mode, bool (*write)(FILE*, void*), void* object) {
  // Created with its final mode, so a private key is never readable by others, not even briefly.
  const std::string path = file.string();
  // Needed because mode "wx" refuses to open a file that exists. A new file also gets the new
  // mode, where an old one would keep its own.
  std::filesystem::remove(file);
  // fopen asks for 0666 and the umask takes bits away: for mode 0600 the mask is 0177, and 0666
  // without 0177 is 0600. The umask belongs to the whole process, so it is put back right after
  // the open.
  const mode_t old = umask(0777 & ~mode);
  FILE* out = std::fopen(path.c_str(), "wx");
  umask(old);
  if (!out) return rt::makeError("cannot write " + path);
  const bool written = write(out, object);
  // Output is buffered, so a full disk may show only when fclose flushes; its result counts as
  // much as the write's.
  const bool closed = std::fclose(out) == 0;
  if (!written || !closed) return rt::makeError("cannot write " + path);
  return {};
}

bool writeCert(FILE* out, void* cert) { return PEM_write_X509(out, static_cast<X509*>(cert)) == 1; }
// No cipher and no passphrase: the key is stored in the clear, and the file's mode is what keeps
// it from other users.
bool writeKey(FILE* out, void* key) {
  return PEM_write_PrivateKey(out, static_cast<EVP_PKEY*>(key), nullptr, nullptr, 0, nullptr, nullptr) == 1;
}

}  // namespace

rt::Result<LocalCertificates> makeLocalCertificates(const std::filesystem::path& dir, bool replace) {
  LocalCertificates files{dir / "ca.pem", dir / "server.pem", dir / "server.key"};
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return rt::makeError("cannot create " + dir.string() + ": " + ec.message());
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
  // One existing file is enough to refuse, and that before any key is made, so a set of files is
  // never mixed from two runs this way.
  if (!replace)
    for (const auto& f : {files.caFile, files.certFile, files.keyFile})
      if (std::filesystem::exists(f)) return rt::makeError(f.string() + " exists already");

  Key caKey = newKey(), serverKey = newKey();
  if (!caKey || !serverKey) return rt::makeError("cannot make a key");
  Cert ca = newCertificate(caKey.get(), "Lumo local service CA", 1);
  Cert server = newCertificate(serverKey.get(), "127.0.0.1", 2);
  if (!ca || !server) return rt::makeError("cannot make a certificate");
  // Issuer equal to subject makes the authority self-signed. The server's issuer must match the
  // authority's subject exactly, or no chain can be built.
  X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
  X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get()));
  // The order matters: the server's authority key identifier is copied from the authority's
  // subject key identifier, which must be there already. All of it comes before signing, since the
  // signature covers the extensions. pathlen:0 allows no further authority below this one.
  const bool extended =
      addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0") &&
      addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign") &&
      addExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash") &&
      addExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE") &&
      addExtension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature") &&
      addExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth") &&
      addExtension(server.get(), ca.get(), NID_subject_alt_name, "IP:127.0.0.1,IP:::1,DNS:localhost") &&
      addExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid");
  if (!extended) return rt::makeError("cannot set the certificates' extensions");
  if (X509_sign(ca.get(), caKey.get(), EVP_sha256()) == 0 || X509_sign(server.get(), caKey.get(), EVP_sha256()) == 0)
    return rt::makeError("cannot sign the certificates");

  if (auto s = writePem(files.keyFile, 0600, writeKey, serverKey.get()); !s) return s.error();
  if (auto s = writePem(files.certFile, 0644, writeCert, server.get()); !s) return s.error();
  if (auto s = writePem(files.caFile, 0644, writeCert, ca.get()); !s) return s.error();
  return files;
}

}  // namespace svc::certs
