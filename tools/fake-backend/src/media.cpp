// The media files: GET /media/<file> reads the file under `media_root`.
#include "tools/fake-backend/src/impl.hpp"

#include <fstream>
#include <sstream>

namespace zuna::fake {

std::optional<HttpReply> FakeBackend::Impl::media_file(const HttpRequest& req, const std::string& path) {
  if (req.method != "GET" || !path.starts_with("/media/") || unsafe_path(path) || options.media_root.empty())
    return std::nullopt;
  std::ifstream f(options.media_root + "/" + path.substr(7), std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream ss;
  ss << f.rdbuf();
  HttpReply r;
  r.body = ss.str();
  r.content_type = "application/octet-stream";
  return r;
}

}  // namespace zuna::fake
