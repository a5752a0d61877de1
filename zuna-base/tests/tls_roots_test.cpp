/*
 * Tests the compiled-in root certificates first as text and then as trust. The PEM text is read
 * certificate by certificate to its end and counted. After that its first certificate goes through
 * verifies() against a bare context, which must reject it, and against one filled by
 * load_builtin_roots, which must accept it.
 */
#include "zuna-base/src/tls_roots.hpp"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <memory>
#include <string>

namespace {

using Ctx = std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)>;

// One root taken from the compiled-in set, checked as if it were a peer's chain.
bool verifies(SSL_CTX* ctx, X509* cert) {
  std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> v(X509_STORE_CTX_new(),
                                                                    X509_STORE_CTX_free);
  // The null chain means no intermediates are offered, so the certificate can only pass through
  // what the context's own store holds.
  X509_STORE_CTX_init(v.get(), SSL_CTX_get_cert_store(ctx), cert, nullptr);
  X509_STORE_CTX_set_flags(v.get(), X509_V_FLAG_NO_CHECK_TIME);  // trust, not validity dates
  return X509_verify_cert(v.get()) == 1;
}

}  // namespace

TEST(TlsRoots, BuiltInSetParsesIntoManyCertificates) {
  std::string_view pem = zuna::tls::builtin_roots_pem();
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  int count = 0;
  // Each read returns a certificate the caller must free; the loop ends on the null returned when
  // no further PEM block can be read.
  while (X509* x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    ++count;
    X509_free(x);
  }
  BIO_free(bio);
  EXPECT_GT(count, 100);
  EXPECT_EQ(pem.find("-----BEGIN CERTIFICATE-----"), 0u);
}

TEST(TlsRoots, ContextTrustsTheBuiltInRootsAndNothingElse) {
  std::string_view pem = zuna::tls::builtin_roots_pem();
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  std::unique_ptr<X509, decltype(&X509_free)> root(
      PEM_read_bio_X509(bio, nullptr, nullptr, nullptr), X509_free);
  // The parsed certificate does not point into the BIO, so it stays valid after this.
  BIO_free(bio);
  ASSERT_TRUE(root);

  Ctx bare(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  EXPECT_FALSE(verifies(bare.get(), root.get())) << "a context starts with no trust at all";

  Ctx ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  ASSERT_TRUE(zuna::tls::load_builtin_roots(ctx.get()));
  EXPECT_GT(sk_X509_OBJECT_num(X509_STORE_get0_objects(SSL_CTX_get_cert_store(ctx.get()))), 100);
  EXPECT_TRUE(verifies(ctx.get(), root.get()));
  EXPECT_TRUE(zuna::tls::load_builtin_roots(ctx.get())) << "loading twice is harmless";
  EXPECT_FALSE(zuna::tls::load_builtin_roots(nullptr));
}
