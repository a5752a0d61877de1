#include "zuna-app/tools/page-shots/demo.hpp"

#include <QGuiApplication>
#include <QTextLayout>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "gui/src/text_input.hpp"
#include "gui/src/window.hpp"
#include "tools/fake-backend/src/fake_backend.hpp"
#include "tools/fake-media/src/fake_media.hpp"
#include "zuna-app/src/actions.hpp"
#include "zuna-app/src/assets/assets.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/overlay/overlay_window.hpp"
#include "zuna-base/src/json/write.hpp"
#include "zuna-core/src/prefs.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/index_revs.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::demo {

namespace {

// Records every frame and answers it by the session's reply rules, on a later UI-thread turn
// (a reply handled inside the send would re-enter the store).
struct DemoLink final : store::GatewayPort {
  gui::App* app = nullptr;
  gui::WeakEntity<Core> core;
  fake::SessionRules rules;
  gui::Instant start{};
  std::vector<std::string> sent;
  bool answer = true;
  std::vector<std::string> unanswered;  // frame types left without an answer
  // The session's clock: its "now" when the demo starts, moving with the app's fake clock.
  int64_t now_ms() const {
    return kSessionNowMs +
           std::chrono::duration_cast<std::chrono::milliseconds>(app ? app->now() - start : gui::Duration{}).count();
  }
  void send(const boost::json::value& m) override {
    std::string text = json::to_compact(m);
    sent.push_back(text);
    if (!answer || !app) return;
    if (const auto* t = m.is_object() ? m.as_object().if_contains("t") : nullptr;
        t && t->is_string() && std::find(unanswered.begin(), unanswered.end(), t->get_string()) != unanswered.end())
      return;
    for (auto& reply : rules.answer(text, now_ms())) {
      app->post([weak = core, reply = std::move(reply)](gui::App& a) {
        weak.update(a, [&](Core& k, gui::Context<Core>& cx) {
          k.store->handle_frame(boost::json::parse(reply));
          cx.notify();
        });
      });
    }
  }
};

std::string type_of(std::string_view compact) {
  boost::system::error_code ec;
  auto v = boost::json::parse(compact, ec);
  if (ec || !v.is_object()) return {};
  const auto* t = v.as_object().if_contains("t");
  return t && t->is_string() ? std::string(t->as_string()) : std::string();
}

}  // namespace

const boost::json::value& session() {
  static const boost::json::value s = [] {
    std::ifstream in(std::string(ZUNA_SOURCE_DIR) + "/tools/fake-backend/demo/session.json");
    std::stringstream read;
    read << in.rdbuf();
    // The backend's own root stands for "{{@base}}"; no server runs here, so it is the refused
    // local port the demo tests use.
    return boost::json::parse(fake::resolve_script_text(read.str(), "http://127.0.0.1:9", kSessionNowMs));
  }();
  return s;
}

std::optional<std::string> http_body(std::string_view method, std::string_view path) {
  const auto* routes = session().as_object().if_contains("http");
  if (!routes || !routes->is_array()) return std::nullopt;
  for (const auto& r : routes->as_array()) {
    const auto& o = r.as_object();
    if (o.at("method").as_string() != method || o.at("path").as_string() != path) continue;
    const auto* body = o.if_contains("body");
    if (!body) return std::string();
    return body->is_string() ? std::string(body->as_string()) : json::to_compact(*body);
  }
  return std::nullopt;
}

void load_fonts() {
  // The font database belongs to the Qt application, which each test app makes anew.
  auto fonts = assets::Assets().list("fonts/");
  if (fonts)
    for (const auto& path : *fonts)
      if (auto f = assets::lookup(path)) gui::text_system().add_font(f->data);
}

struct Demo::Impl {
  std::filesystem::path dir;
  std::shared_ptr<Runtime> runtime;
  std::shared_ptr<DemoLink> link = std::make_shared<DemoLink>();
  gui::Subscription observer;
  fake::ScriptedMedia media;  // the engine's scripted host and synthetic video decoder
};

