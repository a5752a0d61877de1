/*
 * Runs a DTLS handshake as a state machine with no I/O of its own, and derives from it the SRTP
 * keys for each direction. Datagrams passed to handle_datagram queue in inbox_, drive lets OpenSSL
 * consume them through the custom BIO, and whatever OpenSSL writes lands in out_ for poll_transmit
 * to hand over. While handshaking, the BIO also copies outgoing datagrams into flight_, which
 * handle_timeout and handle_datagram replay when something was lost. The caller sets the remote
 * fingerprint before the peer's certificate can arrive, calls handle_timeout when next_timeout is
 * due, and drains poll_transmit after each call, including one that ends in failure or close.
 */
#include "zuna-media/src/rtc/dtls.hpp"

#include "zuna-base/src/log.hpp"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <fmt/format.h>

#include <cstring>

namespace zuna::rtc {
namespace {

constexpr std::string_view kLog = "zuna_media::rtc";
constexpr int kMaxResends = 8;
constexpr unsigned kOpenSslTimerUs = 3'600'000'000u;  // an hour: never reached
// Counts the IP and UDP headers, so a DTLS datagram gets 1200 - 28 = 1172 bytes.
constexpr long kLinkMtu = 1200;

// Reports the oldest queued error and then empties the queue. Entries left behind would mislead a
// later SSL_get_error, which looks at the same per-thread queue.
std::string openssl_error(std::string_view what) {
  unsigned long e = ERR_get_error();
  std::string s(what);
  if (e) {
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    s += ": ";
    s += buf;
  }
  ERR_clear_error();
  return s;
}

// The bytes 0A FF become "0A:FF"; verify_peer compares this text exactly, so case and separators
// matter.
std::string hex_colons(const unsigned char* md, unsigned len) {
  std::string s;
  for (unsigned i = 0; i < len; ++i) s += fmt::format("{}{:02X}", i ? ":" : "", md[i]);
  return s;
}

}  // namespace

// The datagram BIO: every write is one datagram out, every read takes one datagram in.
struct DtlsBio {
  static BIO_METHOD* method() {
    // Built once, on first use, and shared by all transports for the life of the process.
    static BIO_METHOD* m = [] {
      BIO_METHOD* bm = BIO_meth_new(BIO_TYPE_SOURCE_SINK | BIO_get_new_index(), "zuna-dgram");
      BIO_meth_set_write(bm, write);
      BIO_meth_set_read(bm, read);
      BIO_meth_set_ctrl(bm, ctrl);
      BIO_meth_set_create(bm, [](BIO* b) {
        // OpenSSL refuses to read or write a BIO that is not marked as initialised.
        BIO_set_init(b, 1);
        return 1;
      });
      return bm;
    }();
    return m;
  }
  static DtlsTransport* self(BIO* b) { return static_cast<DtlsTransport*>(BIO_get_data(b)); }
  // Queues without limit and reports the full length, so OpenSSL never sees a blocked write.
  static int write(BIO* b, const char* data, int len) {
    DtlsTransport* t = self(b);
    Bytes d(data, data + len);
    // The first write of a drive call begins a new flight and discards the previous one; later
    // writes in that call append to it. Once the state is connected nothing is recorded, so
    // flight_ still holds our final handshake flight for replay.
    if (t->state_ == DtlsTransport::State::handshaking) {
      if (!t->collecting_) {
        t->flight_.clear();
        t->collecting_ = true;
      }
      t->flight_.push_back(d);
    }
    t->out_.push_back(std::move(d));
    return len;
  }
  static int read(BIO* b, char* out, int len) {
    DtlsTransport* t = self(b);
    BIO_clear_retry_flags(b);
    if (t->inbox_.empty()) {
      // The retry flag turns this -1 into SSL_ERROR_WANT_READ, which drive treats as waiting;
      // without it an empty inbox would look like a broken connection.
      BIO_set_retry_read(b);
      return -1;
    }
    Bytes d = std::move(t->inbox_.front());
    t->inbox_.pop_front();
    // A datagram longer than the buffer is cut and its tail dropped, as with a UDP socket; the
    // rest must not show up as a second datagram.
    int n = std::min<int>(len, int(d.size()));
    std::memcpy(out, d.data(), size_t(n));
    return n;
  }
  static long ctrl(BIO* b, int cmd, long, void*) {
    switch (cmd) {
      // OpenSSL flushes at the end of a flight and takes zero or less as a failure, so this cannot
      // fall through to the default.
      case BIO_CTRL_FLUSH: return 1;
      case BIO_CTRL_PENDING: return self(b)->inbox_.empty() ? 0 : long(self(b)->inbox_.front().size());
      case BIO_CTRL_WPENDING: return 0;
      case BIO_CTRL_DGRAM_GET_MTU_OVERHEAD: return 28;
      case BIO_CTRL_DGRAM_QUERY_MTU: return kLinkMtu - 28;
      default: return 0;
    }
  }
};

// --- Certificate -------------------------------------------------------------------------------

std::expected<std::shared_ptr<Certificate>, std::string> Certificate::generate() {
  // The object owns the key and certificate from the moment they are created, so an early return
  // frees whatever exists so far. The constructor is private, which rules out make_shared.
  std::shared_ptr<Certificate> c(new Certificate());
  c->key_ = EVP_EC_gen("P-256");
  if (!c->key_) return std::unexpected(openssl_error("EC key generation failed"));
  c->x509_ = X509_new();
  // Versions are numbered from zero, so 2 means X.509 v3.
  X509_set_version(c->x509_, 2);
  uint8_t serial[8];
  RAND_bytes(serial, sizeof serial);
  uint64_t sn = 0;
  for (uint8_t b : serial) sn = (sn << 8) | b;
  // Dropping one bit keeps the serial below 2^63, so it stays positive and fits in eight DER
  // bytes.
  ASN1_INTEGER_set_uint64(X509_get_serialNumber(c->x509_), sn >> 1);
  // Starting a day in the past tolerates a peer whose clock runs behind ours.
  X509_gmtime_adj(X509_getm_notBefore(c->x509_), -86400);
  X509_gmtime_adj(X509_getm_notAfter(c->x509_), 30L * 86400);
  X509_NAME* name = X509_get_subject_name(c->x509_);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("zuna"),
                             -1, -1, 0);
  // Issuer equal to subject makes it self-signed; the name is copied, as is usual for OpenSSL's
  // set functions.
  X509_set_issuer_name(c->x509_, name);
  X509_set_pubkey(c->x509_, c->key_);
  if (!X509_sign(c->x509_, c->key_, EVP_sha256()))
    return std::unexpected(openssl_error("certificate signing failed"));
  // Has to follow signing, since the digest covers the signature too.
  auto fp = certificate_fingerprint(c->x509_, "sha-256");
  if (!fp) return std::unexpected("certificate digest failed");
  c->fingerprint_ = {"sha-256", *fp};
  return c;
}

