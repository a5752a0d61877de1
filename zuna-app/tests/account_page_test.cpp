// The settings Account page over the demo store: the username status table, the details asked
// for once per opening, devices, the change button and the sign-out question.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "zuna-app/src/conta/account_page.hpp"
#include "zuna-app/src/indicacao.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/modals/settings.hpp"
#include "zuna-app/tests/demo_view.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/sfx_requests.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;
using conta::UsernameStatus;

TEST(AccountPageRules, StatusLineTable) {
  using O = std::optional<std::string>;
  struct Case {
    O change, check;
    bool differs;
    std::optional<UsernameStatus> out;
  };
  const UsernameStatus checking{"Checking", false}, available{"Available", false};
  const UsernameStatus taken{"Someone already has that name.", true};
  const Case cases[] = {
      {"waiting", "available", true, checking},
      {"waiting", "available", false, std::nullopt},
      {"available", std::nullopt, false, available},  // stays after the username became the text
      {"taken", std::nullopt, false, taken},          // a refusal shows even when equal
      {std::nullopt, std::nullopt, true, std::nullopt},
      {std::nullopt, "checking", true, checking},
      {std::nullopt, "checking", false, std::nullopt},
      {std::nullopt, "available", true, available},
      {std::nullopt, "available", false, std::nullopt},
      {std::nullopt, "reserved", true, UsernameStatus{"That name is reserved.", true}},
      {std::nullopt, "reserved", false, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(conta::username_status(c.change, c.check, c.differs, true), c.out)
        << c.change.value_or("-") << " " << c.check.value_or("-") << " " << c.differs;
  }
  struct Code {
    const char *code, *pt, *en;
  };
  for (const Code& c : {Code{"short", "Use pelo menos 3 caracteres.", "Use at least 3 characters."},
                        Code{"too_soon", "Dá para trocar o nome de usuário uma vez a cada 30 dias.",
                             "You can change your username once every 30 days."},
                        Code{"timeout", "Não deu para conferir agora. Tente de novo.", "Couldn't check right now. Try again."},
                        Code{"whatever", "Alguém já usa esse nome.", "Someone already has that name."}}) {
    EXPECT_EQ(conta::claim_error_text(c.code, false), c.pt);
    EXPECT_EQ(conta::claim_error_text(c.code, true), c.en);
  }
}

struct AccountPage : testing_support::DemoView {
  AccountPage() { scroll_body = "st-body"; }
  int requests = 0;
  std::function<void(Store&)> saved_request;
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    modals::developer_switch_override() = false;
    saved_request = conta::details_request();
    conta::details_request() = [this](Store&) { ++requests; };
  }
  void TearDown() override {
    modals::developer_switch_override().reset();
    conta::details_request() = std::move(saved_request);
    d.reset();
  }
  void open() {
    d->update_shell([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::Settings{4}, w().window(), cx); });
    d->advance(400ms);
    w().draw();
  }
  void close() {
    d->update_shell([](Shell& s, gui::Context<Shell>& cx) { s.close_modal(cx); });
    d->advance(400ms);
  }
  void sign_in() {
    d->update([&](Store& s) {
      s.account.session_state = account::SessionState::signed_in;
      s.account.account_value = boost::json::parse(
          R"({"id":"u-demo","username":"luana","state":"ok","mode":"protegido","minor":false,"age":"adult",
              "verify":{"state":"none"},"settings":{},"locked":[]})");
      s.account.account = records::Account::apply(s.account.account_value, std::nullopt);
    });
  }
  std::string field() { return sh().account_forms.account_username_input.read(d->app).text(); }
};

