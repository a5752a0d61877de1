// The wall's and a community's previews, an event's page and form, the creator's dashboard,
// create-or-join, the projects' list and a project's page, a pet's home, the egg view, the ads,
// the apps' four tabs, the notice and report dialogs and the code-share prompt, open in the running program: a change
// of the Store none of them shows (a message elsewhere, someone typing there, a presence) renders
// none of them, and a change of what one shows renders it with the new text on screen.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <algorithm>
#include <functional>
#include <string>

#include "zuna-app/src/media_steps.hpp"
#include "zuna-app/src/shell/module_modal_digests.hpp"
#include "zuna-app/src/shell/overlays.hpp"
#include "zuna-app/src/shell/regions.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/tests/elsewhere_frames.hpp"
#include "zuna-app/tests/fresh_render.hpp"
#include "zuna-app/tests/program_fixture.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/apps/state.hpp"
#include "zuna-core/src/records/apps.hpp"
#include "zuna-core/src/store/anuncios.hpp"
#include "zuna-core/src/store/helpers.hpp"
#include "zuna-core/src/store/pet_home.hpp"
#include "zuna-core/src/store/projetos.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;

constexpr const char* kOutside = "c-fora";

struct ModuleModalFollow : test::ProgramFixture {
  void settle() { advance(1200ms); }
  static boost::json::value frame(const std::string& text) { return boost::json::parse(text); }
  std::string pick(std::string_view pt, std::string_view en) { return std::string(store().english ? en : pt); }
  void open_modal(Modal m) {
    update_shell([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(m, *main, cx); });
  }
  // Opened, then given what it shows once the requests the opening sends are answered, so the
  // loopback backend's answers do not replace it.
  void open_then_put(Modal m, const std::function<void(Store&)>& put) {
    open_modal(m);
    settle();
    update(put);
  }
  void close_modal() {
    update_shell([](Shell& s, gui::Context<Shell>& cx) { s.close_modal(cx); });
  }
  // The window's pixels against a fresh render of every view: a kept overlay that missed a
  // change shows here (one level is a text run's blend, fresh_render.hpp).
  struct AtHome {
    std::string away, away_name, mine;
  };
  AtHome at_home_with_previews();
  void expect_fresh(const char* after, int levels = 1) {
    const test::Stale st = test::stale_pixels(*main, ui::on_paper, true);
    EXPECT_LE(st.level, levels) << after << ": " << st.say();
    // The fresh render's views are rendered once more by the frame after it.
    settle();
  }
};

// A community not joined, as Explore lists it, and one short post on its wall as a visitor sees
// it; an event of my first community three hours ahead, which is open to visitors.
void put_previewed(Store& s, const std::string& mine) {
  records::RelayCommunity e;
  e.id = kOutside;
  e.name = "Fora do mapa";
  e.tagline = "Quem desenha mapas à mão.";
  e.memberCount = 12;
  s.frames.directory.push_back(e);
  store::WallPost p;
  p.id = "p-curto";
  p.author = p.name = "u-fora";
  p.at = s.clock().wall_ms() - 3'600'000;
  p.text = "Mapas desenhados a lápis.";
  store::WallFeed& wall = s.mural.walls[kOutside];
  wall.loaded = wall.preview = true;
  wall.posts = {p};
  store::EventInfo ev;
  ev.id = "ev-mapas";
  ev.community = mine;
  ev.title = "Roda de mapas";
  ev.cover = "cover-05";
  ev.start_at = s.server_now_ms() + 3 * 3'600'000;
  ev.duration = 90;
  ev.ends_at = ev.start_at + 90 * 60'000;
  ev.tz_offset = texts::utc_offset_minutes(ev.start_at);
  ev.going = 1;
  s.known_events[ev.id] = ev;
  for (auto& c : s.communities)
    if (c.id == mine) c.is_public = true;
}

// A share of code, a moderation notice and a report being filed, each opening its dialog.
void put_share(Store& s) {
  s.apps.code_share = apps::CodeShare{"Mapa", "Fiz um mapa", std::nullopt, std::nullopt, ++s.apps.code_share_counter};
}
void put_notice(Store& s) {
  s.frames.mod_notices.push_back(boost::json::parse(
      R"({"id":"n1","reason":"spam","action":"removed","target":{"kind":"post","label":"Meu post"},)"
      R"("created_at":0,"appeal_until":)" + std::to_string(s.clock().wall_ms() + 86'400'000) + "}"));
}
void put_report(Store& s) {
  account::PendingReport r;
  r.target = {"post", "p-1", std::nullopt, "Um post"};
  r.reference = "ref-1";
  s.account.report = r;
}

