// The JSON request helper used by the mini-app host and the rankings: every outcome is a JSON
// value with an HTTP-like status, never an error value. Its own failures are {"erro": code}
// with a fixed status: caminho_invalido 400, metodo_invalido 400, sem_conta 401, rede 0.
// It adds the account's token from the installed token source and, after a 401, retries once
// when the source then gives a different token.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "zuna-core/src/tavro.hpp"

namespace zuna::tavro_api {

class TokenSource {
 public:
  virtual ~TokenSource() = default;
  virtual boost::asio::awaitable<std::optional<std::string>> token(bool force) = 0;
};

struct TokenSlot {
  mutable std::shared_mutex mu;
  std::shared_ptr<TokenSource> source;
};

struct ApiContext {
  std::string base;
  std::shared_ptr<tavro::HttpClient> http;
  std::shared_ptr<TokenSlot> slot = std::make_shared<TokenSlot>();

  // UI thread: installs (or, with nothing, removes) the token source.
  void set_token_source(std::shared_ptr<TokenSource> source) const;
  std::shared_ptr<TokenSource> token_source() const;
};

struct ReplyPair {
  boost::json::value value;
  uint16_t status = 0;
};

// {"erro": code}.
boost::json::value error_object(std::string_view code);
// ({"erro": "rede"}, 0): no response arrived.
ReplyPair network_error();

// Sends without checking the path. The body counts as JSON only when the response's
// content-type is visible ASCII (and tabs) and contains "json".
boost::asio::awaitable<ReplyPair> send(ApiContext ctx, std::string method, std::string path,
                                       std::optional<std::string> token,
                                       std::optional<boost::json::value> body);

// Checks the path, takes the token, sends, and retries once after a 401 with a changed token.
boost::asio::awaitable<ReplyPair> request(ApiContext ctx, std::string method, std::string path,
                                          std::optional<boost::json::value> body);

}  // namespace zuna::tavro_api

namespace zuna::tavro {
// The address from endpoints::base_url, a 30 s client of its own and an empty token slot.
tavro_api::ApiContext client_alt(std::weak_ptr<Runtime> runtime);
tavro_api::ApiContext make_api_context(std::string base, std::weak_ptr<Runtime> runtime,
                                       ClientSettings settings);
}  // namespace zuna::tavro