TEST_F(AccountPage, DetailsOncePerOpeningDevicesAndTheFilledField) {
  d = std::make_unique<demo::Demo>(demo::Options{.signed_in = false});
  open();
  // Without an account: the title only, and nothing asked.
  EXPECT_TRUE(d->shows_text("Conta"));
  EXPECT_FALSE(shows("acc-info"));
  EXPECT_EQ(requests, 0);

  sign_in();
  w().draw();
  d->pump();
  ASSERT_TRUE(shows("acc-info"));
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(field(), "luana");
  EXPECT_FALSE(shows("acc-email"));
  EXPECT_FALSE(shows("acc-devices"));
  EXPECT_TRUE(d->shows_text("Sair da conta"));
  for (int i = 0; i < 5; ++i) d->advance(100ms);
  EXPECT_EQ(requests, 1);

  d->update([](Store& s) {
    account::ContaInfo info;
    info.email_mascarado = "l***@exemplo.com";
    info.aparelhos = {{"d1", "Notebook", std::nullopt, std::nullopt, true},
                      {"d2", "Celular", std::string("2025-12-01T10:00:00Z"), std::nullopt, false},
                      {"d3", "Tablet", std::nullopt, std::nullopt, false}};
    s.account.account_info = info;
  });
  EXPECT_TRUE(shows("acc-email"));
  EXPECT_TRUE(d->shows_text("l***@exemplo.com"));
  EXPECT_TRUE(d->shows_text("Este computador"));
  EXPECT_FALSE(shows("dev-d1"));
  EXPECT_TRUE(shows("dev-d2"));
  EXPECT_TRUE(shows("dev-d3"));

  // Another page and back: a new opening asks again and fills the field again.
  d->update_shell([](Shell& s, gui::Context<Shell>& cx) {
    s.account_forms.account_username_input.update(cx.app(), [](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
      t.set_text("outra", tc);
    });
  });
  click("st-volume-2");
  click("st-key-round");
  d->pump();
  EXPECT_EQ(requests, 2);
  EXPECT_EQ(field(), "luana");
}

TEST_F(AccountPage, ChangeButtonFollowsTheCheckAndSignOutAsksFirst) {
  make(true);
  sign_in();
  open();
  ASSERT_TRUE(shows("acc-uname"));
  // Equal to the username: inert and no status.
  size_t sent = d->sent_of("account.username.change");
  click("acc-uname");
  EXPECT_EQ(d->sent_of("account.username.change"), sent);
  EXPECT_FALSE(shows("acc-uname-status"));

  d->update_shell([](Shell& s, gui::Context<Shell>& cx) {
    s.account_forms.account_username_input.update(cx.app(), [](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
      t.set_text("luana.nova", tc);
    });
  });
  d->update([](Store& s) { s.account.username_check = "checking"; });
  EXPECT_TRUE(d->shows_text("Checking"));
  d->update([](Store& s) { s.account.username_check = "available"; });
  EXPECT_TRUE(d->shows_text("Available"));
  click("acc-uname");
  EXPECT_EQ(d->sent_of("account.username.change"), sent + 1);
  d->update([](Store& s) { s.account.username_change->status = "taken"; });
  EXPECT_TRUE(d->shows_text("Someone already has that name."));

  // The question survives a close and reopen; Yes closes the modal, then signs out.
  click("so-ask");
  EXPECT_TRUE(d->shows_text("Sign out on this computer?"));
  close();
  open();
  ASSERT_TRUE(shows("so-yes"));
  click("so-cancel");
  EXPECT_FALSE(shows("so-yes"));
  click("so-ask");
  click("so-yes");
  EXPECT_FALSE(sh().modal);
  EXPECT_NE(st().account.session_state, account::SessionState::signed_in);
}

