/*
 * Reads a file in blocks through SHA-256 and sends the digest as lowercase hex in one event. A
 * failure travels in that same event, with `failed` set and `text` holding the reason instead of
 * the digest, so a receiver must test `failed` before using `text`.
 */
#include "zuna-core/src/store/upload_hash.hpp"

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace zuna::store {

namespace {

struct MdFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

StoreEvent::FileHashed failure(std::string text) {
  StoreEvent::FileHashed h;
  h.failed = true;
  h.text = std::move(text);
  return h;
}

}  // namespace

StoreEvent::FileHashed hash_file(const std::filesystem::path& path) {
  constexpr size_t kBlock = 1 << 20;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failure(std::strerror(errno));
  struct Closer {
    int fd;
    // Closes the descriptor on every return below; the error text is built from `errno` before
    // this runs.
    ~Closer() { ::close(fd); }
  } closer{fd};

  std::unique_ptr<EVP_MD_CTX, MdFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
    return failure("sha256 indisponível");
  std::vector<unsigned char> buf(kBlock, 0);
  for (;;) {
    const ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0) {
      // A signal cut the read short before any byte arrived, so repeating it skips nothing.
      if (errno == EINTR) continue;
      return failure(std::strerror(errno));
    }
    if (n == 0) break;
    if (EVP_DigestUpdate(ctx.get(), buf.data(), static_cast<size_t>(n)) != 1)
      return failure("sha256 falhou");
  }
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(ctx.get(), md, &len) != 1) return failure("sha256 falhou");
  static constexpr char kHex[] = "0123456789abcdef";
  StoreEvent::FileHashed h;
  h.text.reserve(len * 2);
  for (unsigned int i = 0; i < len; ++i) {
    // High four bits first: byte 0x3f gives "3" then "f", and the 32 bytes give 64 characters.
    h.text.push_back(kHex[md[i] >> 4]);
    h.text.push_back(kHex[md[i] & 0xf]);
  }
  return h;
}

void upload_hash_job(const std::filesystem::path& path, std::string key, boost::json::value meta,
                     StoreEventSender events) {
  StoreEvent::FileHashed h = hash_file(path);
  // Set on failures too, since `hash_file` fills neither field.
  h.key = std::move(key);
  h.meta = std::move(meta);
  (void)events.send(StoreEvent(std::move(h)));
}

}  // namespace zuna::store
