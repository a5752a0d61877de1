/*
 * Parses the compiled-in PEM roots once, on first use, and adds the shared list to the certificate
 * store of a context the caller passes in.
 */
#include "zuna-base/src/tls_roots.hpp"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "zuna-base/src/log.hpp"

namespace zuna::tls {

namespace detail {
extern const unsigned char kBuiltinRootsPem[];
extern const std::size_t kBuiltinRootsPemSize;
}  // namespace detail

namespace {

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};

const std::vector<std::unique_ptr<X509, X509Free>>& parsed_roots() {
  // Never freed: contexts built during exit may still use them.
  static const auto* roots = [] {
    auto* out = new std::vector<std::unique_ptr<X509, X509Free>>();
    std::string_view pem = builtin_roots_pem();
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    while (X509* x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) out->emplace_back(x);
    BIO_free(bio);
    ERR_clear_error();  // the end of the buffer reads as an error
    if (out->empty()) log::error("zuna_base::tls", "built-in TLS roots did not parse");
    return out;
  }();
  return *roots;
}

}  // namespace

std::string_view builtin_roots_pem() {
  return {reinterpret_cast<const char*>(detail::kBuiltinRootsPem), detail::kBuiltinRootsPemSize};
}

bool load_builtin_roots(SSL_CTX* ctx) {
  if (!ctx) return false;
  const auto& roots = parsed_roots();
  // The store stays owned by the context, so nothing here frees it.
  X509_STORE* store = SSL_CTX_get_cert_store(ctx);
  if (!store || roots.empty()) return false;
  bool ok = true;
  for (const auto& x : roots) {
    // Adding takes the store's own reference, which leaves the shared list intact for later
    // contexts. A refused root turns the result false, but the loop goes on and the others still
    // get in.
    if (X509_STORE_add_cert(store, x.get()) != 1) ok = false;
  }
  // Errors left in the thread's queue could be mistaken for the failure of a later TLS call.
  ERR_clear_error();
  return ok;
}

}  // namespace zuna::tls
