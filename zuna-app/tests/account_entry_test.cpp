// The account entry page and its sign-in card over the demo store, reached through the
// store's sign-in state, by element id and in both languages.
#include <gtest/gtest.h>

#include "zuna-app/src/conta/entry.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/tests/demo_view.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;

// Checks the page's rules as plain function calls, with no view built.
TEST(AccountEntryRules, TitleSizesCodesMailAndSignInTable) {
  struct Size {
    float w, size;
  };
  // The sizes do not simply grow with the width: 800 expects 48 but 900 expects 44, so one rising
  // formula cannot satisfy this table.
  for (const Size& c : {Size{900, 44}, Size{800, 48}, Size{2000, 64}, Size{1200, 54}, Size{500, 36}}) {
    EXPECT_FLOAT_EQ(conta::entry_title_size(c.w), c.size) << c.w;
  }
  // Only a code of exactly eight characters is split; seven or nine come back unchanged.
  EXPECT_EQ(conta::format_user_code("ABCDEFGH"), "ABCD-EFGH");
  EXPECT_EQ(conta::format_user_code("ABCDEFG"), "ABCDEFG");
  EXPECT_EQ(conta::format_user_code("ABCDEFGHI"), "ABCDEFGHI");
  // The subject has to stay percent-encoded, spaces as %20, in both languages. The address itself
  // is left unchecked.
  EXPECT_TRUE(conta::review_mail(false).ends_with("?subject=Revis%C3%A3o%20da%20suspens%C3%A3o"));
  EXPECT_TRUE(conta::review_mail(true).ends_with("?subject=Suspension%20review"));
  EXPECT_TRUE(conta::review_mail(true).starts_with("mailto:"));

  using K = ui::ButtonKind;
  struct Case {
    std::optional<std::string> err, session;
    std::optional<std::string> message;
    std::string label;
    K kind;
  };
  // The first row sets both an error and a session code and expects the error's message, so the
  // error wins. "denied_later" expects the connection message, so codes must match whole and not
  // by the prefix "denied".
  const Case cases[] = {
      {"denied", "conta_apagada", "The connection was declined in the browser.", "Get a new code", K::Light},
      {"expired", std::nullopt, "The code expired. Ask for a new one.", "Get a new code", K::Light},
      {"too_many", std::nullopt, "Too many tries in a row. Wait a few minutes.", "Sign in with Tavro", K::Primary},
      {"unavailable", std::nullopt, "Couldn't sign in with Tavro right now. Try again in a few minutes.",
       "Sign in with Tavro", K::Primary},
      {"denied_later", std::nullopt, "Couldn't reach Tavro right now. Check your connection and try again.", "Try again",
       K::Light},
      {std::nullopt, "conta_apagada", "This account was deleted on Tavro.", "Sign in with Tavro", K::Primary},
      {std::nullopt, "email_nao_verificado", "Confirm your email on Tavro before joining Tavro Fanu.",
       "Sign in with Tavro", K::Primary},
      {std::nullopt, std::nullopt, std::nullopt, "Sign in with Tavro", K::Primary},
  };
  for (const Case& c : cases) {
    const conta::SignInChoice got = conta::sign_in_choice(c.err, c.session, true);
    // Rows without an error all print "-" on failure; the compared values tell them apart.
    EXPECT_EQ(got.message, c.message) << c.err.value_or("-");
    EXPECT_EQ(got.label, c.label) << c.err.value_or("-");
    EXPECT_EQ(got.kind, c.kind) << c.err.value_or("-");
  }
  EXPECT_EQ(conta::sign_in_choice(std::nullopt, std::nullopt, false).label, "Entrar com a Tavro");

  // The copied look lasts for a half-open two seconds: still on at 1999 ms, off at exactly 2 s.
  const Instant t = Instant{} + 10s;
  EXPECT_FALSE(conta::code_copied(std::nullopt, t));
  EXPECT_TRUE(conta::code_copied(t, t + 1999ms));
  EXPECT_FALSE(conta::code_copied(t, t + 2s));
  EXPECT_TRUE(conta::code_copied(t + 5s, t));  // a stamp from a later clock reading
}

struct AccountEntry : testing_support::DemoView {
  AccountEntry() : DemoView({.utc_and_sounds = true}) {}
  // Hides the base make. The view is built first and `state` applied afterwards, so the tests
  // reach their page through a store change; the 1200 ms pass before anything is checked.
  demo::Demo& make(bool english, std::function<void(Store&)> state) {
    DemoView::make(english);
    d->update(state);
    d->advance(1200ms);
    return *d;
  }
};

