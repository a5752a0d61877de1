/*
 * Sends authenticated JSON calls to the API and turns each outcome into a value and a status. A
 * call through request checks the path, takes a token from the context's current source and hands
 * over to send, which does one transfer and reads the body. A 401 leads to at most one more send,
 * with a newly asked token. Failures found here come back as an object with an "erro" code, not as
 * exceptions.
 */
#include "zuna-core/src/tavro_api.hpp"

#include <mutex>

#include "zuna-base/src/json/text.hpp"
#include "zuna-base/src/json/write.hpp"
#include "zuna-core/src/endpoints.hpp"

namespace zuna::tavro_api {

// Const because only what slot points to changes; the exclusive lock keeps the swap apart from
// readers in token_source.
void ApiContext::set_token_source(std::shared_ptr<TokenSource> source) const {
  std::shared_ptr<TokenSource> old;
  {
    std::unique_lock l(slot->mu);
    old = std::exchange(slot->source, std::move(source));
  }
  // The old source is released outside the lock.
}

std::shared_ptr<TokenSource> ApiContext::token_source() const {
  std::shared_lock l(slot->mu);
  return slot->source;
}

boost::json::value error_object(std::string_view code) { return boost::json::object{{"erro", code}}; }

ReplyPair network_error() { return {error_object("rede"), 0}; }


namespace {
// Visible ASCII and tabs only, and "json" somewhere (so "+json" media types count).
bool announces_json(const std::optional<std::string>& content_type) {
  if (!content_type) return false;
  // Unsigned, so bytes from 0x80 up compare as above 0x7e and are refused.
  for (unsigned char c : *content_type)
    if (c != '\t' && (c < 0x20 || c > 0x7e)) return false;
  return content_type->find("json") != std::string::npos;
}
}  // namespace

boost::asio::awaitable<ReplyPair> send(ApiContext ctx, std::string method, std::string path,
                                       std::optional<std::string> token,
                                       std::optional<boost::json::value> body) {
  if (!tavro::is_method(method)) co_return ReplyPair{error_object("metodo_invalido"), 400};
  tavro::RawRequest req;
  req.method = std::move(method);
  req.url = ctx.base + path;
  req.token = std::move(token);
  if (body) req.body = json::to_compact(*body);
  // Awaited calls go through named locals: g++ 12 can destroy by-value arguments and
  // temporaries of a co_await expression twice.
  auto transfer = ctx.http->perform(std::move(req));
  auto raw = co_await std::move(transfer);
  // Status 0 marks a transfer without a response, which no HTTP status can be mistaken for.
  if (!raw.responded) co_return network_error();
  ReplyPair out{nullptr, raw.status};
  // The value stays null if the body is cut short, not announced as JSON or unparsable; the status
  // is still passed on.
  if (raw.body_complete && announces_json(raw.content_type)) {
    if (auto v = json::parse(raw.body)) out.value = std::move(*v);
  }
  co_return out;
}

boost::asio::awaitable<ReplyPair> request(ApiContext ctx, std::string method, std::string path,
                                          std::optional<boost::json::value> body) {
  if (!endpoints::is_api_path(path)) co_return ReplyPair{error_object("caminho_invalido"), 400};
  auto source = ctx.token_source();  // the lock is not held across the awaits below
  if (!source) co_return ReplyPair{error_object("sem_conta"), 401};
  auto ask = source->token(false);
  auto first = co_await std::move(ask);
  if (!first) co_return ReplyPair{error_object("sem_conta"), 401};
  // Passes copies, since a second send may need the same method, path and body.
  auto sending = send(ctx, method, path, first, body);
  auto reply = co_await std::move(sending);
  if (reply.status != 401) co_return reply;
  auto ask_again = source->token(true);
  auto fresh = co_await std::move(ask_again);
  // An unchanged token would only repeat the refusal, so the first 401 reply stands.
  if (!fresh || *fresh == *first) co_return reply;
  auto resending = send(ctx, std::move(method), std::move(path), std::move(fresh), std::move(body));
  co_return co_await std::move(resending);
}

}  // namespace zuna::tavro_api

namespace zuna::tavro {

tavro_api::ApiContext make_api_context(std::string base, std::weak_ptr<Runtime> runtime,
                                       ClientSettings settings) {
  tavro_api::ApiContext ctx;
  ctx.base = std::move(base);
  ctx.http = std::make_shared<HttpClient>(std::move(runtime), std::move(settings));
  return ctx;
}

tavro_api::ApiContext client_alt(std::weak_ptr<Runtime> runtime) {
  // Only the time limit differs from the defaults, 30 s instead of 20 s; max_body stays 16 MiB.
  return make_api_context(endpoints::base_url(), std::move(runtime),
                          ClientSettings{std::string(kUserAgent), std::chrono::milliseconds(30000)});
}

}  // namespace zuna::tavro