Demo::Demo(Options o) : impl_(std::make_unique<Impl>()) {
  char tmpl[] = "/tmp/zuna-demo-XXXXXX";
  impl_->dir = ::mkdtemp(tmpl);
  ::setenv("ZUNA_DATA_DIR", impl_->dir.c_str(), 1);
  ::setenv("ZUNA_VAULT", "memory", 1);
  if (o.saved_place) {
    Prefs left = Prefs::defaults();
    left.last_community = o.saved_place->first;
    left.last_channel[o.saved_place->first] = o.saved_place->second;
    Prefs::save(impl_->dir, left);
  }
  if (o.seen_version) {
    if (!o.saved_place) std::ofstream(impl_->dir / "prefs.json") << "{}";
    std::ofstream(impl_->dir / "novidades.txt") << *o.seen_version;
  }
  app.set_asset_source(assets::source());
  load_fonts();
  impl_->runtime = *Runtime::create({.workers = 1, .blocking_threads = 1, .name = "demo"});

  StoreOptions so;
  so.clock = std::make_shared<SessionClock>(app);
  so.random = std::make_shared<SeededRandom>(7);
  // The demo machine's sound devices, as its scripted audio host lists them to the engine.
  impl_->media.host->inputs = {{"hw:CARD=USB,DEV=0", "Microfone USB"}, {"hw:CARD=PCH,DEV=0", "Microfone embutido"}};
  impl_->media.host->outputs = {{"hw:CARD=Headset,DEV=0", "Fones de ouvido"}, {"hw:CARD=PCH,DEV=0", "Alto-falantes"}};
  so.engine = impl_->media.engine_options(so.clock);
  so.system_prefers_english = [english = o.english] { return english; };
  auto [s, rx] = Store::create(impl_->runtime, std::move(so));
  s->english = o.english;
  // The session check has answered: signed in with the summary the token route gives, or a
  // local identity with no signed-in account.
  s->account.session_state = account::SessionState::identity_only;
  if (o.identity && o.signed_in) {
    s->account.session_state = account::SessionState::signed_in;
    if (auto body = http_body("POST", "/api/zuna/token")) {
      const boost::json::value reply = boost::json::parse(*body);
      if (const auto* conta = reply.as_object().if_contains("conta"); conta && conta->is_object())
        s->account.account_summary.emplace(conta->as_object(), boost::json::storage_ptr());
    }
  }
  // The account module's frame hooks, as the program's start fills them (its clients and the
  // vault check stay out: the demo has no account server and no vault).
  store::wire_account(*s);
  // The program's start follows every media poll with the voice overlay; only a window system
  // gives the overlay a window of its own (the offscreen platform has none).
  if (QGuiApplication::platformName() == "xcb") core_hooks().overlay_sync = overlay::sync;
  if (o.identity) s->me = Me{.id = "u-demo", .name = "Luana", .tone = "#dbff5a", .secret = "demo"};
  auto rules = fake::SessionRules::from_script(session());
  if (rules) impl_->link->rules = std::move(*rules);
  impl_->link->app = &app;
  impl_->link->start = app.now();
  impl_->link->answer = o.welcome;
  impl_->link->unanswered = o.unanswered;
  s->set_link(impl_->link);
  audio::MediaSnapshot m = s->engine().snapshot();
  core = app.new_entity<Core>(std::move(s), std::move(m));
  impl_->link->core = core.downgrade();
  app.set_global<CoreHandle>(CoreHandle{core});
  // The program's own keys and actions (Escape, Ctrl+K, the menus' items), as the set-up binds
  // them, so a shot's path may press keys.
  gui::TextInput::bind_keys(app);
  bind_keys_and_actions(app);
  Core::run_store_events(app, core.downgrade(), std::move(rx));
  auto [ttx, trx] = channel<Wake>();
  auto [mtx, mrx] = channel<Wake>();
  impl_->observer = register_core_observer(app, core, std::move(ttx), std::move(mtx));
  Core::run_store_timer(app, core.downgrade(), std::move(trx));
  Core::run_media_poll(app, core.downgrade(), std::move(mrx));
  if (o.welcome) {
    // The hello's answers as the gateway task hands them over: welcome, then the unread list.
    // A session that is not signed in gets no account with its welcome.
    const bool account = o.identity && o.signed_in;
    // The hello as the program sends it (a signed-in device's carries its token).
    boost::json::object hello{{"t", "hello"},
                              {"user", {{"id", "u-demo"}, {"name", "Luana Pereira"}, {"photo", "avatar:7"}}}};
    if (account) hello["token"] = "demo-access";
    std::vector<std::string> answers = impl_->link->rules.answer(json::to_compact(hello), impl_->link->now_ms());
    update([account, &answers](Store& st) {
      st.on_gateway_opened();
      auto handle = [&](const boost::json::value& f) {
        const auto* o = f.if_object();
        if (account || !o || !o->contains("account")) return st.handle_frame(f);
        boost::json::object without = *o;
        without.erase("account");
        st.handle_frame(boost::json::value(std::move(without)));
      };
      for (const auto& text : answers) handle(boost::json::parse(text));
    });
  }
  pump();
  window.emplace(t.open_window(o.size, [this](gui::Window& w, gui::App& a) {
    shell = Shell::create(core, w, a);
    return gui::AnyView(shell);
  }));
  window->draw();
  pump();
}

