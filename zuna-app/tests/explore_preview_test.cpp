// The explore preview modal over the demo store: the footer by access and join state, the
// channel and welcome sections, the not-found text, and the actions that close it or keep it.
#include <gtest/gtest.h>

#include "gui/src/window.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/conta_market.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;
using demo::Demo;

records::RelayCommunity entry(std::string id, std::string access) {
  records::RelayCommunity e;
  e.id = std::move(id);
  e.name = "Comunidade " + e.id;
  e.access = std::move(access);
  return e;
}

struct Preview {
  Demo d;
  explicit Preview(records::RelayCommunity e, const std::function<void(Store&)>& more = {}) {
    d.update([&](Store& s) {
      s.frames.directory = {e};
      s.frames.directory_loaded = true;
      s.place = place::Explore{};
      if (more) more(s);
    });
    d.advance(300ms);
    const std::string id = e.id;
    d.update_shell([&](Shell& sh, gui::Context<Shell>& cx) {
      sh.modal = Modal::CommunityPreview{id};
      cx.notify();
    });
    d.advance(600ms);
  }
  bool has(const std::string& id) {
    d.window->draw_if_needed();
    return d.window->bounds(id).has_value();
  }
  void click(const std::string& id) {
    d.window->draw_if_needed();
    d.window->click(id);
    d.pump();
    d.window->draw_if_needed();
  }
};

TEST(ExplorePreview, TheFooterFollowsAccessAndJoinState) {
  const struct Case {
    const char* name;
    const char* access;
    bool requested, entitled;
    bool feed, cancel;
    const char* action;
    const char* access_text;
  } cases[] = {
      {"paid", "paid", false, false, false, false, "Assinar", "Quem assina lê e fala em tudo. Quem não assina vê só o cartão."},
      {"paid, entitled", "paid", false, true, false, false, "Entrar", "Por assinatura"},
      {"asked", "request", true, false, true, true, "Pedido enviado", "Com pedido"},
      {"ask", "request", false, false, true, false, "Pedir para entrar", "Quem quiser entrar pede, e um admin aceita ou recusa."},
      {"invite", "invite", false, false, true, false, "Tenho um convite", "Só por convite"},
      {"unknown mode", "vip", false, false, true, false, "Entrar", "Qualquer pessoa entra com um clique."},
  };
  for (const auto& c : cases) {
    auto e = entry("c1", c.access);
    e.requested = c.requested;
    Preview p(e, [&](Store& s) {
      if (c.entitled) {
        s.account_io.market.entitlements.push_back({});
        s.account_io.market.entitlements.back().kind = "community_sub";
        s.account_io.market.entitlements.back().ref = "c1";
      }
    });
    ASSERT_TRUE(p.has("xpv")) << c.name;
    EXPECT_TRUE(p.has("xpv-c1")) << c.name;
    EXPECT_EQ(p.has("xpv-feed"), c.feed) << c.name;
    EXPECT_EQ(p.has("xpv-cancel"), c.cancel) << c.name;
    EXPECT_TRUE(p.d.shows_text(c.action)) << c.name;
    EXPECT_TRUE(p.d.shows_text(c.access_text)) << c.name;
    EXPECT_FALSE(p.has("modal-close")) << "the preview draws its own close button";
  }
}

TEST(ExplorePreview, ChannelsAreCutToTenAndABlankWelcomeHasNoSection) {
  auto e = entry("c1", "open");
  for (int i = 0; i < 12; ++i) e.channels.push_back({.id = "ch" + std::to_string(i), .name = "sala " + std::to_string(i), .kind = i ? "text" : "voice"});
  e.welcome = "   ";
  e.tagline = "Gente que toca";
  e.memberCount = 3;
  Preview p(e);
  EXPECT_TRUE(p.has("xpv-ch-ch9"));
  EXPECT_FALSE(p.has("xpv-ch-ch10"));
  EXPECT_TRUE(p.d.shows_text("CANAIS"));
  EXPECT_FALSE(p.has("xpv-welcome"));
  EXPECT_TRUE(p.d.shows_text("3 membros"));
  EXPECT_TRUE(p.d.shows_text("Gente que toca"));

  Preview bare(entry("c2", "open"), [](Store& s) { s.english = true; });
  EXPECT_FALSE(bare.d.shows_text("CHANNELS"));
  EXPECT_FALSE(bare.has("xpv-stats"));
}

TEST(ExplorePreview, ActionsCloseOrKeepTheModal) {
  {
    auto e = entry("c1", "request");
    e.requested = true;
    Preview p(e);
    p.click("xpv-cancel");
    EXPECT_EQ(p.d.sent_of("community:request-cancel"), 1u);
    EXPECT_TRUE(p.d.shell_state().modal.has_value()) << "the preview stays open";
  }
  {
    auto e = entry("c1", "open");
    e.joined = true;
    Preview p(e);
    EXPECT_TRUE(p.d.shows_text("Abrir"));
    p.click("xpv-c1");
    EXPECT_FALSE(p.d.shell_state().modal.has_value()) << "opening the community closes the preview";
  }
  {
    Preview p(entry("c1", "open"));
    p.click("xpv-c1");
    EXPECT_EQ(p.d.sent_of("community:join"), 1u);
    EXPECT_FALSE(p.d.shell_state().modal.has_value());
  }
  {
    Preview p(entry("c1", "open"));
    p.click("xpv-close");
    EXPECT_FALSE(p.d.shell_state().modal.has_value());
  }
}

TEST(ExplorePreview, ACommunityGoneFromTheDirectorySaysSo) {
  Preview p(entry("c1", "open"));
  p.d.update([](Store& s) { s.frames.directory.clear(); });
  p.d.advance(100ms);
  EXPECT_TRUE(p.has("xpv-gone"));
  EXPECT_TRUE(p.d.shows_text("Essa comunidade não está mais no Explorar."));
  EXPECT_FALSE(p.has("xpv-feed"));
}

}  // namespace
}  // namespace zuna