// At Home, with someone away and my first community's previews in the Store.
ModuleModalFollow::AtHome ModuleModalFollow::at_home_with_previews() {
  update([](Store& s) { s.place = place::Home{}; });
  settle();
  const auto [away, away_name] = test::someone_away(store());
  EXPECT_FALSE(store().communities.empty());
  const std::string mine = store().communities.empty() ? std::string() : store().communities.front().id;
  update([&](Store& s) { put_previewed(s, mine); });
  return {away, away_name, mine};
}

// A public project someone else owns, as its page shows it to a visitor.
store::Project a_project() {
  store::Project p;
  p.id = "pj-mapas";
  p.name = "Atlas de bolso";
  p.description = "Mapas dobráveis.";
  p.visibility = "public";
  p.owner.id = "u-fora";
  p.owner.name = "Quem mapeia";
  return p;
}

// An app in the directory, one of mine not yet published and a creation published on Tavro.
records::DirApp a_directory_app() {
  records::DirApp a;
  a.id = "ap-mapas";
  a.nome = "Mapas";
  a.autor_nome = "Quem mapeia";
  a.max_participantes = 8;
  a.versao.id = "v-mapas";
  return a;
}
records::MyApp my_app() {
  records::MyApp a;
  a.id = "ma-mapas";
  a.nome = "Meu mapa";
  a.descricao = "Um mapa de bolso.";
  return a;
}
void put_sites(Store& s) {
  s.apps.sites = std::vector<apps::Site>{{"Mapa", "https://mapa.p.tavrofanu.com.br/", true, "b-mapa"}};
  // The Bring tab lists them for an account, token or not.
  if (!s.account.account) s.account.account.emplace();
}

// My own home with an egg hatching in a day.
store::PetHome an_egg(const Store& s) {
  store::PetHome h;
  h.owner = s.my_id();
  h.self = true;
  h.egg_hatch_at = s.clock().wall_ms() + 86'400'000;
  return h;
}

