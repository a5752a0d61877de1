// The HTTP side of a connection: requests read and answered in turn, from the route table first.
#include "tools/fake-backend/src/impl.hpp"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

namespace zuna::fake {

namespace websocket = beast::websocket;

namespace {

// Each turn of the loop serves one request. `buffer` lives outside the loop because a read may
// already hold the first bytes of the next request, which a new buffer would lose.
template <class Stream>
asio::awaitable<void> serve_http_on(FakeBackend::Impl& impl, std::shared_ptr<Stream> stream) {
  beast::flat_buffer buffer;
  for (;;) {
    net::RequestParser parser;
    // 256 MiB, well above Beast's default limit for request bodies. A larger body makes the read
    // fail, and the connection ends without an answer.
    parser.body_limit(256 * 1024 * 1024);
    error_code ec;
    co_await http::async_read_header(*stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    // The upload target's behaviour is decided by the request head, before any body is read.
    std::optional<FakeBackend::UploadBehaviour> behaviour;
    {
      const auto& head = parser.get();
      std::string target(head.target());
      std::string path = target.substr(0, target.find('?'));
      if (head.method() == http::verb::put && path.starts_with("/upload/")) {
        HttpRequest record{"PUT", target, {}, {}};
        for (auto& f : head) record.headers.emplace_back(lower(std::string(f.name_string())), std::string(f.value()));
        std::lock_guard l(impl.mu);
        impl.upload_heads.push_back(std::move(record));
        // "/upload/" is 8 characters long, so "/upload/a.bin" looks up "a.bin".
        if (auto it = impl.upload_behaviour.find(path.substr(8)); it != impl.upload_behaviour.end())
          behaviour = it->second;
      }
      impl.cv.notify_all();
    }
    // Checks `done` every 10 ms up to 12,000 times, about two minutes, and returns its last
    // result. The timer suspends just this coroutine, whereas waiting on `impl.cv` would block the
    // thread running it.
    auto pause = [&](auto done) -> asio::awaitable<bool> {
      asio::steady_timer t(co_await asio::this_coro::executor);
      for (int i = 0; i < 12'000 && !done(); ++i) {
        t.expires_after(std::chrono::milliseconds(10));
        co_await t.async_wait(asio::redirect_error(asio::use_awaitable, ec));
      }
      co_return done();
    };
    if (behaviour && behaviour->stop_reading) {
      // Never read the body and never answer; the client gives up on its own.
      (void)co_await pause([&] {
        std::lock_guard l(impl.mu);
        return impl.uploads_released;
      });
      co_return;
    }
    // Goes on with the same parser, which already holds the head, and reads the rest of the body.
    co_await http::async_read(*stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    if (behaviour && behaviour->hold) {
      // Here the body has been read in full and just the answer waits. If the release never comes,
      // the connection ends unanswered.
      if (!co_await pause([&] {
            std::lock_guard l(impl.mu);
            return impl.uploads_released;
          }))
        co_return;
    }
    auto req = parser.release();
    std::string target(req.target());
    std::string path = target.substr(0, target.find('?'));
    if (websocket::is_upgrade(req) && path == "/gateway") {
      bool reject = false;
      {
        std::lock_guard l(impl.mu);
        // Counts down per handshake: with 2 set, the next two get a 503 and the third goes
        // through.
        if (impl.switches.reject_handshakes > 0) {
          --impl.switches.reject_handshakes;
          reject = true;
        }
      }
      if (reject) {
        net::Response res{http::status::service_unavailable, req.version()};
        res.set(http::field::content_type, "text/plain");
        res.body() = "indisponivel";
        res.prepare_payload();
        res.keep_alive(false);
        co_await net::write_response(*stream, res, ec);
        impl.observe({{"kind", "gateway-rejected"}});
        co_return;
      }
      // `serve_gateway` takes the socket out of `stream`, so this loop cannot go on with it.
      co_await impl.serve_gateway(stream, std::move(req));
      co_return;
    }
    HttpRequest record{std::string(req.method_string()), target, {}, req.body()};
    for (auto& f : req) record.headers.emplace_back(lower(std::string(f.name_string())), std::string(f.value()));
    // The reply is chosen before the request is recorded, so a test that waits for the request and
    // then changes a route does not alter this answer.
    HttpReply reply = impl.answer(record, path);
    impl.bump([&] { impl.requests.push_back(record); });
    impl.observe({{"kind", "http"}, {"method", record.method}, {"target", record.target},
                  {"body", record.body}, {"status", reply.status}});
    // The delay comes after recording, so a test can see the request while the client is still
    // waiting.
    if (reply.delay.count() > 0) {
      asio::steady_timer t(co_await asio::this_coro::executor, reply.delay);
      co_await t.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    }
    if (reply.shaped()) {
      co_await write_shaped(*stream, reply, ec);
      co_return;
    }
    net::Response res{static_cast<http::status>(reply.status), req.version()};
    if (!reply.content_type.empty()) res.set(http::field::content_type, reply.content_type);
    // `insert` adds a field where `set` would replace it, so a header name listed twice is sent
    // twice.
    for (auto& [k, v] : reply.headers) res.insert(k, v);
    res.body() = reply.body;
    // A chunked reply carries no Content-Length, so the client cannot know the size beforehand;
    // `prepare_payload` states it.
    if (reply.chunked)
      res.chunked(true);
    else
      res.prepare_payload();
    // A HEAD reply states the length of the body it leaves out.
    if (req.method() == http::verb::head) res.body().clear();
    res.keep_alive(req.keep_alive());
    co_await net::write_response(*stream, res, ec);
    if (ec || !req.keep_alive()) co_return;
  }
}

}  // namespace

asio::awaitable<void> FakeBackend::Impl::serve_http(std::shared_ptr<PlainStream> stream) {
  return serve_http_on(*this, std::move(stream));
}

asio::awaitable<void> FakeBackend::Impl::serve_http(std::shared_ptr<TlsStream> stream) {
  return serve_http_on(*this, std::move(stream));
}

// A set route wins over the built-in handlers, which are then tried in turn until one returns a
// reply. The lock is released before they run, as `feed_file` takes it itself.
HttpReply FakeBackend::Impl::answer(const HttpRequest& req, const std::string& path) {
  {
    std::lock_guard l(mu);
    auto it = routes.find({req.method, path});
    if (it != routes.end() && !it->second.empty()) {
      HttpReply r = it->second.front();
      // The last reply of a queue stays: 503 then 200 gives one 503, and 200 from then on.
      if (it->second.size() > 1) it->second.pop_front();
      return r;
    }
  }
  if (auto r = upload(req, path)) return *r;
  if (auto r = media_file(req, path)) return *r;
  if (auto r = feed_file(req, path)) return *r;
  return HttpReply::json(404, {{"error", "nao_encontrado"}});
}

}  // namespace zuna::fake
