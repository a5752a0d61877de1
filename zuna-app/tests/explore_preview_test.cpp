// The explore preview modal over the demo store: the footer by access and join state, the
// channel and welcome sections, the not-found text, and the actions that close it or keep it.
#include <gtest/gtest.h>

#include "gui/src/window.hpp"
#include "zuna-app/tests/demo_view.hpp"
#include "zuna-core/src/store/conta_market.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;

// Sets only the id, name and access, so each test switches on just the state it checks. The name
// comes from the id: "c1" gives "Comunidade c1".
records::RelayCommunity entry(std::string id, std::string access) {
  records::RelayCommunity e;
  e.id = std::move(id);
  e.name = "Comunidade " + e.id;
  e.access = std::move(access);
  return e;
}

struct ExplorePreview : testing_support::DemoView {
  // A fresh demo app on Explore whose directory holds `e`, with its preview open.
  void preview(records::RelayCommunity e, const std::function<void(Store&)>& more = {}) {
    d.reset();  // one app at a time
    make();
    d->update([&](Store& s) {
      s.frames.directory = {e};
      s.frames.directory_loaded = true;
      s.place = place::Explore{};
      // Runs last in the same update, so `more` can change what was set just above as well as the
      // rest of the store.
      if (more) more(s);
    });
    d->advance(300ms);
    const std::string id = e.id;
    d->update_shell([&](Shell& sh, gui::Context<Shell>& cx) {
      // The modal carries only the community's id, not the record, so what it shows follows the
      // directory. ACommunityGoneFromTheDirectorySaysSo relies on this when it empties the
      // directory under an open preview.
      sh.modal = Modal::CommunityPreview{id};
      cx.notify();
    });
    d->advance(600ms);
  }
};

TEST_F(ExplorePreview, TheFooterFollowsAccessAndJoinState) {
  // `requested` and `entitled` are put into the store; the later fields are what the preview must
  // show. Both paid rows expect no feed button, and only the row with a sent request expects a
  // cancel button. The mode "vip" stands for any value the program does not know and is expected
  // to read like a community open to all.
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
  // Each row goes through preview(), which builds a new app, so an entitlement added for one row
  // cannot change the next.
  for (const auto& c : cases) {
    auto e = entry("c1", c.access);
    e.requested = c.requested;
    preview(e, [&](Store& s) {
      if (c.entitled) {
        s.account_io.market.entitlements.push_back({});
        s.account_io.market.entitlements.back().kind = "community_sub";
        // Repeats the id passed to entry() above; the two must change together, or the entitlement
        // names another community.
        s.account_io.market.entitlements.back().ref = "c1";
      }
    });
    // Without the modal the checks below would all mislead, so this one ends the test; the others
    // name their row and let the loop go on.
    ASSERT_TRUE(shows("xpv")) << c.name;
    EXPECT_TRUE(shows("xpv-c1")) << c.name;
    EXPECT_EQ(shows("xpv-feed"), c.feed) << c.name;
    EXPECT_EQ(shows("xpv-cancel"), c.cancel) << c.name;
    EXPECT_TRUE(d->shows_text(c.action)) << c.name;
    EXPECT_TRUE(d->shows_text(c.access_text)) << c.name;
    EXPECT_FALSE(shows("modal-close")) << "the preview draws its own close button";
  }
}

TEST_F(ExplorePreview, ChannelsAreCutToTenAndABlankWelcomeHasNoSection) {
  auto e = entry("c1", "open");
  // Twelve channels, ch0 to ch11, the first one voice and the rest text. With the cut at ten, ch9
  // is the last shown and ch10 the first left out.
  for (int i = 0; i < 12; ++i) e.channels.push_back({.id = "ch" + std::to_string(i), .name = "sala " + std::to_string(i), .kind = i ? "text" : "voice"});
  // Spaces rather than an empty string, so the section is left out only if whitespace counts as
  // blank.
  e.welcome = "   ";
  e.tagline = "Gente que toca";
  e.memberCount = 3;
  preview(e);
  EXPECT_TRUE(shows("xpv-ch-ch9"));
  EXPECT_FALSE(shows("xpv-ch-ch10"));
  EXPECT_TRUE(d->shows_text("CANAIS"));
  EXPECT_FALSE(shows("xpv-welcome"));
  EXPECT_TRUE(d->shows_text("3 membros"));
  EXPECT_TRUE(d->shows_text("Gente que toca"));

  // This entry has no channels and leaves the member count and tagline at their defaults, so
  // neither the channel heading nor the stats may be drawn. The store is in English, hence the
  // heading is looked for as "CHANNELS".
  preview(entry("c2", "open"), [](Store& s) { s.english = true; });
  EXPECT_FALSE(d->shows_text("CHANNELS"));
  EXPECT_FALSE(shows("xpv-stats"));
}

TEST_F(ExplorePreview, ActionsCloseOrKeepTheModal) {
  {
    // Each block starts with preview() and so with a new app: the counts of sent messages and the
    // modal's state do not carry over from the block before.
    auto e = entry("c1", "request");
    e.requested = true;
    preview(e);
    click("xpv-cancel");
    EXPECT_EQ(d->sent_of("community:request-cancel"), 1u);
    EXPECT_TRUE(d->shell_state().modal.has_value()) << "the preview stays open";
  }
  {
    auto e = entry("c1", "open");
    e.joined = true;
    preview(e);
    EXPECT_TRUE(d->shows_text("Abrir"));
    // The same element id serves two actions: for a joined community it opens it, and in the next
    // block, where `joined` is not set, it sends the join.
    click("xpv-c1");
    EXPECT_FALSE(d->shell_state().modal.has_value()) << "opening the community closes the preview";
  }
  {
    preview(entry("c1", "open"));
    click("xpv-c1");
    EXPECT_EQ(d->sent_of("community:join"), 1u);
    EXPECT_FALSE(d->shell_state().modal.has_value());
  }
  {
    preview(entry("c1", "open"));
    click("xpv-close");
    EXPECT_FALSE(d->shell_state().modal.has_value());
  }
}

TEST_F(ExplorePreview, ACommunityGoneFromTheDirectorySaysSo) {
  preview(entry("c1", "open"));
  // Emptied after the preview opened, so a modal already on screen has to change over to the
  // not-found text.
  d->update([](Store& s) { s.frames.directory.clear(); });
  d->advance(100ms);
  EXPECT_TRUE(shows("xpv-gone"));
  EXPECT_TRUE(d->shows_text("Essa comunidade não está mais no Explorar."));
  EXPECT_FALSE(shows("xpv-feed"));
}

}  // namespace
}  // namespace zuna
