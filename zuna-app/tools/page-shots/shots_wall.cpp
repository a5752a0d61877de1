// The wall's shots: the feed with its banner and main room, the composer expanded, a post's
// menu, open comments, the timed-out and admins-only notices, the preview of a community the
// user has not joined, and the Feed settings tab with the banner editor and cover grid.
#include "zuna-app/src/comunidade/settings.hpp"
#include "zuna-app/src/mural/mural.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shots {

namespace {

using namespace std::chrono_literals;

constexpr const char* kWall = "c-0000000001";

void feed(demo::Demo& d, const std::string& community = kWall) {
  d.update([&](Store& s) {
    s.prefs.welcomed.insert(community);
    s.enter_community(community);
    s.open_chat(place::Channel{community, community + "/~feed"});
  });
  d.advance(600ms);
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
  list.push_back({"wall-feed", [](demo::Demo& d) { feed(d); }});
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
  list.push_back({"wall-menu", [](demo::Demo& d) {
                    feed(d);
                    d.update_shell([](Shell& sh, gui::Context<Shell>&) {
                      sh.wall_forms.mural_menu = "post-0";
                      sh.wall_forms.mural_confirm_delete = "post-0";
                    });
                    d.advance(300ms);
                    d.window->scroll("mural", gui::Point{0, 1500});
                  }});
  list.push_back({"wall-comments", [](demo::Demo& d) {
                    feed(d);
                    d.update([](Store& s) { s.list_comments(kWall, "post-0"); });
                    d.advance(300ms);
                    d.window->scroll("mural", gui::Point{0, 1500});
                  }});
  list.push_back({"wall-timed-out", [](demo::Demo& d) { notice(d, true); }});
  list.push_back({"wall-admins-only", [](demo::Demo& d) { notice(d, false); }});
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
  list.push_back({"wall-settings", [](demo::Demo& d) {
                    feed(d);
                    d.update_shell([&](Shell& sh, gui::Context<Shell>& cx) {
                      sh.wall_forms.mural_cover_picker_open = true;
                      sh.controls.settings_tab = comunidade::kFeed;
                      sh.open_modal(Modal::ManageCommunity{kWall}, d.window->window(), cx);
                    });
                  }});
}

}  // namespace zuna::shots