Certificate::~Certificate() {
  X509_free(x509_);
  EVP_PKEY_free(key_);
}

// Algorithm names match in lower case only. SHA-1 can be computed here, but verify_peer turns it
// away through strong_fingerprint_algorithm before asking.
std::optional<std::string> certificate_fingerprint(X509* cert, std::string_view algorithm) {
  const EVP_MD* md = nullptr;
  if (algorithm == "sha-256") md = EVP_sha256();
  else if (algorithm == "sha-384") md = EVP_sha384();
  else if (algorithm == "sha-512") md = EVP_sha512();
  else if (algorithm == "sha-1") md = EVP_sha1();
  if (!md) return std::nullopt;
  unsigned char buf[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  if (!X509_digest(cert, md, buf, &len)) return std::nullopt;
  return hex_colons(buf, len);
}

bool strong_fingerprint_algorithm(std::string_view algorithm) {
  return algorithm == "sha-256" || algorithm == "sha-384" || algorithm == "sha-512";
}

size_t srtp_key_length(SrtpProfile) { return 16; }
// AES-GCM uses a 96-bit salt and the counter-mode profile a 112-bit one. finish_handshake slices
// the exported block by these lengths, so a wrong value would shift the keys.
size_t srtp_salt_length(SrtpProfile p) { return p == SrtpProfile::aead_aes_128_gcm ? 12 : 14; }

// --- DtlsTransport -----------------------------------------------------------------------------

DtlsTransport::DtlsTransport(std::shared_ptr<Certificate> cert, bool client,
                             std::vector<SrtpProfile> profiles)
    : cert_(std::move(cert)), client_(client) {
  std::string names;
  // Builds OpenSSL's colon-separated list; the default profiles give
  // "SRTP_AEAD_AES_128_GCM:SRTP_AES128_CM_SHA1_80".
  for (auto p : profiles)
    names += std::string(names.empty() ? "" : ":") +
             (p == SrtpProfile::aead_aes_128_gcm ? "SRTP_AEAD_AES_128_GCM" : "SRTP_AES128_CM_SHA1_80");
  ctx_ = SSL_CTX_new(DTLS_method());
  SSL_CTX_set_min_proto_version(ctx_, DTLS1_2_VERSION);
  SSL_CTX_use_certificate(ctx_, cert_->x509());
  SSL_CTX_use_PrivateKey(ctx_, cert_->key());
  // 0 on success, as OpenSSL has it.
  SSL_CTX_set_tlsext_use_srtp(ctx_, names.c_str());
  // Requiring a peer certificate matters on the server side, where a client could otherwise finish
  // the handshake without one and verify_cb would not run.
  SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, verify_cb);
  SSL_CTX_set_options(ctx_, SSL_OP_NO_QUERY_MTU | SSL_OP_NO_TICKET);
  ssl_ = SSL_new(ctx_);
  // verify_cb is static and finds its transport through this pointer, as the BIO does through its
  // data pointer. Both hold a raw this, which is why the class cannot be copied.
  SSL_set_app_data(ssl_, this);
  BIO* bio = BIO_new(DtlsBio::method());
  BIO_set_data(bio, this);
  SSL_set_bio(ssl_, bio, bio);  // one BIO for both directions, one reference
  DTLS_set_link_mtu(ssl_, kLinkMtu);
  DTLS_set_timer_cb(ssl_, [](SSL*, unsigned) { return kOpenSslTimerUs; });
  if (client_) SSL_set_connect_state(ssl_);
  else SSL_set_accept_state(ssl_);
}

