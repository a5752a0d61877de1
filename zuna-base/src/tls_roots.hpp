// The public TLS root certificates every client trusts, compiled in at build time from the
// distribution's bundle, so trust does not depend on the machine's store. Nothing here reads
// the system store; callers must not call SSL_CTX_set_default_verify_paths either.
#pragma once

#include <openssl/ssl.h>

#include <string_view>

namespace zuna::tls {

// Every root as concatenated PEM blocks (for libcurl's CURLOPT_CAINFO_BLOB and the like).
std::string_view builtin_roots_pem();

// Adds every root to the context's certificate store. The roots are parsed once per process
// and shared. False when the context is null or a root could not be added. Peer
// verification itself (SSL_VERIFY_PEER, host name) stays the caller's to switch on.
bool load_builtin_roots(SSL_CTX* ctx);

}  // namespace zuna::tls
