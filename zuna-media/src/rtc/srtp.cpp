/*
 * Encrypts and decrypts RTP and RTCP packets through libsrtp, one context per session. `create`
 * turns a profile and the joined key and salt into that context, bound to one direction, so a
 * two-way link takes two sessions. The four packet methods then share it, and libsrtp keeps its
 * rollover counters and replay state there. Each works on its own copy of the input and returns
 * either the new packet or an error text.
 */
#include "zuna-media/src/rtc/dtls.hpp"

#include <srtp2/srtp.h>

#include <mutex>

#include <fmt/format.h>

namespace zuna::rtc {
namespace {

std::expected<void, std::string> init_once() {
  // The static runs `srtp_init` once, on the first call. Its status is kept, so after a failure
  // each later `create` reports the same error without trying again.
  static srtp_err_status_t status = srtp_init();
  if (status != srtp_err_status_ok) return std::unexpected(fmt::format("srtp_init failed ({})", int(status)));
  return {};
}

std::string describe(srtp_err_status_t s) {
  switch (s) {
    case srtp_err_status_replay_fail: return "replayed packet";
    case srtp_err_status_replay_old: return "packet too old";
    case srtp_err_status_auth_fail: return "authentication failed";
    default: return fmt::format("libsrtp error {}", int(s));
  }
}

}  // namespace

std::expected<std::unique_ptr<SrtpSession>, std::string> SrtpSession::create(
    SrtpProfile profile, std::span<const uint8_t> key_and_salt, bool outbound) {
  if (auto r = init_once(); !r) return std::unexpected(r.error());
  // libsrtp takes the key as a bare pointer and reads as many bytes as the policy implies, so a
  // short key would be read past its end.
  if (key_and_salt.size() != srtp_key_length(profile) + srtp_salt_length(profile))
    return std::unexpected("SRTP key has the wrong length");
  srtp_policy_t policy{};
  if (profile == SrtpProfile::aes128_cm_sha1_80) {
    srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&policy.rtp);
    srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&policy.rtcp);
  } else {
    srtp_crypto_policy_set_aes_gcm_128_16_auth(&policy.rtp);
    srtp_crypto_policy_set_aes_gcm_128_16_auth(&policy.rtcp);
  }
  // The wildcard lets one session serve every SSRC in its direction; libsrtp sets up a stream when
  // a new SSRC appears.
  policy.ssrc.type = outbound ? ssrc_any_outbound : ssrc_any_inbound;
  // `policy.key` wants a mutable pointer, hence the copy, which has to live until `srtp_create`
  // returns.
  Bytes key(key_and_salt.begin(), key_and_salt.end());
  policy.key = key.data();
  // Replay window in packets: with 5000 as the newest index, 3900 is refused as too old.
  policy.window_size = 1024;
  policy.allow_repeat_tx = 1;  // a resent packet keeps its sequence number
  std::unique_ptr<SrtpSession> s(new SrtpSession());
  srtp_t ctx = nullptr;
  if (auto st = srtp_create(&ctx, &policy); st != srtp_err_status_ok)
    return std::unexpected("srtp_create failed: " + describe(st));
  s->ctx_ = ctx;
  return s;
}

SrtpSession::~SrtpSession() {
  if (ctx_) srtp_dealloc(ctx_);
}

std::expected<Bytes, std::string> SrtpSession::protect_rtp(std::span<const uint8_t> rtp) {
  Bytes b(rtp.begin(), rtp.end());
  // libsrtp encrypts in place and appends the tag, so the buffer needs room beyond the packet.
  // `len` goes in as the plain size and comes out as the protected one, to which the buffer is
  // then cut.
  b.resize(rtp.size() + SRTP_MAX_TRAILER_LEN);
  int len = int(rtp.size());
  if (auto st = srtp_protect(ctx_, b.data(), &len); st != srtp_err_status_ok)
    return std::unexpected(describe(st));
  b.resize(size_t(len));
  return b;
}

std::expected<Bytes, std::string> SrtpSession::unprotect_rtp(std::span<const uint8_t> srtp) {
  Bytes b(srtp.begin(), srtp.end());
  int len = int(b.size());
  if (auto st = srtp_unprotect(ctx_, b.data(), &len); st != srtp_err_status_ok)
    return std::unexpected(describe(st));
  b.resize(size_t(len));
  return b;
}

std::expected<Bytes, std::string> SrtpSession::protect_rtcp(std::span<const uint8_t> rtcp) {
  Bytes b(rtcp.begin(), rtcp.end());
  // The 4 extra bytes hold the SRTCP index word, which is written in addition to the tag.
  b.resize(rtcp.size() + SRTP_MAX_TRAILER_LEN + 4);
  int len = int(rtcp.size());
  if (auto st = srtp_protect_rtcp(ctx_, b.data(), &len); st != srtp_err_status_ok)
    return std::unexpected(describe(st));
  b.resize(size_t(len));
  return b;
}

std::expected<Bytes, std::string> SrtpSession::unprotect_rtcp(std::span<const uint8_t> srtcp) {
  Bytes b(srtcp.begin(), srtcp.end());
  int len = int(b.size());
  if (auto st = srtp_unprotect_rtcp(ctx_, b.data(), &len); st != srtp_err_status_ok)
    return std::unexpected(describe(st));
  b.resize(size_t(len));
  return b;
}

}  // namespace zuna::rtc
