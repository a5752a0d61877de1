// DTLS 1.2 (RFC 6347) for DTLS-SRTP (RFC 5764) on OpenSSL, without sockets or OpenSSL's own
// clock: datagrams go in and out through a BIO of ours that keeps datagram boundaries, and
// handshake retransmission runs on the caller's time. OpenSSL's timer is set far out so that
// it never fires by itself; when our timer expires we resend the last flight we sent, which
// is what a DTLS retransmission is (initial 400 ms, doubling to 6.4 s, eight resends).
//
// The peer's certificate is self-signed; it is accepted only when its digest equals the
// fingerprint of the remote description, checked inside the handshake so that a mismatch
// aborts it with an alert.
#pragma once

#include "zuna-base/src/clock.hpp"
#include "zuna-media/src/rtc/addr.hpp"
#include "zuna-media/src/rtc/sdp.hpp"

#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_store_ctx_st X509_STORE_CTX;
struct srtp_ctx_t_;

namespace zuna::rtc {

// A self-signed ECDSA P-256 certificate, one per connection.
class Certificate {
 public:
  static std::expected<std::shared_ptr<Certificate>, std::string> generate();
  ~Certificate();
  Certificate(const Certificate&) = delete;
  Certificate& operator=(const Certificate&) = delete;

  // "sha-256" and upper-case hex pairs joined by colons.
  const Fingerprint& fingerprint() const { return fingerprint_; }
  X509* x509() const { return x509_; }
  EVP_PKEY* key() const { return key_; }

 private:
  Certificate() = default;
  X509* x509_ = nullptr;
  EVP_PKEY* key_ = nullptr;
  Fingerprint fingerprint_;
};

// Digest of a DER certificate in SDP form; nothing for an unknown algorithm.
std::optional<std::string> certificate_fingerprint(X509* cert, std::string_view algorithm);
// SHA-256 or stronger: the only digests a peer's certificate is accepted by. SHA-1 alone
// would let a colliding certificate through, and every peer we talk to offers SHA-256.
bool strong_fingerprint_algorithm(std::string_view algorithm);

enum class SrtpProfile { aes128_cm_sha1_80, aead_aes_128_gcm };
size_t srtp_key_length(SrtpProfile p);
size_t srtp_salt_length(SrtpProfile p);

struct SrtpKeys {
  SrtpProfile profile;
  Bytes local;   // master key followed by master salt, for what we send
  Bytes remote;  // for what we receive
};

class DtlsTransport {
 public:
  enum class State { idle, handshaking, connected, failed, closed };

  // `profiles` in order of preference; the server's order decides.
  DtlsTransport(std::shared_ptr<Certificate> cert, bool client,
                std::vector<SrtpProfile> profiles = {SrtpProfile::aead_aes_128_gcm,
                                                     SrtpProfile::aes128_cm_sha1_80});
  ~DtlsTransport();
  DtlsTransport(const DtlsTransport&) = delete;
  DtlsTransport& operator=(const DtlsTransport&) = delete;

  bool client() const { return client_; }
  void set_remote_fingerprint(Fingerprint fp) { remote_fp_ = std::move(fp); }
  // Starts the handshake (the client sends its hello; the server waits).
  void start(Instant now);
  void handle_datagram(Instant now, std::span<const uint8_t> data);
  void handle_timeout(Instant now);
  std::optional<Instant> next_timeout() const;
  std::optional<Bytes> poll_transmit();
  // Application data received after the handshake.
  std::optional<Bytes> poll_data();
  std::expected<void, std::string> send(std::span<const uint8_t> data);
  void close();

  State state() const { return state_; }
  const std::string& error() const { return error_; }
  const std::optional<SrtpKeys>& srtp_keys() const { return keys_; }

 private:
  friend struct DtlsBio;
  void drive(Instant now);
  void fail(std::string why);
  void finish_handshake();
  bool verify_peer(X509* cert);
  static int verify_cb(int ok, X509_STORE_CTX* ctx);

  std::shared_ptr<Certificate> cert_;
  bool client_;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  State state_ = State::idle;
  std::string error_;
  std::optional<Fingerprint> remote_fp_;
  bool fingerprint_mismatch_ = false;
  std::optional<SrtpKeys> keys_;

  std::deque<Bytes> inbox_;
  std::deque<Bytes> out_;
  std::deque<Bytes> data_;
  std::vector<Bytes> flight_;  // the last flight, kept for retransmission
  bool collecting_ = false;    // the current call started a new flight
  std::optional<Instant> resend_at_;
  std::chrono::milliseconds backoff_{400};
  int resends_ = 0;
};

// SRTP and SRTCP with libsrtp2, one direction per session. Replay protection is libsrtp's.
class SrtpSession {
 public:
  static std::expected<std::unique_ptr<SrtpSession>, std::string> create(
      SrtpProfile profile, std::span<const uint8_t> key_and_salt, bool outbound);
  ~SrtpSession();
  SrtpSession(const SrtpSession&) = delete;
  SrtpSession& operator=(const SrtpSession&) = delete;

  std::expected<Bytes, std::string> protect_rtp(std::span<const uint8_t> rtp);
  std::expected<Bytes, std::string> unprotect_rtp(std::span<const uint8_t> srtp);
  std::expected<Bytes, std::string> protect_rtcp(std::span<const uint8_t> rtcp);
  std::expected<Bytes, std::string> unprotect_rtcp(std::span<const uint8_t> srtcp);

 private:
  SrtpSession() = default;
  ::srtp_ctx_t_* ctx_ = nullptr;
};

}  // namespace zuna::rtc