// The personal invite link: its copy button writes the link, sounds, reads "Copiado" for 2 s
// and goes back by itself; the referral counts show once the server sent them.
TEST_F(AccountPage, TheInviteLinkCopiesAndShowsTheReferralCounts) {
  make();
  sign_in();
  open();
  std::vector<uint8_t> asked;
  store::sfx_requests() = [&](uint8_t k) { asked.push_back(k); };
  ASSERT_TRUE(shows("acc-invite"));
  const std::string link = "https://tavrofanu.com.br/?ref=u-demo";
  EXPECT_TRUE(d->shows_text(link));
  EXPECT_TRUE(d->shows_text("Copiar link"));
  EXPECT_FALSE(shows("ref-counts"));

  d->update([](Store& s) { s.frames.referral = std::pair<uint32_t, uint32_t>{1, 0}; });
  EXPECT_TRUE(d->shows_text("1 entrou pelo seu link · 0 nos últimos 30 dias"));
  d->update([](Store& s) { s.frames.referral = std::pair<uint32_t, uint32_t>{1234, 5}; });
  EXPECT_TRUE(d->shows_text("1.234 entraram pelo seu link · 5 nos últimos 30 dias"));

  d->app.write_clipboard("antes");
  click("ref-copy");
  EXPECT_EQ(d->app.read_clipboard(), link);
  EXPECT_EQ(asked, std::vector<uint8_t>{3});
  EXPECT_TRUE(d->shows_text("Copiado"));
  d->advance(1900ms);
  EXPECT_TRUE(d->shows_text("Copiado"));
  d->advance(300ms);  // the task's redraw, with no input
  EXPECT_TRUE(d->shows_text("Copiar link"));
  EXPECT_FALSE(d->shows_text("Copiado"));
  store::sfx_requests() = {};
}

// The copy moment is the shell's: each press moves it, and the label goes back 2 s after the
// last press, redrawn by that press's own task with nothing else drawing the window meanwhile.
TEST_F(AccountPage, ASecondCopyMovesTheMomentAndItsOwnTaskEndsTheLabel) {
  make();
  sign_in();
  open();
  ASSERT_TRUE(shows("acc-invite"));
  // Time passes with no input and no forced frame: a frame is drawn only when something asks.
  auto idle = [&](std::chrono::milliseconds span) {
    for (auto left = span; left.count() > 0; left -= 10ms) {
      d->app.advance_clock(std::min(left, 10ms));
      d->pump();
      w().draw_if_needed();
    }
  };
  auto label = [&] { return d->shows_text("Copiado") ? "Copiado" : d->shows_text("Copiar link") ? "Copiar link" : "?"; };
  EXPECT_FALSE(sh().account_forms.invite_copied_at);
  w().click("ref-copy");
  const gui::Instant first = d->app.now();
  EXPECT_EQ(sh().account_forms.invite_copied_at, first);
  EXPECT_STREQ(label(), "Copiado");
  idle(1900ms);
  EXPECT_STREQ(label(), "Copiado");
  idle(300ms);
  EXPECT_STREQ(label(), "Copiar link") << "the task's redraw at 2.1 s";

  // Pressed again 1.5 s after a press: the first task's redraw at 2.1 s keeps "Copiado", the
  // second's at 3.6 s ends it.
  w().click("ref-copy");
  EXPECT_STREQ(label(), "Copiado");
  idle(1500ms);
  w().click("ref-copy");
  const gui::Instant second = d->app.now();
  EXPECT_EQ(sh().account_forms.invite_copied_at, second);
  idle(700ms);
  EXPECT_STREQ(label(), "Copiado") << "2.2 s after the first press, 0.7 s after the second";
  idle(1200ms);
  EXPECT_STREQ(label(), "Copiado") << "1.9 s after the second press";
  idle(300ms);
  EXPECT_STREQ(label(), "Copiar link");
}

TEST(InviteLink, TheAccountIdIsTheRefAndNothingElseGetsIn) {
  EXPECT_EQ(indicacao::personal_invite_link("acc-9_Z"), "https://tavrofanu.com.br/?ref=acc-9_Z");
  EXPECT_EQ(indicacao::personal_invite_link("a/../b?x=1&y#z"), "https://tavrofanu.com.br/?ref=abx1yz");
  EXPECT_EQ(indicacao::referral_counts_text(2, 1, true), "2 joined through your link · 1 in the last 30 days");
}

}  // namespace
}  // namespace zuna
