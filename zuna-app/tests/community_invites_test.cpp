// The Invites tab on the demo store: the community link ("Copiado" for 1.6 s), the WhatsApp
// address, the create card's chips kept across communities, the list's meta line and revoke
// right, the fresh-invite copy (only the signed-in user's, once) and the custom link states.
#include <gtest/gtest.h>

#include <vector>

#include "gui/src/text_input.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/comunidade/invites_tab.hpp"
#include "zuna-app/src/comunidade/settings.hpp"
#include "zuna-app/tests/demo_view.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/sfx_requests.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;
using demo::Demo;
using namespace testing_support::community;
namespace cs = comunidade;

constexpr const char* kOwned = "c-0000000001";
constexpr const char* kModerated = "c-0000000003";
constexpr const char* kFresh = "c-000000000d";  // the demo user's new community, invite "OficinaLua"

void open(Demo& d, const std::string& id) {
  d.update_shell([&](Shell& sh, gui::Context<Shell>& cx) {
    sh.controls.settings_tab = cs::kInvites;
    sh.open_modal(Modal::ManageCommunity{id}, d.window->window(), cx);
  });
  d.advance(500ms);
}

store::Invite invite(std::string code, std::string by, std::string by_name) {
  store::Invite i;
  i.code = std::move(code);
  i.by = std::move(by);
  i.byName = std::move(by_name);
  return i;
}

TEST(CommunityInvites, WhatsAppAddress) {
  EXPECT_EQ(cs::whatsapp_share_url("Forró & Código", "AB-1", false),
            "https://wa.me/?text=Bora%20pra%20Forr%C3%B3%20%26%20C%C3%B3digo%20no%20Tavro%20Fanu%3F%20Entra%20por%20aqui%3A%20"
            "https%3A%2F%2Ftavrofanu.com.br%2Fc%2FAB-1");
  // Characters a link cannot carry are dropped from it.
  EXPECT_EQ(cs::whatsapp_share_url("X", "a b!", true),
            "https://wa.me/?text=Join%20me%20in%20X%20on%20Tavro%20Fanu%3A%20https%3A%2F%2Ftavrofanu.com.br%2Fc%2Fab");
}

TEST(CommunityInvites, CopyLinkShowsCopiedFor1600ms) {
  Demo d;
  open(d, kFresh);
  ASSERT_TRUE(d.shows_text("tavrofanu.com.br/c/OficinaLua"));
  std::vector<uint8_t> asked;
  store::sfx_requests() = [&](uint8_t kind) { asked.push_back(kind); };
  click(d, "copy-invite");
  store::sfx_requests() = {};
  EXPECT_EQ(asked, std::vector<uint8_t>{18});
  EXPECT_EQ(d.app.read_clipboard(), "https://tavrofanu.com.br/c/OficinaLua");
  EXPECT_TRUE(d.shows_text("Copiado"));
  d.advance(1500ms);
  EXPECT_TRUE(d.shows_text("Copiado"));
  d.advance(200ms);
  EXPECT_TRUE(d.shows_text("Copiar link"));
}

// Each click starts its own redraw 1.7 s on: the first one's comes while the second click's
// label is still due, and the label turns back only after the second one's.
TEST(CommunityInvites, ASecondCopyKeepsCopiedUntilItsOwnRedraw) {
  Demo d;
  open(d, kFresh);
  click(d, "copy-invite");
  d.advance(1000ms);
  click(d, "copy-invite");
  d.advance(750ms);  // 1.75 s after the first click
  EXPECT_TRUE(d.shows_text("Copiado"));
  d.advance(1000ms);  // 1.75 s after the second
  EXPECT_TRUE(d.shows_text("Copiar link"));
  EXPECT_FALSE(d.shows_text("Copiado"));
}

TEST(CommunityInvites, ChoicesAreSentAndKeptForTheNextCommunity) {
  Demo d;
  open(d, kOwned);
  EXPECT_FALSE(has(d, "copy-invite"));  // no default invite: no link block
  click(d, "cs-exp-604800");
  click(d, "cs-use-10");
  click(d, "cs-inv-go");
  EXPECT_EQ(d.sent().back(), R"({"t":"invite:create","id":"c-0000000001","expires":604800,"maxUses":10})");
  d.update_shell([](Shell& sh, gui::Context<Shell>& cx) { sh.close_modal(cx); });
  open(d, kFresh);
  click(d, "cs-inv-go");
  EXPECT_EQ(d.sent().back(), R"({"t":"invite:create","id":"c-000000000d","expires":604800,"maxUses":10})");
}

