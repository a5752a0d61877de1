// One GET over libcurl, redirects followed by hand through the host rule. Internal.
#pragma once

#include "zuna-update/src/update.hpp"

#include <functional>

namespace zuna::update::detail {

struct Get {
  std::string url;
  std::string feed;  // the reference of the host rule for redirect hops
  std::string release_host;
  std::vector<std::string> headers;
  std::optional<std::chrono::milliseconds> total;
  // Called once the final response's head has arrived (2xx/3xx without a next hop).
  std::function<void(std::optional<uint64_t> length)> on_head;
  // An error stops the transfer and is the result.
  std::function<std::optional<Error>(std::string_view chunk)> on_chunk;
};

struct GetError {
  Error error;
  bool responded = false;  // a response head had arrived
};

// Blocking.
std::expected<void, GetError> get(const HttpClient& c, Get& g);

}  // namespace zuna::update::detail
