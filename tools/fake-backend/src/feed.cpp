// The update feed: GET /feed/<file> reads the file under `feed_root` on every request, so a
// test can change the manifest, its signature or a package between checks.
#include "tools/fake-backend/src/impl.hpp"


namespace zuna::fake {

std::optional<HttpReply> FakeBackend::Impl::feed_file(const HttpRequest& req, const std::string& path) {
  auto r = folder_file(req, path, "/feed/", options.feed_root);
  if (!r) return r;
  std::lock_guard l(mu);
  r->chunked = feed_unsized;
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