TEST(CommunityInvites, ListMetaAndRevokeRight) {
  Demo d;
  open(d, kModerated);
  d.update([](Store& s) {
    store::Invite mine = invite("MEU1", "u-demo", "Luana");
    mine.maxUses = 10;
    mine.uses = 2;
    store::Invite theirs = invite("DELES", "u-001", "");
    theirs.uses = 1;
    s.community_invites[kModerated] = {mine, theirs};
  });
  d.advance(50ms);
  EXPECT_TRUE(d.shows_text("por Luana · 2 de 10 usos · não vence")) << ::testing::PrintToString(d.texts());
  EXPECT_TRUE(d.shows_text("por ? · 1 uso · não vence"));
  EXPECT_TRUE(has(d, "inv-x-MEU1"));    // a moderator revokes their own
  EXPECT_FALSE(has(d, "inv-x-DELES"));  // and nobody else's
  EXPECT_FALSE(has(d, "cs-minv"));      // the custom link section is for admins and the owner
  click(d, "inv-x-MEU1");
  EXPECT_EQ(d.sent().back(), R"({"t":"invite:revoke","id":"c-0000000003","code":"MEU1"})");
}

// The list's "expires in" follows the clock while the tab stays open and nothing else happens.
TEST(CommunityInvites, AnInvitesExpiryCountsDownWhileTheTabStaysOpen) {
  Demo d;
  open(d, kModerated);
  d.update([](Store& s) {
    store::Invite soon = invite("LOGO", "u-demo", "Luana");
    soon.expiresAt = s.clock().wall_ms() + 30 * 60'000 + 30'000;
    s.community_invites[kModerated] = {soon};
  });
  d.advance(50ms);
  ASSERT_TRUE(d.shows_text("por Luana · 0 usos · vence em 30 min")) << ::testing::PrintToString(d.texts());
  for (int i = 0; i < 5; ++i) d.advance(60s);
  EXPECT_TRUE(d.shows_text("por Luana · 0 usos · vence em 25 min")) << ::testing::PrintToString(d.texts());
}

TEST(CommunityInvites, OnlyMyFreshInviteIsCopiedOnce) {
  Demo d;
  open(d, kOwned);
  d.app.write_clipboard("antes");
  d.update([](Store& s) {
    s.last_invite = store::LastInvite{invite("OUTRO", "u-001", "Ana"), kOwned, s.clock().now()};
    s.community_invites[kOwned] = {invite("OUTRO", "u-001", "Ana"), invite("MEU", "u-demo", "Luana")};
  });
  d.advance(50ms);
  EXPECT_EQ(d.app.read_clipboard(), "antes") << "another admin's invite leaves the clipboard alone";
  d.update([](Store& s) { s.last_invite = store::LastInvite{invite("MEU", "u-demo", "Luana"), kOwned, s.clock().now()}; });
  d.advance(50ms);
  EXPECT_EQ(d.app.read_clipboard(), "https://tavrofanu.com.br/c/MEU");
  EXPECT_TRUE(has(d, "cs-inv-copied"));
  d.app.write_clipboard("depois");
  d.advance(500ms);  // renders again within the fresh window: not copied twice
  EXPECT_EQ(d.app.read_clipboard(), "depois");
  d.advance(2600ms);
  EXPECT_FALSE(has(d, "cs-inv-copied"));
}

TEST(CommunityInvites, CustomLinkStates) {
  Demo d({.english = true});
  open(d, kOwned);
  const Input in = d.shell_state().community_settings.invites_input;
  auto type = [&](const std::string& text) {
    in.update(d.app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
      t.set_text(text, tc);
      tc.emit(gui::TextInputChange{});
    });
    d.advance(50ms);
  };
  EXPECT_FALSE(has(d, "cs-van-go"));  // empty: nothing after the box
  type(" devsne ");
  EXPECT_TRUE(has(d, "cs-van-go"));
  EXPECT_TRUE(d.shows_text("tavrofanu.com.br/c/DEVSNE"));
  in.update(d.app, [](gui::TextInput&, gui::Context<gui::TextInput>& tc) { tc.emit(gui::TextInputEnter{}); });
  d.advance(50ms);
  EXPECT_EQ(d.sent().back(), R"({"t":"community:update","id":"c-0000000001","patch":{"vanity":"DEVSNE"}})") << d.sent().back();
  d.update([](Store& s) {
    for (auto& c : s.communities)
      if (c.id == kOwned) c.vanity = "devsne";
  });
  d.advance(50ms);
  EXPECT_TRUE(has(d, "cs-van-x"));  // the stored link, ignoring case
  EXPECT_FALSE(has(d, "cs-van-go"));
  const bool was = d.store().community(kOwned)->membersInvite;
  click(d, "cs-minv");
  EXPECT_NE(d.sent().back().find(was ? R"("membersInvite":false)" : R"("membersInvite":true)"), std::string::npos)
      << d.sent().back();
}

}  // namespace
}  // namespace zuna
