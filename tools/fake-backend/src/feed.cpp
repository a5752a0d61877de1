// The update feed: GET /feed/<file> reads the file under `feed_root` on every request, so a
// test can change the manifest, its signature or a package between checks.
#include "tools/fake-backend/src/impl.hpp"

#include <fstream>
#include <sstream>

namespace zuna::fake {

std::optional<HttpReply> FakeBackend::Impl::feed_file(const HttpRequest& req, const std::string& path) {
  if (req.method != "GET" || !path.starts_with("/feed/") || unsafe_path(path) || options.feed_root.empty())
    return std::nullopt;
  std::ifstream f(options.feed_root + "/" + path.substr(6), std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream ss;
  ss << f.rdbuf();
  HttpReply r;
  r.body = ss.str();
  r.content_type = "application/octet-stream";
  std::lock_guard l(mu);
  r.chunked = feed_unsized;
  return r;
}

void FakeBackend::set_feed_unsized(bool unsized) {
  std::lock_guard l(impl_->mu);
  impl_->feed_unsized = unsized;
}

size_t FakeBackend::feed_requests(std::string_view file) const {
  std::lock_guard l(impl_->mu);
  size_t n = 0;
  std::string want = "/feed/" + std::string(file);
  for (auto& r : impl_->requests)
    if (r.target.substr(0, r.target.find('?')) == want) ++n;
  return n;
}

}  // namespace zuna::fake
