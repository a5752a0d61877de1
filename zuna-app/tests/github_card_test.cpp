// The GitHub block of the profile modal over the demo store: whose profile shows what, the
// picked list's address rule, and the picking mode's states.
#include <gtest/gtest.h>

#include "zuna-app/src/social/github_card.hpp"
#include "zuna-app/src/social/profile_view.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::social {
namespace {

records::Repo repo(std::string name, std::string url, uint64_t stars = 0) {
  records::Repo r;
  r.nome = std::move(name);
  r.url = std::move(url);
  r.estrelas = stars;
  return r;
}

struct GithubCard : ::testing::Test {
  std::unique_ptr<demo::Demo> d;
  void SetUp() override {
    install_profile_modal();
    github_picking() = false;
  }
  void TearDown() override {
    github_picking() = false;
    if (d) {
      // Let the animation driver see a frame without the loading pulse and stop with this app.
      d->window->draw();
      d->advance(std::chrono::milliseconds(100));
    }
    d.reset();
  }
  void make(bool english = false) {
    d.reset();
    d = std::make_unique<demo::Demo>(demo::Options{.english = english, .size = {1400, 2400}});
  }
  // The ranking profile of `user` with `github` (none: no account linked).
  void set_profile(const std::string& user, std::optional<records::Github> github) {
    d->update([&](Store& s) {
      ranking::ProfileSlot slot;
      slot.state.load = ranking::Load::Loaded;
      slot.state.data = ranking::Profile{.sub = user, .github = std::move(github)};
      s.ranking_state.profiles[user] = slot;
    });
  }
  void open(std::string user) {
    d->update_shell([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::Profile{std::move(user)}, d->window->window(), cx); });
    d->advance(std::chrono::milliseconds(400));
  }
  bool shows(const std::string& id) {
    d->window->draw();
    return d->window->bounds(id).has_value();
  }
  records::Github account() {
    records::Github g;
    g.login = "luana-dev";
    g.url = "https://github.com/luana-dev";
    g.repos = {repo("feiras", "https://github.com/luana-dev/feiras", 42), repo("fora", "https://gitlab.com/x/fora"),
               repo("raiz", "https://github.com/")};
    return g;
  }
};

TEST_F(GithubCard, NoAccountShowsNothingOnOthersAndTheConnectBlockOnMine) {
  make();
  const std::string me = d->store().me->id;
  set_profile("u-001", std::nullopt);
  set_profile(me, std::nullopt);
  // The ranking replies of the opening would replace the records; keep them.
  open("u-001");
  set_profile("u-001", std::nullopt);
  EXPECT_FALSE(shows("p-gh-card"));
  open(me);
  set_profile(me, std::nullopt);
  EXPECT_TRUE(shows("p-gh-connect"));
  EXPECT_TRUE(d->shows_text("Conectar GitHub"));
}

TEST_F(GithubCard, PickedListKeepsOnlyPagesOfTheSite) {
  make(true);
  open("u-001");
  set_profile("u-001", account());
  EXPECT_TRUE(shows("p-gh"));
  EXPECT_TRUE(shows("repo-feiras"));
  EXPECT_FALSE(shows("repo-fora"));
  EXPECT_FALSE(shows("repo-raiz"));
  EXPECT_TRUE(d->shows_text("42"));
  EXPECT_FALSE(shows("p-gh-pick"));  // not mine
  records::Github only_others = account();
  only_others.repos = {repo("fora", "https://gitlab.com/x/fora")};
  set_profile("u-001", only_others);
  EXPECT_TRUE(d->shows_text("No repositories picked."));
}

TEST_F(GithubCard, PickingModeFollowsTheLoadedState) {
  make();
  const std::string me = d->store().me->id;
  open(me);
  set_profile(me, account());
  ASSERT_TRUE(shows("p-gh-pick"));
  d->window->click("p-gh-pick");
  d->pump();
  EXPECT_TRUE(github_picking());
  d->update([](Store& s) { s.ranking_state.github.reset(); });
  EXPECT_TRUE(shows("p-gh-loading"));
  EXPECT_TRUE(d->shows_text("Pronto"));

  d->update([](Store& s) { s.ranking_state.github = ranking::MyGithub{}; });
  EXPECT_TRUE(d->shows_text("O GitHub não respondeu agora. Tente de novo daqui a pouco."));
  d->update([](Store& s) { s.ranking_state.github->repos = std::vector<records::Repo>{}; });
  EXPECT_TRUE(d->shows_text("Nenhum repositório público nessa conta."));

  d->update([](Store& s) {
    std::vector<records::Repo> many;
    for (int i = 0; i < 60; ++i) many.push_back(repo("r" + std::to_string(i), "https://github.com/luana-dev/r"));
    s.ranking_state.github->repos = many;
    s.ranking_state.github->destaques = {repo("R3", "https://github.com/luana-dev/r3")};
    s.ranking_state.github->limite = 0;
  });
  EXPECT_TRUE(shows("rp-r0"));
  EXPECT_TRUE(shows("rp-r49"));
  EXPECT_FALSE(shows("rp-r50"));
  EXPECT_TRUE(d->shows_text("Escolha até 6 (1/6)"));
  EXPECT_EQ(github_limit(ranking::MyGithub{.limite = 4}), 4u);

  d->window->click("p-gh-pick");
  d->pump();
  EXPECT_FALSE(github_picking());
  EXPECT_TRUE(shows("repo-feiras"));
}

TEST(GithubPages, AddressRule) {
  EXPECT_TRUE(is_github_page("https://github.com/a/b"));
  EXPECT_FALSE(is_github_page("https://github.com/"));
  EXPECT_FALSE(is_github_page("http://github.com/a"));
  EXPECT_FALSE(is_github_page("https://github.com.evil.dev/a"));
  EXPECT_FALSE(is_github_page("https://gitlab.com/a"));
}

}  // namespace
}  // namespace zuna::social
