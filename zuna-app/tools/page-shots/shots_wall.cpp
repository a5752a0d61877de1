// The wall's shots: the feed with its banner and main room, the composer expanded, a post's
// menu, open comments, the timed-out and admins-only notices, the preview of a community the
// user has not joined, and the Feed settings tab with the banner editor and cover grid.
#include <boost/json.hpp>

#include "zuna-app/src/comunidade/settings.hpp"
#include "zuna-app/src/mural/mural.hpp"
#include "zuna-app/tools/page-shots/paths.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shots {

namespace {

using namespace std::chrono_literals;

constexpr const char* kWall = "c-0000000001";

// The community's tile, then its Feed row in the room list; where the user is a plain member
// the welcome card comes first, and its "Começar" is pressed before the Feed row.
void feed(demo::Demo& d, const std::string& community = kWall, bool welcome_card = false) {
  paths::enter(d, community);
  if (welcome_card) paths::click(d, "wc-go");
  paths::click(d, "ch-" + community + "/~feed");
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

// The session's first page of posts for `wall`, as the demo answers its listing.
boost::json::value posts_page(const std::string& wall) {
  for (const auto& rule : demo::session().at("on").as_array()) {
    if (rule.at("on").as_string() != "posts:list" || !rule.at("when").at("before").is_null()) continue;
    std::string text = boost::json::serialize(rule.at("send"));
    using Swap = std::pair<std::string, std::string>;
    for (const auto& [from, to] : {Swap{"{{id}}", wall}, Swap{"{{topic}}", ""}, Swap{"{{kind}}", ""}})
      for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return boost::json::parse(text);
  }
  return {};
}

// A community where the user is a plain member: its owner lets only admins post (the server's
// "feed:settings" frame), and, when `timed_out`, a moderator has timed the user out (the
// server's changed record of the community) before the user opens the feed.
void notice(demo::Demo& d, bool timed_out) {
  const std::string c = "c-0000000004";
  if (timed_out)
    paths::community_changed(d, c, [&](boost::json::object& k) {
      k["timeouts"] = boost::json::object{{"u-demo", d.store().clock().wall_ms() + 3'600'000}};
    });
  feed(d, c, true);
  boost::json::object settings = posts_page(c).at("settings").as_object();
  settings["postPolicy"] = "admins";
  d.update([&](Store& s) {
    s.handle_frame(boost::json::value(
        boost::json::object{{"t", "feed:settings"}, {"id", c}, {"settings", std::move(settings)}}));
  });
}

// The session's first page of posts for `wall` as the server sends it to a visitor: a preview
// that takes no posts, its highlight a community card.
boost::json::value visitor_posts(const std::string& wall) {
  boost::json::value frame = posts_page(wall);
  if (!frame.is_object()) return frame;
  auto& o = frame.as_object();
  o["preview"] = true;
  o["canPost"] = false;
  o["settings"].as_object()["highlight"] = boost::json::parse(R"({"kind":"community","cover":"orbit",
      "title":"Noite de observação","text":"Sábado, no alto da serra.","cta":"join"})");
  return frame;
}

}  // namespace

void add_wall_shots(ShotList& list) {
  list.push_back(beside_ci({"wall-feed", [](demo::Demo& d) { feed(d); }, 900ms, {}, on_feed()}));
  // The composer opened by a click in its field: a line typed, Material with its title, and the
  // topic menu.
  list.push_back(beside_ci({"wall-composer", [](demo::Demo& d) {
                              feed(d);
                              paths::reveal(d, "mural", "mu-text-in");
                              paths::click(d, "mu-text-in", 100ms);
                              paths::type(d, "Deixei a pauta e as fotos aqui. Comentem o que faltou!");
                              paths::click(d, "mu-mat", 200ms);
                              paths::click(d, "mu-title-in", 100ms);
                              paths::type(d, "Pauta da próxima roda");
                              paths::click(d, "mu-topic", 300ms);
                              d.window->scroll("mural", gui::Point{0, 330});
                            }, 900ms, {}, on_feed(kWall, "mu-topic-menu")}));
  // A post's menu, then its delete asked once (the question in place of the row).
  list.push_back(beside_ci({"wall-menu", [](demo::Demo& d) {
                              feed(d);
                              reveal_and_click(d, "mu-menu-post-0");
                              reveal_and_click(d, "mu-del-post-0");
                            }, 900ms, {}, [](demo::Demo& d) {
                              std::string missing = on_feed(kWall, "mu-del-post-0")(d);
                              if (missing.empty() && !d.shows_text("Apagar mesmo")) missing = "the delete was not asked again";
                              return missing;
                            }}));
  list.push_back(beside_ci({"wall-comments", [](demo::Demo& d) {
                              feed(d);
                              reveal_and_click(d, "mu-cm-post-pin");
                              d.window->scroll("mural", gui::Point{0, 420});
                            }, 900ms, {}, [](demo::Demo& d) {
                              if (!d.store().mural.open_comments.contains("post-pin")) return std::string("the comments are not open");
                              return on_feed()(d);
                            }}));
  list.push_back(beside_ci({"wall-timed-out", [](demo::Demo& d) { notice(d, true); }, 900ms, {}, on_feed("c-0000000004", "mu-timeout")}));
  list.push_back(beside_ci({"wall-admins-only", [](demo::Demo& d) { notice(d, false); }, 900ms, {}, on_feed("c-0000000004", "mu-admins")}));
  // A community not joined, from a card of the directory Explore lists: its preview, then its
  // feed as the server answers a visitor (a preview, no posting) with a community highlight.
  list.push_back(beside_ci({"wall-preview", [](demo::Demo& d) {
                              const std::string other = "pixel-arte";
                              paths::click(d, "rail-explore");
                              d.update([](Store& s) { s.handle_frame(demo::session().at("explore")); });
                              d.advance(300ms);
                              paths::reveal(d, "explore", "x-card-" + other);
                              paths::click(d, "x-card-" + other);
                              paths::click(d, "xpv-feed");
                              d.update([&](Store& s) { s.handle_frame(visitor_posts(other)); });
                              d.advance(300ms);
                            }, 900ms, {}, [](demo::Demo& d) {
                              const auto& walls = d.store().mural.walls;
                              const auto it = walls.find("pixel-arte");
                              if (it == walls.end() || !it->second.preview) return std::string("no preview of the feed");
                              return paths::modal("mural", "mu-hl-card")(d);
                            }}));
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
