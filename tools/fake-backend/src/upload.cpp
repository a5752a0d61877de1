// The upload target: PUT /upload/<name> keeps the body under its name.
#include "tools/fake-backend/src/impl.hpp"

namespace zuna::fake {

std::optional<HttpReply> FakeBackend::Impl::upload(const HttpRequest& req, const std::string& path) {
  if (req.method != "PUT" || !path.starts_with("/upload/") || unsafe_path(path)) return std::nullopt;
  bump([&] { uploads[path.substr(8)] = req.body; });
  return HttpReply::empty(200);
}

}  // namespace zuna::fake