TEST_F(ModuleModalFollow, EachRendersOnlyForWhatItShowsOfTheStore) {
  const AtHome home = at_home_with_previews();
  const std::string &away = home.away, &away_name = home.away_name, &mine = home.mine;
  ASSERT_FALSE(away.empty());
  using View = gui::Entity<shell::OverlayView> shell::OverlayViews::*;
  struct Case {
    const char* name;
    View view;
    const char* id;  // shown while it is open
    std::function<void()> open, close, change;
    // What the change puts on screen: a text, else an id that goes away.
    std::function<std::string()> text;
    const char* gone = nullptr;
    int levels = 1;  // a fresh render's text blend after the change (fresh_render.hpp)
  };
  auto on_store = [this](std::function<void(Store&)> f) { return [this, f] { update(f); }; };
  const Case cases[] = {
      {"the wall's preview", &shell::OverlayViews::modal, "mu-pv-modal", [this] { open_modal(Modal::Wall{kOutside}); },
       [this] { close_modal(); },
       on_store([](Store& s) { s.mural.walls[kOutside].posts[0].text = "Mapas do rio, a nanquim."; }),
       [] { return std::string("Mapas do rio, a nanquim."); }},
      {"a community's preview", &shell::OverlayViews::modal, "xpv",
       [this] { open_modal(Modal::CommunityPreview{kOutside}); }, [this] { close_modal(); },
       on_store([](Store& s) {
         for (auto& e : s.frames.directory)
           if (e.id == kOutside) e.tagline = "Quem desenha rios à mão.";
       }),
       [] { return std::string("Quem desenha rios à mão."); }},
      {"an event's page", &shell::OverlayViews::modal, "evd",
       [this, mine] { open_modal(Modal::Event{mine, std::string("ev-mapas")}); }, [this] { close_modal(); },
       on_store([](Store& s) { s.known_events["ev-mapas"].title = "Roda de mapas do rio"; }),
       [] { return std::string("Roda de mapas do rio"); }},
      {"a new event's form", &shell::OverlayViews::modal, "evf",
       [this, mine] { open_modal(Modal::Event{mine, std::nullopt}); }, [this] { close_modal(); },
       on_store([mine](Store& s) {
         for (auto& c : s.communities)
           if (c.id == mine) c.is_public = false;
       }),
       nullptr, "evf-who-m"},
      {"the creator's dashboard", &shell::OverlayViews::modal, "pg-dash-body",
       [this] {
         update([](Store& s) { s.account_io.market.creator = {}; });
         open_modal(Modal::Creator{});
       },
       [this] { close_modal(); }, on_store([](Store& s) { s.account_io.market.creator.state = "pending"; }),
       [this] { return pick("Cadastro em análise ou incompleto.", "Sign-up under review or incomplete."); }},
      {"create-or-join's create tab", &shell::OverlayViews::modal, "modal",
       [this] { open_modal(Modal::JoinOrCreate{false}); }, [this] { close_modal(); },
       on_store([](Store& s) { s.frames.create_error = "invalid"; }),
       [this] {
         return pick("Não deu para criar: confira o nome e a descrição.", "Couldn't create: check the name and description.");
       },
       nullptr, 2},
      {"the projects' list", &shell::OverlayViews::modal, "pj-card-pj-mapas",
       [this] {
         open_then_put(Modal::Projects{"mine"}, [](Store& s) { s.project_lists["mine"] = {store::summary_of(a_project())}; });
       },
       [this] { close_modal(); },
       on_store([](Store& s) { s.project_lists["mine"][0].name = "Atlas do rio"; }),
       [] { return std::string("Atlas do rio"); }},
      {"a project's page", &shell::OverlayViews::modal, "pj-overview",
       [this] {
         open_then_put(Modal::Project{"pj-mapas"}, [](Store& s) { s.projects["pj-mapas"] = a_project(); });
       },
       [this] { close_modal(); },
       on_store([](Store& s) { s.projects["pj-mapas"].description = "Mapas do rio, em camadas."; }),
       [] { return std::string("Mapas do rio, em camadas."); }},
      {"a pet's home", &shell::OverlayViews::modal, "pet-egg-line",
       [this] {
         open_then_put(Modal::Pets{store().my_id()}, [](Store& s) { s.pet_homes[s.my_id()] = an_egg(s); });
       },
       [this] { close_modal(); }, on_store([](Store& s) { s.pet_homes[s.my_id()].egg_ready = true; }),
       [this] { return pick("Seu ovo está pronto", "Your egg is ready"); }},
      {"the egg view", &shell::OverlayViews::modal, "pet-egg-view",
       [this] {
         open_then_put(Modal::PetRescue{}, [](Store& s) {
           store::PetHome h = an_egg(s);
           h.egg_hatch_at.reset();
           h.rescue = true;
           s.pet_homes[s.my_id()] = h;
         });
       },
       [this] { close_modal(); }, on_store([](Store& s) { s.pet_rescue_pending = true; }),
       [this] { return pick("Chocando...", "Hatching..."); }},
      {"the ads", &shell::OverlayViews::modal, "ads-list-body",
       [this] {
         open_then_put(Modal::Ads{}, [](Store& s) {
           s.ads_loaded = s.ads_self_serve = true;
           s.ad_campaigns.clear();
         });
       },
       [this] { close_modal(); },
       on_store([](Store& s) {
         store::AdCampaign c;
         c.id = "ad-mapas";
         c.name = "Mapas na praça";
         s.ad_campaigns.push_back(c);
       }),
       [] { return std::string("Mapas na praça"); }},
      {"the apps' directory", &shell::OverlayViews::modal, "dc-ap-mapas",
       [this] {
         open_then_put(Modal::Apps{0}, [](Store& s) { s.apps.directory = std::vector<records::DirApp>{a_directory_app()}; });
       },
       [this] { close_modal(); }, on_store([](Store& s) { (*s.apps.directory)[0].nome = "Mapas do rio"; }),
       [] { return std::string("Mapas do rio"); }},
      {"my apps", &shell::OverlayViews::modal, "mi-ma-mapas",
       [this] { open_then_put(Modal::Apps{1}, [](Store& s) { s.apps.mine = std::vector<records::MyApp>{my_app()}; }); },
       [this] { close_modal(); }, on_store([](Store& s) { (*s.apps.mine)[0].nome = "Meu mapa do rio"; }),
       [] { return std::string("Meu mapa do rio"); }},
      {"the Bring list", &shell::OverlayViews::modal, "bs-b-mapa",
       [this] { open_then_put(Modal::Apps{2}, put_sites); }, [this] { close_modal(); },
       on_store([](Store& s) { (*s.apps.sites)[0].titulo = "Mapa do rio"; }), [] { return std::string("Mapa do rio"); }},
      {"the highlights", &shell::OverlayViews::modal, "hs-b-mapa",
       [this] { open_then_put(Modal::Apps{3}, put_sites); }, [this] { close_modal(); },
       on_store([](Store& s) { (*s.apps.sites)[0].titulo = "Mapa do rio"; }), [] { return std::string("Mapa do rio"); }},
      {"the notice dialog", &shell::OverlayViews::dialog, "notice-dialog",
       on_store(put_notice),
       on_store([](Store& s) { s.frames.mod_notices.clear(); }),
       on_store([](Store& s) { s.frames.mod_notices.front().as_object()["reason"] = "csam"; }),
       [this] { return pick("Este aviso não tem revisão pelo app", "This notice can't be reviewed in the app"); }},
      {"the report dialog", &shell::OverlayViews::dialog, "report-dialog",
       on_store(put_report),
       on_store([](Store& s) { s.account.report.reset(); }),
       on_store([](Store& s) { s.account.report->result = "R-4821"; }), [] { return std::string("R-4821"); }},
      {"the code-share prompt", &shell::OverlayViews::code_share, "code-share-dialog",
       on_store(put_share),
       on_store([](Store& s) { s.apps.code_share.reset(); }),
       on_store([](Store& s) { s.apps.code_share->title = "Mapa do rio"; }), [] { return std::string("Mapa do rio"); }},
  };
  const auto& views = *shell().regions->overlays;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.open();
    settle();
    ASSERT_TRUE(shows(c.id));
    const auto& view = views.*c.view;
    // Each message new, so each is a change of the Store.
    for (const test::ElsewhereFrame& u : test::elsewhere_frames(away, away_name, ++n)) {
      SCOPED_TRACE(u.name);
      const uint64_t renders = view.peek().renders;
      update([&](Store& s) { s.handle_frame(frame(u.frame)); });
      win().draw_if_needed();
      EXPECT_EQ(view.peek().renders, renders);
    }
    expect_fresh("the messages elsewhere");
    if (c.gone) { ASSERT_TRUE(shows(c.gone)); }
    const uint64_t renders = view.peek().renders;
    c.change();
    win().draw_if_needed();
    EXPECT_GT(view.peek().renders, renders);
    if (c.text) { EXPECT_TRUE(shows_text(c.text())); }
    if (c.gone) { EXPECT_FALSE(shows(c.gone)); }
    expect_fresh("the change", c.levels);
    c.close();
    settle();
  }
}

