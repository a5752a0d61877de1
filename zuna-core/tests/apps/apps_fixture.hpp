// A ready store with a joined app session in the room "r1", a loopback backend for the apps
// API, and readers of the page outbox.
#pragma once

#include <boost/json.hpp>

#include <string>
#include <vector>

#include "tools/fake-backend/src/fake_backend.hpp"
#include "zuna-base/src/json/write.hpp"
#include "zuna-core/src/apps/apps.hpp"
#include "zuna-core/src/store/apps_urls.hpp"
#include "zuna-core/tests/frames_fixture.hpp"

namespace zuna::test {

class AppsTest : public FramesTest {
 protected:
  std::unique_ptr<fake::FakeBackend> backend = std::move(*fake::FakeBackend::start());
  // Pages live on the loopback backend too, under "/a/".
  ScopedEnv apps_origin{"ZUNA_APPS_ORIGIN", backend->http_url().c_str()};
  std::string page_url(std::string_view rest = "") const { return backend->http_url() + "/a/app1/v1/" + std::string(rest); }

  void SetUp() override {
    build_ready();
    store->http_alt.base = backend->http_url();
    store->http_alt.http = std::make_shared<tavro::HttpClient>(runtime, tavro::ClientSettings{});
    store->account_io.token->set("tok");
  }

  static boost::json::value j(std::string text) {
    for (auto& c : text)
      if (c == '\'') c = '"';
    return boost::json::parse(text);
  }
  // A session in `room` with the app "app1" version "v1", opened by `by`, joined.
  apps::RoomAppSession& session(std::string room = "r1", std::string by = "u-me") {
    apps::RoomAppSession r;
    r.session.id = "s1";
    r.session.app = "app1";
    r.session.ver = "v1";
    r.session.by = std::move(by);
    r.session.url = page_url();
    r.page_url = r.session.url;
    r.last_refill = clock->now();
    r.joined = true;
    return store->apps.room_apps[room] = std::move(r);
  }
  void page(std::string_view text, std::string room = "r1") { apps::on_app_message(*store, room, j(std::string(text))); }
  std::vector<std::string> outbox() const {
    std::vector<std::string> out;
    for (const auto& e : store->apps.outbox) out.push_back(json::to_compact(e.message));
    return out;
  }
  std::string last_out() const {
    return store->apps.outbox.empty() ? std::string() : json::to_compact(store->apps.outbox.back().message);
  }
  void clear() {
    store->apps.outbox.clear();
    link->sent.clear();
  }
  std::vector<std::string> targets() const {
    std::vector<std::string> out;
    for (const auto& r : backend->requests()) out.push_back(r.method + " " + r.target);
    return out;
  }
  // Applies events until the backend saw `n` requests and their answers came back.
  void settle(size_t n) {
    ASSERT_TRUE(backend->wait_requests(n, std::chrono::seconds(5)));
    while (auto e = events.recv_for(std::chrono::milliseconds(300))) store->handle_event(std::move(*e));
  }
  // Applies events until `done` holds: an answer that takes seconds on a loaded machine or under
  // the sanitizers (a large upload) is waited for, not raced by `settle`'s short window.
  template <class Done>
  void settle_until(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < deadline)
      if (auto e = events.recv_for(std::chrono::milliseconds(100))) store->handle_event(std::move(*e));
  }
  void in_room(std::string room = "r1") {
    store->voice_session = store::VoiceSession{};
    store->voice_session->channel = std::move(room);
  }
};

}  // namespace zuna::test
