// The media files: GET /media/<file> reads the file under `media_root`.
#include "tools/fake-backend/src/impl.hpp"

#include <fstream>
#include <sstream>

namespace zuna::fake {

// None means "not mine", so `answer` can try its next handler. The prefix is checked before
// `substr` cuts it off: "/media/a.png" under root "r" opens "r/a.png".
std::optional<HttpReply> folder_file(const HttpRequest& req, const std::string& path,
                                     std::string_view prefix, const std::string& root) {
  if (req.method != "GET" || !path.starts_with(prefix) || unsafe_path(path) || root.empty())
    return std::nullopt;
  std::ifstream f(root + "/" + path.substr(prefix.size()), std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream ss;
  // An empty file sets the fail bit on `ss`, but its text is still a valid empty body.
  ss << f.rdbuf();
  HttpReply r;
  r.body = ss.str();
  r.content_type = "application/octet-stream";
  return r;
}

std::optional<HttpReply> FakeBackend::Impl::media_file(const HttpRequest& req, const std::string& path) {
  return folder_file(req, path, "/media/", options.media_root);
}

}  // namespace zuna::fake