DtlsTransport::~DtlsTransport() {
  SSL_free(ssl_);
  SSL_CTX_free(ctx_);
}

// OpenSSL's own verdict is ignored, because a self-signed certificate fails chain building. The
// decision rests on the leaf's digest alone, so repeated calls within one verification give the
// same answer.
int DtlsTransport::verify_cb(int, X509_STORE_CTX* store) {
  SSL* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  auto* self = static_cast<DtlsTransport*>(SSL_get_app_data(ssl));
  X509* leaf = X509_STORE_CTX_get0_cert(store);
  bool ok = leaf && self->verify_peer(leaf);
  // Clears the chain error so that the stored verification result agrees with the acceptance.
  if (ok) X509_STORE_CTX_set_error(store, X509_V_OK);
  return ok ? 1 : 0;
}

bool DtlsTransport::verify_peer(X509* cert) {
  // No fingerprint yet, or only a weak one, is a refusal and not a pass. The flag lets drive
  // report this cause in place of OpenSSL's generic error.
  if (!remote_fp_ || !strong_fingerprint_algorithm(remote_fp_->algorithm)) {
    fingerprint_mismatch_ = true;
    return false;
  }
  auto fp = certificate_fingerprint(cert, remote_fp_->algorithm);
  bool ok = fp && *fp == remote_fp_->value;
  if (!ok) fingerprint_mismatch_ = true;
  return ok;
}

void DtlsTransport::start(Instant now) {
  if (state_ != State::idle) return;
  state_ = State::handshaking;
  drive(now);
}

// The first failure wins and later ones are ignored. out_ is left alone so that an alert OpenSSL
// has just written can still be sent.
void DtlsTransport::fail(std::string why) {
  if (state_ == State::failed) return;
  log::warn(kLog, "DTLS failed: {}", why);
  error_ = std::move(why);
  state_ = State::failed;
  resend_at_.reset();
}

// Advances the handshake as far as the queued input allows and, once connected, reads application
// data in the same call, since one may follow the other directly.
void DtlsTransport::drive(Instant now) {
  collecting_ = false;
  if (state_ == State::handshaking) {
    int r = SSL_do_handshake(ssl_);
    if (r == 1) {
      finish_handshake();
    } else {
      int err = SSL_get_error(ssl_, r);
      if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) {
        fail(fingerprint_mismatch_ ? "remote certificate does not match the fingerprint"
                                   : openssl_error("handshake failed"));
        return;
      }
    }
    // Set by the BIO only if this call wrote something. Input that produced no answer therefore
    // leaves the running timer and backoff as they are.
    if (collecting_ && state_ == State::handshaking) {
      // A new flight went out: restart the retransmission schedule.
      backoff_ = std::chrono::milliseconds(400);
      resends_ = 0;
      resend_at_ = now + backoff_;
    }
  }
  if (state_ == State::connected) {
    char buf[4096];
    while (true) {
      int n = SSL_read(ssl_, buf, sizeof buf);
      if (n > 0) {
        data_.emplace_back(buf, buf + n);
        continue;
      }
      int err = SSL_get_error(ssl_, n);
      // The peer sent close_notify: an orderly end, not an error.
      if (err == SSL_ERROR_ZERO_RETURN) {
        state_ = State::closed;
      } else if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) {
        fail(openssl_error("read failed"));
      }
      break;
    }
  }
  collecting_ = false;
}

