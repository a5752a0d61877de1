// The wall's shots: the feed with its banner and main room, the composer expanded, a post's
// menu, open comments, the timed-out and admins-only notices, the preview of a community the
// user has not joined, and the Feed settings tab with the banner editor and cover grid.
#include "zuna-app/src/comunidade/settings.hpp"
#include "zuna-app/src/mural/mural.hpp"
#include "zuna-app/tools/page-shots/paths.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shots {

namespace {

using namespace std::chrono_literals;

constexpr const char* kWall = "c-0000000001";

// The community's tile, then its Feed row in the room list (the welcome card already seen).
void feed(demo::Demo& d, const std::string& community = kWall) {
  d.update([&](Store& s) { s.prefs.welcomed.insert(community); });
  paths::enter(d, community, community + "/~feed");
  d.advance(600ms);
}

// The community's feed open, with `also` in the frame when named.
std::function<std::string(demo::Demo&)> on_feed(std::string community = kWall, std::string also = {}) {
  return [community, also](demo::Demo& d) {
    const auto* at = std::get_if<place::Channel>(&d.store().place);
    if (!at || at->channel != community + "/~feed") return std::string("the feed is not open");
    std::string missing = paths::shows("mural")(d);
    if (missing.empty() && !also.empty()) missing = paths::shows(also)(d);
    return missing;
  };
}

// Scrolls the feed until `id` is in view, then clicks it.
void reveal_and_click(demo::Demo& d, const std::string& id) {
  paths::reveal(d, "mural", id);
  paths::click(d, id, 300ms);
}

void notice(demo::Demo& d, bool timed_out) {
  const std::string c = "c-0000000004";
  feed(d, c);
  d.update([&](Store& s) {
    s.mural.walls[c].can_post = false;
    s.mural.feed_settings[c].admins_only = true;
    for (auto& k : s.communities)
      if (k.id == c && timed_out) k.timeouts["u-demo"] = s.clock().wall_ms() + 3'600'000;
  });
}

}  // namespace

void add_wall_shots(ShotList& list) {
  list.push_back(beside_ci({"wall-feed", [](demo::Demo& d) { feed(d); }, 900ms, {}, on_feed()}));
  list.push_back({"wall-composer", [](demo::Demo& d) {
                    feed(d);
                    d.update_shell([](Shell& sh, gui::Context<Shell>& cx) {
                      auto& f = sh.wall_forms;
                      f.mural_material = true;
                      f.mural_topic_menu = true;
                      f.mural_attachments = {"/home/luana/fotos/encontro.jpg", "/home/luana/docs/pauta.pdf"};
                      f.composer_extra_input.update(cx.app(), [](gui::TextInput& t, auto& tc) { t.set_text("Pauta da próxima roda", tc); });
                      f.composer_input.update(cx.app(), [](gui::TextInput& t, auto& tc) {
                        t.set_text("Deixei a pauta e as fotos aqui. Comentem o que faltou!", tc);
                      });
                    });
                    d.advance(300ms);
                    d.window->scroll("mural", gui::Point{0, 330});
                  }});
  // A post's menu, then its delete asked once (the question in place of the row).
  list.push_back(beside_ci({"wall-menu", [](demo::Demo& d) {
                              feed(d);
                              reveal_and_click(d, "mu-menu-post-0");
                              reveal_and_click(d, "mu-del-post-0");
                            }, 900ms, {}, on_feed(kWall, "mu-del-post-0")}));
  list.push_back(beside_ci({"wall-comments", [](demo::Demo& d) {
                              feed(d);
                              reveal_and_click(d, "mu-cm-post-pin");
                              d.window->scroll("mural", gui::Point{0, 420});
                            }, 900ms, {}, [](demo::Demo& d) {
                              if (!d.store().mural.open_comments.contains("post-pin")) return std::string("the comments are not open");
                              return on_feed()(d);
                            }}));
  list.push_back(beside_ci({"wall-timed-out", [](demo::Demo& d) { notice(d, true); }, 900ms, {}, on_feed("c-0000000004")}));
  list.push_back(beside_ci({"wall-admins-only", [](demo::Demo& d) { notice(d, false); }, 900ms, {}, on_feed("c-0000000004")}));
  list.push_back({"wall-preview", [](demo::Demo& d) {
                    const std::string other = "c-00000000ff";
                    d.update([&](Store& s) {
                      records::RelayCommunity e;
                      e.id = other;
                      e.name = "Astronomia Amadora";
                      e.tagline = "Telescópios, céu escuro e noites de observação";
                      e.memberCount = 1234;
                      e.icon = "room-milkyway";
                      s.frames.directory.push_back(e);
                      store::FeedSettings fs;
                      fs.highlight = store::FeedHighlight{.kind = "community", .cover = "orbit",
                                                          .title = "Noite de observação", .text = "Sábado, no alto da serra.",
                                                          .cta = "join"};
                      s.mural.feed_settings[other] = fs;
                    });
                    d.update_shell([&](Shell& sh, gui::Context<Shell>& cx) {
                      mural::open_post_modal(sh, other, d.window->window(), cx);
                    });
                    d.advance(300ms);
                    d.update([&](Store& s) {
                      auto& w = s.mural.walls[other];
                      w.preview = true;
                      w.can_post = false;
                      s.mural.feed_settings[other].highlight->kind = "community";
                      s.mural.feed_settings[other].highlight->target = "";
                    });
                  }});
  // The community's settings from its header menu, the Feed tab, its cover picker.
  list.push_back(beside_ci({"wall-settings", [](demo::Demo& d) {
                              paths::community_menu(d, kWall, "bn-manage");
                              paths::click(d, "cs-" + std::string(comunidade::tab_icon(comunidade::kFeed)), 600ms);
                              paths::reveal(d, "cs-body", "mu-cv-tg");
                              paths::click(d, "mu-cv-tg");
                              paths::reveal(d, "cs-body", "mu-cv-grid");
                            }, 900ms, {}, paths::modal("manage", "mu-cv-grid")}));
}

}  // namespace zuna::shots
