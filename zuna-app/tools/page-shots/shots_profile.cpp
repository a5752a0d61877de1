// The profile modal's shots: a friend with a full activity chart and the actions menu, the block
// confirmation, the viewer's own profile with the avatar picker and with the name edit.
#include "zuna-app/src/social/profile_view.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"
#include "zuna-base/src/civil_date.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shots {
namespace {

void open_profile(demo::Demo& d, std::string user) {
  social::install_profile_modal();
  d.update_shell([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::Profile{std::move(user)}, d.window->window(), cx); });
  d.advance(std::chrono::milliseconds(300));
}

// A signed-in account and 91 days of voice time ending on a Sunday, with a milestone.
void signed_in_with_stats(demo::Demo& d, const std::string& user) {
  d.update([&](Store& s) {
    s.account.session_state = account::SessionState::signed_in;
    records::Account a;
    a.id = "acc-demo";
    a.username = "luana";
    a.profile.bio = "Forró, mapas e café.";
    s.account.account = a;
    store::ProfileStats st;
    st.week_secs = 26400;
    st.streak = 12;
    st.today = days_from_civil(2026, 12, 20);
    for (int i = 0; i < 91; ++i) st.days.push_back((i * 7919) % 5 == 0 ? 0 : ((i * 104729) % 18000));
    st.in_common = 2;
    st.milestone = store::Milestone{"hours", 100, "", 4};
    s.feed.profile_stats[user] = st;
  });
}

// A linked GitHub account with two picked repositories on `user`'s ranking profile.
void with_github(demo::Demo& d, const std::string& user) {
  d.update([&](Store& s) {
    records::Github g;
    g.login = "bruno-ribeiro";
    g.url = "https://github.com/bruno-ribeiro";
    records::Repo a;
    a.nome = "mapa-das-feiras";
    a.url = "https://github.com/bruno-ribeiro/mapa-das-feiras";
    a.descricao = "Onde e quando tem feira no Recife.";
    a.linguagem = "TypeScript";
    a.estrelas = 42;
    records::Repo b;
    b.nome = "forro-bot";
    b.url = "https://github.com/bruno-ribeiro/forro-bot";
    b.linguagem = "Rust";
    g.repos = {a, b};
    ranking::ProfileSlot slot;
    slot.state.load = ranking::Load::Loaded;
    slot.state.data = ranking::Profile{.sub = user, .github = g};
    s.ranking_state.profiles[user] = slot;
  });
}

}  // namespace

void add_profile_shots(ShotList& list) {
  list.push_back({"profile-friend-menu", [](demo::Demo& d) {
                    open_profile(d, "u-001");
                    signed_in_with_stats(d, "u-001");
                    d.update_shell([](Shell& s, gui::Context<Shell>&) { s.profile_view_state.profile_menu_open = true; });
                  }});
  list.push_back({"profile-friend-block", [](demo::Demo& d) {
                    open_profile(d, "u-001");
                    signed_in_with_stats(d, "u-001");
                    d.update_shell([](Shell& s, gui::Context<Shell>&) {
                      s.profile_view_state.profile_menu_open = true;
                      s.profile_view_state.profile_block_confirm = "u-001";
                    });
                  }});
  list.push_back({"profile-friend-en", [](demo::Demo& d) {
                    open_profile(d, "u-001");
                    signed_in_with_stats(d, "u-001");
                  },
                  std::chrono::milliseconds(900), demo::Options{.english = true}});
  list.push_back({"profile-friend-wide-github", [](demo::Demo& d) {
                    open_profile(d, "u-001");
                    signed_in_with_stats(d, "u-001");
                    with_github(d, "u-001");
                  }});
  list.push_back({"profile-own-picker", [](demo::Demo& d) {
                    open_profile(d, "u-demo");
                    signed_in_with_stats(d, "u-demo");
                    d.update_shell([](Shell& s, gui::Context<Shell>&) { s.profile_view_state.profile_picker_open = true; });
                  }});
  list.push_back({"profile-own-name", [](demo::Demo& d) {
                    open_profile(d, "u-demo");
                    signed_in_with_stats(d, "u-demo");
                    d.window->draw();
                    d.window->click("p-name");
                    d.pump();
                  }});
}

}  // namespace zuna::shots
