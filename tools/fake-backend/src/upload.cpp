// The upload target: PUT /upload/<name> keeps the body under its name, GET hands it back.
#include "tools/fake-backend/src/impl.hpp"

namespace zuna::fake {

std::optional<HttpReply> FakeBackend::Impl::upload(const HttpRequest& req, const std::string& path) {
  if (!path.starts_with("/upload/") || unsafe_path(path)) return std::nullopt;
  if (req.method == "GET") {
    // What was put there, as a file service hands an uploaded file back.
    std::lock_guard l(mu);
    auto it = uploads.find(path.substr(8));
    if (it == uploads.end()) return std::nullopt;
    HttpReply r;
    r.body = it->second;
    r.content_type = "application/octet-stream";
    return r;
  }
  if (req.method != "PUT") return std::nullopt;
  int status = 200;
  bump([&] {
    const std::string name = path.substr(8);
    uploads[name] = req.body;
    if (auto it = upload_behaviour.find(name); it != upload_behaviour.end()) status = it->second.status;
  });
  return HttpReply::empty(status);
}

void FakeBackend::set_upload(std::string name, UploadBehaviour behaviour) {
  impl_->bump([&] { impl_->upload_behaviour[std::move(name)] = behaviour; });
}

void FakeBackend::release_uploads() {
  impl_->bump([&] { impl_->uploads_released = true; });
}

std::vector<HttpRequest> FakeBackend::upload_heads() const {
  std::lock_guard l(impl_->mu);
  return impl_->upload_heads;
}

}  // namespace zuna::fake