TEST_F(AccountEntry, SignInCardStartCodeCopyAndCancel) {
  make(true, [](Store& s) { s.account.session_state = account::SessionState::signed_out; });
  // An assertion, since the checks below mean nothing on another page.
  ASSERT_TRUE(shows("acc-copy-signin"));
  EXPECT_TRUE(shows("acc-steps-1"));
  EXPECT_TRUE(d->shows_text("Sign in with your Tavro account; your projects come along."));
  EXPECT_TRUE(shows("si-cta"));
  EXPECT_TRUE(shows("si-create"));
  EXPECT_FALSE(shows("si-msg"));

  // A user code in the store is what turns the card from its sign-in button to the code.
  d->update([](Store& s) {
    s.account.user_code = "ABCDEFGH";
    s.account.verification_uri = "https://example.com/device";
  });
  d->advance(100ms);
  EXPECT_TRUE(d->shows_text("ABCD-EFGH"));
  EXPECT_FALSE(shows("si-cta"));
  // Emptied so that the count below covers this click alone.
  sounds.clear();
  click("si-code");
  // The clipboard gets the raw code, without the hyphen shown on the card.
  EXPECT_EQ(d->app.read_clipboard(), "ABCDEFGH");
  EXPECT_TRUE(shows("si-copied"));
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 3), 1);
  // A second copy 1 s later keeps the look until 2 s after it.
  d->advance(1s);
  // The second click restarts the two seconds. At the next check 2.5 s have passed since the first
  // copy but 1.5 s since the second, so the look remains; 700 ms later it is 2.2 s and gone.
  click("si-code");
  d->advance(1500ms);
  EXPECT_TRUE(shows("si-copied"));
  d->advance(700ms);
  EXPECT_FALSE(shows("si-copied"));

  // Read before the click, because cancelling must both clear the code and move this counter on by
  // exactly one.
  const uint64_t attempt = d->store().account.sign_in_attempt;
  click("si-cancel");
  EXPECT_FALSE(d->store().account.user_code);
  EXPECT_EQ(d->store().account.sign_in_attempt, attempt + 1);
  EXPECT_TRUE(shows("si-cta"));
}

TEST_F(AccountEntry, ErrorsBusyAndTheLanguageChips) {
  // An error and a running sign-in are set together: the card must show the message and the retry
  // label even while busy.
  make(false, [](Store& s) {
    s.account.session_state = account::SessionState::signed_out;
    s.account.sign_in_error = "expired";
    s.account.signing_in = true;
  });
  EXPECT_TRUE(d->shows_text("O código venceu. Peça outro."));
  EXPECT_TRUE(d->shows_text("Pedir outro código"));
  // Busy: the button takes no clicks.
  click("si-cta");
  // The error code still being in the store is how the test tells that the click did nothing.
  EXPECT_EQ(d->store().account.sign_in_error, "expired");
  // The store holds the error as a code, not as text, so the same error must reappear in English
  // after the switch.
  click("acc-lang-EN");
  EXPECT_TRUE(d->store().english);
  EXPECT_TRUE(d->shows_text("The code expired. Ask for a new one."));
}