// An event's modal opened for a new event turns to the event once the Store holds it as
// created, with no other notify: the digest follows the created event too.
TEST_F(ModuleModalFollow, ANewEventsFormTurnsToTheEventItCreated) {
  ASSERT_FALSE(store().communities.empty());
  const std::string mine = store().communities.front().id;
  update([&](Store& s) { put_previewed(s, mine); });
  open_modal(Modal::Event{mine, std::nullopt});
  settle();
  ASSERT_TRUE(shows("evf"));
  update([](Store& s) { s.created_event = "ev-mapas"; });
  settle();
  EXPECT_TRUE(shows("evd"));
  EXPECT_TRUE(shows_text("Roda de mapas"));
  EXPECT_FALSE(store().created_event.has_value());
}

// More of what each shows, one change after another with the modal open: each renders it, and
// the kept render then equals a fresh one.
TEST_F(ModuleModalFollow, EachFollowsTheFieldsItShows) {
  const AtHome home = at_home_with_previews();
  const std::string &away = home.away, &away_name = home.away_name, &mine = home.mine;
  ASSERT_FALSE(away.empty());
  const std::string me = store().my_id();
  update([&](Store& s) { s.known_events["ev-mapas"].faces = {records::PersonRef{away, away_name, ""}}; });
  using View = gui::Entity<shell::OverlayView> shell::OverlayViews::*;
  struct Field {
    const char* name;
    std::function<void(Store&)> change;
  };
  struct Case {
    const char* name;
    View view;
    std::function<void()> open, close;
    std::vector<Field> fields;
  };
  auto on_store = [this](std::function<void(Store&)> f) { return [this, f] { update(f); }; };
  const Case cases[] = {
      {"an event's page", &shell::OverlayViews::modal,
       [this, mine] { open_modal(Modal::Event{mine, std::string("ev-mapas")}); }, [this] { close_modal(); },
       {{"a face's name",
         [away = away](Store& s) {
           s.handle_frame(frame(R"({"t":"presence:batch","add":[{"id":")" + away + R"(","name":"Nome Novo"}]})"));
         }},
        {"the ticket bought",
         [](Store& s) { s.account_io.market.entitlements.push_back({"event_ticket", "ev-mapas", 0}); }},
        {"a ticket on its way", [](Store& s) { s.account_io.market.busy = "event_ticket:ev-mapas"; }},
        {"my role", [mine, me](Store& s) {
           for (auto& c : s.communities)
             if (c.id == mine) c.owner = me == c.owner ? "u-outro" : me;
         }}}},
      {"a community's preview", &shell::OverlayViews::modal,
       [this] { open_modal(Modal::CommunityPreview{kOutside}); }, [this] { close_modal(); },
       {{"a checkout on its way",
         [](Store& s) { s.account_io.market.pending_checkout = std::pair<std::string, std::string>{"community_sub", kOutside}; }},
        {"subscribed", [](Store& s) { s.account_io.market.entitlements.push_back({"community_sub", kOutside, 0}); }}}},
      {"the wall's preview", &shell::OverlayViews::modal, [this] { open_modal(Modal::Wall{kOutside}); },
       [this] { close_modal(); },
       {{"the ad's campaign",
         [](Store& s) {
           store::SponsoredItem a;
           a.token = "t-1";
           a.campaign = "cp-1";
           a.title = "Mapas na praça";
           s.sponsored_by_key[kOutside] = a;
         }},
        {"another campaign", [](Store& s) { s.sponsored_by_key[kOutside].campaign = "cp-2"; }}}},
      {"the apps' directory", &shell::OverlayViews::modal,
       [this] {
         open_then_put(Modal::Apps{0}, [](Store& s) {
           s.apps.directory = std::vector<records::DirApp>{a_directory_app()};
           s.apps.next_cursor.reset();
         });
       },
       [this] { close_modal(); },
       {{"more to show", [](Store& s) { s.apps.next_cursor = "c-2"; }},
        {"an age the app refuses", [](Store& s) {
           (*s.apps.directory)[0].idade_minima = 18;
           if (!s.account.account) s.account.account.emplace();
           s.account.account->age = "13-17";
         }}}},
      {"my apps", &shell::OverlayViews::modal,
       [this] { open_then_put(Modal::Apps{1}, [](Store& s) { s.apps.mine = std::vector<records::MyApp>{my_app()}; }); },
       [this] { close_modal(); },
       {{"a draft", [](Store& s) {
          records::MyVersion v;
          v.id = "v-1";
          v.estado = "rascunho";
          (*s.apps.mine)[0].versoes = {v};
        }},
        {"a send on its way", [](Store& s) { s.apps.in_flight.insert("submit:v-1"); }},
        {"in the directory", [](Store& s) { (*s.apps.mine)[0].versao_publicada_id = "v-1"; }}}},
      {"the Bring list", &shell::OverlayViews::modal,
       [this] { open_then_put(Modal::Apps{2}, put_sites); }, [this] { close_modal(); },
       {{"the load failed", [](Store& s) {
          s.apps.sites->clear();
          s.apps.failed_at["sites"] = s.clock().now();
        }},
        {"a retry on its way", [](Store& s) { s.apps.in_flight.insert("sites"); }}}},
      {"the highlights", &shell::OverlayViews::modal,
       [this] {
         open_then_put(Modal::Apps{3}, [](Store& s) {
           put_sites(s);
           s.apps.mine = std::vector<records::MyApp>{my_app()};
         });
       },
       [this] { close_modal(); },
       {{"a published app", [](Store& s) { (*s.apps.mine)[0].versao_publicada_id = "v-1"; }},
        {"under 18", [](Store& s) { s.account.account->minor = !s.account.account->minor; }},
        {"saving", [](Store& s) { s.apps.in_flight.insert("highlights"); }}}},
      {"the report dialog", &shell::OverlayViews::dialog,
       on_store(put_report),
       on_store([](Store& s) { s.account.report.reset(); }),
       {{"sending", [](Store& s) { s.account.report->sending = true; }},
        {"the error", [](Store& s) {
           s.account.report->sending = false;
           s.account.report->error = "offline";
         }}}},
      {"the code-share prompt", &shell::OverlayViews::code_share,
       on_store(put_share),
       on_store([](Store& s) { s.apps.code_share.reset(); }),
       {{"a destination renamed", [mine](Store& s) {
          for (auto& c : s.communities)
            if (c.id == mine) c.name += " do rio";
        }}}},
  };
  const auto& views = *shell().regions->overlays;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.open();
    settle();
    const auto& view = views.*c.view;
    for (const Field& f : c.fields) {
      SCOPED_TRACE(f.name);
      const uint64_t renders = view.peek().renders;
      update(f.change);
      win().draw_if_needed();
      EXPECT_GT(view.peek().renders, renders);
      expect_fresh(f.name);
    }
    c.close();
    settle();
  }
}

