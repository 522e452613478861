// The local CA and loopback certificate a user makes with `lumo-service setup-certs`.
#include "service/certs/local_certificates.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "tests/support/temp_folder.h"

namespace {

using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

// Gives a null Cert when the file cannot be opened or holds no PEM certificate, so callers check
// it before use.
Cert readCert(const std::filesystem::path& file) {
  FILE* in = std::fopen(file.c_str(), "r");
  Cert cert(in ? PEM_read_X509(in, nullptr, nullptr, nullptr) : nullptr, X509_free);
  if (in) std::fclose(in);
  return cert;
}

// The mask drops the file type bits. A failed stat gives 0, which matches neither mode expected
// below.
mode_t modeOf(const std::filesystem::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

TEST(LocalCertificates, ServerCertificateChainsToTheCaForLoopbackAndTheKeyIsPrivate) {
  testing_support::TempFolder folder;
  // The subfolder does not exist yet, so the call has to create it, and the mode checked is the
  // one it chose.
  const auto dir = folder.path() / "certs";
  auto made = svc::certs::makeLocalCertificates(dir);
  ASSERT_TRUE(made) << made.error().describe();
  EXPECT_EQ(modeOf(dir), 0700u);
  EXPECT_EQ(modeOf(made->keyFile), 0600u);

  const Cert ca = readCert(made->caFile), server = readCert(made->certFile);
  ASSERT_TRUE(ca && server);
  std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), X509_STORE_free);
  // The store takes its own reference, so ca still frees only its own.
  X509_STORE_add_cert(store.get(), ca.get());
  std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> ctx(X509_STORE_CTX_new(), X509_STORE_CTX_free);
  // No intermediate certificates are passed, so the server certificate must be signed by the CA
  // directly.
  X509_STORE_CTX_init(ctx.get(), store.get(), server.get(), nullptr);
  X509_STORE_CTX_set_purpose(ctx.get(), X509_PURPOSE_SSL_SERVER);
  EXPECT_EQ(X509_verify_cert(ctx.get()), 1) << X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx.get()));
  EXPECT_EQ(X509_check_ip_asc(server.get(), "127.0.0.1", 0), 1);
  EXPECT_EQ(X509_check_ip_asc(server.get(), "::1", 0), 1);
  EXPECT_EQ(X509_check_host(server.get(), "localhost", 0, 0, nullptr), 1);
  // A mismatch returns 0 and an error a negative number, so anything but 1 counts as no match.
  EXPECT_NE(X509_check_host(server.get(), "example.com", 0, 0, nullptr), 1);
  EXPECT_EQ(X509_check_ca(server.get()), 0);  // the server's certificate signs nothing
}

TEST(LocalCertificates, ExistingCertificatesAreKeptUnlessReplacing) {
  testing_support::TempFolder folder;
  auto first = svc::certs::makeLocalCertificates(folder.path());
  ASSERT_TRUE(first);
  const Cert before = readCert(first->caFile);
  const auto again = svc::certs::makeLocalCertificates(folder.path());
  ASSERT_FALSE(again);
  EXPECT_NE(again.error().describe().find("exists already"), std::string::npos);
  // The refused call must leave the CA file as it was; only the call with true below changes it.
  EXPECT_EQ(X509_cmp(readCert(first->caFile).get(), before.get()), 0);
  ASSERT_TRUE(svc::certs::makeLocalCertificates(folder.path(), true));
  EXPECT_NE(X509_cmp(readCert(first->caFile).get(), before.get()), 0);
}

}  // namespace