// Walks one view through four states in turn, so each page must also replace the one before it.
TEST_F(AccountEntry, CheckingUnder13AndDeniedVariants) {
  make(true, [](Store& s) {
    s.account.session_state = account::SessionState::checking;
    s.account.account_notice = account::AccountNotice{"offline"};
  });
  ASSERT_TRUE(shows("acc-copy-checking"));
  EXPECT_TRUE(d->shows_text("Can't reach Tavro. Trying again."));

  d->update([](Store& s) {
    s.account.session_state = account::SessionState::signed_out;
    // The under-13 page comes from the restriction's code; the session is merely signed out, as on
    // the sign-in card, whose steps must be absent.
    s.account.restriction = account::Restriction{std::nullopt, "menor_de_13", std::nullopt};
  });
  d->advance(1200ms);
  ASSERT_TRUE(shows("acc-copy-u13"));
  EXPECT_TRUE(shows("u13-close"));
  EXPECT_FALSE(shows("acc-steps-1"));
  EXPECT_FALSE(shows("u13-p"));

  d->update([](Store& s) {
    // A suspension offers the review link and no mail link; the ban below expects the reverse.
    s.account.restriction = account::Restriction{int64_t{1'767'225'600}, "suspended", std::string("spam")};
  });
  d->advance(1200ms);
  ASSERT_TRUE(shows("acc-copy-denied"));
  EXPECT_TRUE(d->shows_text("Account suspended"));
  EXPECT_TRUE(shows("dn-review"));
  EXPECT_TRUE(shows("dn-out"));
  EXPECT_FALSE(shows("dn-mail"));
  EXPECT_FALSE(shows("acc-steps-1"));

  // Only the code changes and the other restriction fields stay, so the title and the links must
  // follow the code.
  d->update([](Store& s) { s.account.restriction->code = "banned"; });
  d->advance(1200ms);
  EXPECT_TRUE(d->shows_text("Account banned"));
  EXPECT_TRUE(shows("dn-mail"));
  EXPECT_FALSE(shows("dn-review"));
}

// The gate's words come from the account table of the language the store names: each variant
// in English shows the English fields and none of their Portuguese copies.
TEST_F(AccountEntry, EachGateVariantShowsTheEnglishTableFields) {
  // Both tables are needed: one for the words that must appear, the other for those that must not.
  const texts::AccountTexts& en = texts::AccountTexts::for_language(true);
  const texts::AccountTexts& pt = texts::AccountTexts::for_language(false);
  using Field = std::string_view texts::AccountTexts::*;
  // `fields` holds member pointers, so a single entry reads the same text from either language's
  // table.
  struct Case {
    const char* page;
    std::function<void(Store&)> state;
    std::vector<Field> fields;
  };
  const Case cases[] = {
      {"acc-copy-checking", [](Store& s) { s.account.session_state = account::SessionState::checking; },
       {&texts::AccountTexts::tavro_fanu, &texts::AccountTexts::pull_up_chair, &texts::AccountTexts::checking_account}},
      {"acc-copy-signin",
       [](Store& s) {
         s.account.session_state = account::SessionState::signed_out;
         // This case and the next share a page id; the user code alone separates them, and the
         // listed fields prove which card is up.
         s.account.user_code = "ABCDEFGH";
       },
       {&texts::AccountTexts::type_code_page_opened, &texts::AccountTexts::waiting_confirm,
        &texts::AccountTexts::open_browser_again}},
      {"acc-copy-signin", [](Store& s) { s.account.session_state = account::SessionState::signed_out; },
       {&texts::AccountTexts::sign_tavro, &texts::AccountTexts::no_account_yet, &texts::AccountTexts::create_account}},
      {"acc-copy-u13",
       [](Store& s) {
         s.account.session_state = account::SessionState::signed_out;
         s.account.restriction = account::Restriction{std::nullopt, "menor_de_13", std::nullopt};
       },
       {&texts::AccountTexts::come_back_when_turn, &texts::AccountTexts::tavro_fanu_people_13}},
      {"acc-copy-denied",
       [](Store& s) {
         s.account.session_state = account::SessionState::signed_out;
         s.account.restriction = account::Restriction{std::nullopt, "banned", std::nullopt};
       },
       {&texts::AccountTexts::account_banned, &texts::AccountTexts::account_was_banned_from,
        &texts::AccountTexts::sign_out}},
      {"acc-copy-denied",
       [](Store& s) {
         s.account.session_state = account::SessionState::signed_out;
         s.account.restriction = account::Restriction{int64_t{1'767'225'600}, "suspended", std::string("spam")};
       },
       {&texts::AccountTexts::account_suspended, &texts::AccountTexts::ask_review}},
  };
  for (const Case& c : cases) {
    d.reset();  // one program at a time
    // A new demo per case keeps state from leaking: a user code left from the second case would
    // hide the sign-in button expected in the third.
    make(true, c.state);
    // A failure here ends the whole test, so later cases do not run.
    ASSERT_TRUE(shows(c.page)) << c.page;
    for (Field f : c.fields) {
      EXPECT_TRUE(d->shows_text(en.*f)) << c.page << ": " << en.*f;
      // A text that is the same in both languages is skipped, since the line above has just
      // required it on the page.
      if (pt.*f != en.*f) { EXPECT_FALSE(d->shows_text(pt.*f)) << c.page << ": " << pt.*f; }
    }
  }
}

// The two text links draw their 1 px underline only under the pointer.
TEST_F(AccountEntry, TextLinksUnderlineWhileHovered) {
  make(true, [](Store& s) { s.account.session_state = account::SessionState::signed_out; });
  // An ASSERT in this lambda leaves only the lambda, so the second link is still checked if the
  // first is missing. The trace adds the link's id to failures.
  auto check = [&](const std::string& id) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(shows(id));
    const gui::Bounds b = *w().bounds(id);
    // The line's pixel rows: at a fractional position it spreads over two at part strength.
    auto bright = [&] {
      bool any = false;
      // Samples three rows at the link's middle: with the bottom at 100, y is 98.5, 99.5 and
      // 100.5. One row with red above 90 is enough.
      for (float dy : {-1.5f, -0.5f, 0.5f}) any = any || w().pixel({b.center().x, b.bottom() + dy}).r > 90;
      return any;
    };
    // The baseline: without it, a background that is always bright would pass the hover check.
    EXPECT_FALSE(bright());
    w().window().dispatch_mouse_move({b.center(), std::nullopt, {}});
    d->advance(20ms);
    // Pixels are read from the drawn frame, so each pointer move needs a draw before the next
    // look.
    w().draw();
    EXPECT_TRUE(bright());
    // A point near the window's corner, to take the pointer off the link.
    w().window().dispatch_mouse_move({{2, 2}, std::nullopt, {}});
    d->advance(20ms);
    w().draw();
    EXPECT_FALSE(bright());
  };
  check("si-create");
  // The mail link shows for a ban and not for a suspension, hence the code "banned".
  d->update([](Store& s) {
    s.account.restriction = account::Restriction{int64_t{1'767'225'600}, "banned", std::string("spam")};
  });
  d->advance(1200ms);
  check("dn-mail");
}

}  // namespace
}  // namespace zuna