Demo::~Demo() {
  window.reset();
  shell = {};
  impl_->observer = {};
  if (app.try_global<CoreHandle>()) app.set_global<CoreHandle>(CoreHandle{});
  core = {};
  impl_->runtime->shutdown(std::chrono::seconds(5));
  std::error_code ec;
  std::filesystem::remove_all(impl_->dir, ec);
}

void Demo::update(const std::function<void(Store&)>& f) {
  core.update(app, [&](Core& k, gui::Context<Core>& cx) {
    Store& s = *k.store;
    f(s);
    // `f` may write the Store's fields by hand, where its own writers move the revisions the
    // views' digests are keyed by: move them all, so no view takes such a write for none.
    store::move_view_rev(s, store::ViewPart::people);
    store::move_view_rev(s, store::ViewPart::wall);
    store::move_view_rev(s, store::ViewPart::communities);
    for (const auto& [id, roster] : s.rosters) store::move_roster_rev(s, id);
    cx.notify();
  });
  pump();
}

void Demo::feed(const std::function<void(Store&)>& f) {
  core.update(app, [&](Core& k, gui::Context<Core>& cx) {
    f(*k.store);
    cx.notify();
  });
  pump();
}

void Demo::update_shell(const std::function<void(Shell&, gui::Context<Shell>&)>& f) {
  shell.update(app, [&](Shell& s, gui::Context<Shell>& cx) {
    f(s, cx);
    cx.notify();
  });
  pump();
}

void Demo::play_gateway_steps() {
  const auto* gateway = session().as_object().if_contains("gateway");
  const auto* steps = gateway ? gateway->as_object().if_contains("steps") : nullptr;
  if (!steps) return;
  for (const auto& step : steps->as_array()) {
    const auto* send = step.as_object().if_contains("send");
    if (!send) continue;
    const boost::json::value frame = send->is_string() ? boost::json::parse(send->as_string()) : *send;
    update([&](Store& s) { s.handle_frame(frame); });
  }
}

void Demo::pump() {
  for (int i = 0; i < 20; ++i) app.drain_posted();
}

void Demo::advance(std::chrono::milliseconds d) {
  // In steps, so timers and the 33 ms animation driver see the time pass as it would.
  const auto step = std::chrono::milliseconds(33);
  for (auto left = d; left.count() > 0; left -= step) {
    app.advance_clock(std::min(left, step));
    pump();
    if (window) window->draw_if_needed();
  }
  pump();
  if (window) window->draw();
}

const std::vector<std::string>& Demo::sent() const { return impl_->link->sent; }

size_t Demo::sent_of(std::string_view t) const {
  size_t n = 0;
  for (const auto& s : impl_->link->sent) n += type_of(s) == t;
  return n;
}

std::vector<std::string> Demo::texts() const {
  std::vector<std::string> out;
  if (!window) return out;
  auto& w = const_cast<gui::TestWindow&>(*window);
  w.draw_if_needed();
  for (const auto& p : w.window().scene().primitives()) {
    const auto* t = std::get_if<gui::TextPrim>(&p);
    if (t && t->text && t->text->layout) out.push_back(t->text->layout->text().toStdString());
  }
  return out;
}

bool Demo::shows_text(std::string_view s) const {
  for (const auto& t : texts())
    if (t.find(s) != std::string::npos) return true;
  return false;
}

}  // namespace zuna::demo