// The state becomes connected only after keys_ is filled, so a connected transport always has SRTP
// keys. Any failure here leaves the state failed, and drive then skips its read loop.
void DtlsTransport::finish_handshake() {
  resend_at_.reset();
  const SRTP_PROTECTION_PROFILE* prof = SSL_get_selected_srtp_profile(ssl_);
  if (!prof) return fail("peer did not negotiate use_srtp");
  SrtpProfile p;
  if (prof->id == SRTP_AES128_CM_SHA1_80) p = SrtpProfile::aes128_cm_sha1_80;
  else if (prof->id == SRTP_AEAD_AES_128_GCM) p = SrtpProfile::aead_aes_128_gcm;
  else return fail(fmt::format("unsupported SRTP profile {}", prof->name));
  size_t k = srtp_key_length(p), s = srtp_salt_length(p);
  // With AES-GCM, k = 16 and s = 12 give 56 bytes: client key at 0, server key at 16, client salt
  // at 32, server salt at 44.
  Bytes material(2 * (k + s));
  static constexpr char kLabel[] = "EXTRACTOR-dtls_srtp";
  if (SSL_export_keying_material(ssl_, material.data(), material.size(), kLabel, sizeof kLabel - 1,
                                 nullptr, 0, 0) != 1)
    return fail(openssl_error("keying material export failed"));
  // client key, server key, client salt, server salt
  auto take = [&](size_t key_off, size_t salt_off) {
    Bytes out(material.begin() + long(key_off), material.begin() + long(key_off + k));
    out.insert(out.end(), material.begin() + long(salt_off), material.begin() + long(salt_off + s));
    return out;
  };
  Bytes client = take(0, 2 * k);
  Bytes server = take(k, 2 * k + s);
  // Each side sends with the keys of its own role, so one end's local keys are the other's remote
  // keys.
  keys_ = SrtpKeys{p, client_ ? client : server, client_ ? server : client};
  state_ = State::connected;
  log::debug(kLog, "DTLS connected as {} with {}", client_ ? "client" : "server", prof->name);
}

void DtlsTransport::handle_datagram(Instant now, std::span<const uint8_t> data) {
  if (state_ == State::failed || state_ == State::closed || data.empty()) return;
  if (state_ == State::idle) {
    // The peer's hello may arrive before we were told to start.
    if (client_) return;
    // A later start call then does nothing, because the state is no longer idle.
    state_ = State::handshaking;
  }
  // The peer repeating a handshake flight after we finished means our last flight was lost.
  // Resent flights are byte-identical, so OpenSSL's replay window would drop the repeat
  // without answering: answer it here (RFC 6347 section 4.2.4).
  constexpr uint8_t kHandshakeRecord = 22;
  if (state_ == State::connected && data[0] == kHandshakeRecord)
    for (const auto& d : flight_) out_.push_back(d);
  inbox_.emplace_back(data.begin(), data.end());
  drive(now);
}

// A flight sent at 0 s is repeated at 0.4, 1.2, 2.8, 6.0, 12.4, 18.8, 25.2 and 31.6 s, and the
// handshake fails at 38.0 s if no new flight has restarted the schedule.
void DtlsTransport::handle_timeout(Instant now) {
  if (!resend_at_ || now < *resend_at_ || state_ != State::handshaking) return;
  if (resends_ >= kMaxResends) return fail("handshake timed out");
  ++resends_;
  backoff_ = std::min(backoff_ * 2, std::chrono::milliseconds(6400));
  resend_at_ = now + backoff_;
  for (const auto& d : flight_) out_.push_back(d);
}

std::optional<Instant> DtlsTransport::next_timeout() const { return resend_at_; }

std::optional<Bytes> DtlsTransport::poll_transmit() {
  if (out_.empty()) return std::nullopt;
  Bytes d = std::move(out_.front());
  out_.pop_front();
  return d;
}

std::optional<Bytes> DtlsTransport::poll_data() {
  if (data_.empty()) return std::nullopt;
  Bytes d = std::move(data_.front());
  data_.pop_front();
  return d;
}

// A failed write is returned to the caller and leaves the state unchanged.
std::expected<void, std::string> DtlsTransport::send(std::span<const uint8_t> data) {
  if (state_ != State::connected) return std::unexpected("DTLS is not connected");
  collecting_ = false;
  int n = SSL_write(ssl_, data.data(), int(data.size()));
  collecting_ = false;
  if (n <= 0) return std::unexpected(openssl_error("DTLS write failed"));
  return {};
}

void DtlsTransport::close() {
  if (state_ == State::connected) {
    // Puts a close_notify into out_ and does not wait for the peer's, so poll_transmit still has
    // something to deliver after close.
    SSL_shutdown(ssl_);
  }
  resend_at_.reset();
  state_ = State::closed;
}

}  // namespace zuna::rtc