// In a call, the media poll's steps of the levels (up to 30 a second) walk none of the heavy
// digests: the walks follow the changes of the Store alone.
TEST_F(ModuleModalFollow, NoStepOfTheLevelsWalksTheDigests) {
  std::string room, community;
  join_fullest_room(room, community);
  settle();
  ASSERT_FALSE(store().communities.empty());
  const std::string mine = store().communities.front().id;
  update([&](Store& s) { put_previewed(s, mine); });
  struct Case {
    const char* name;
    std::function<void()> open, close;
  };
  auto on_store = [this](std::function<void(Store&)> f) { return [this, f] { update(f); }; };
  const Case cases[] = {
      {"the code-share prompt", on_store(put_share),
       on_store([](Store& s) { s.apps.code_share.reset(); })},
      {"the notice dialog", on_store(put_notice),
       on_store([](Store& s) { s.frames.mod_notices.clear(); })},
      {"the wall's preview", [this] { open_modal(Modal::Wall{kOutside}); }, [this] { close_modal(); }},
      {"an event's page", [this, mine] { open_modal(Modal::Event{mine, std::string("ev-mapas")}); },
       [this] { close_modal(); }},
  };
  const gui::Entity<Core>& core = shell().core();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.open();
    settle();
    const uint64_t walks = shell::store_digest_walks();
    const uint64_t media = core.peek().media.version;
    // A second of the scripted room's levels, stepping with the media poll. A timer of the Store
    // may fire in it too (a slow machine's call): only such notifies may walk.
    uint64_t seen = core_notify_calls(app, core.id()), changes = 0;
    for (int i = 0; i < 30; ++i) {
      advance(33ms);
      const uint64_t before = seen;
      if (!media_step_alone(app, core.id(), seen)) changes += seen - before;  // merged ones too
    }
    EXPECT_NE(core.peek().media.version, media) << "no level moved: the case proves nothing";
    EXPECT_LE(shell::store_digest_walks() - walks, changes);
    // A notify of Core that may have changed the Store walks it again.
    update([](Store&) {});
    EXPECT_GT(shell::store_digest_walks(), walks) << "the walks are not counted: the case proves nothing";
    c.close();
    settle();
  }
}

// The code-share prompt's empty input speaks the language chosen while it is open.
TEST_F(ModuleModalFollow, TheSharesPlaceholderFollowsTheLanguage) {
  update(put_share);
  settle();
  ASSERT_TRUE(shows("code-share-dialog"));
  update_shell([](Shell& s, gui::Context<Shell>& cx) {
    s.code_share_input.update(cx.app(), [](gui::TextInput& t, gui::Context<gui::TextInput>& tcx) { t.set_text("", tcx); });
  });
  settle();
  for (bool english : {!store().english, store().english}) {
    SCOPED_TRACE(english ? "English" : "Portuguese");
    update([&](Store& s) { s.english = english; });
    settle();
    const char* want = english ? "Say what you made" : "Conte o que você fez";
    EXPECT_EQ(shell().code_share_input.read(app).placeholder(), want);
    EXPECT_TRUE(shows_text(want));
  }
}

}  // namespace
}  // namespace zuna
