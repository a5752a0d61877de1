/*
 * Loads the whole file into memory and parses it with the error-code overload, so malformed text
 * gives an empty object rather than an exception.
 */
#include "zuna-base/src/json/file.hpp"

#include <boost/json/parse.hpp>

#include <fstream>
#include <sstream>

namespace zuna::json {

boost::json::object read_object_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::stringstream buf;
  buf << in.rdbuf();
  boost::system::error_code ec;
  auto v = boost::json::parse(buf.str(), ec);
  if (ec || !v.is_object()) return {};
  return std::move(v.get_object());
}

}  // namespace zuna::json
