// The shell's account inputs on the demo store: username and birth-date rules, the set-up
// suggestion and pre-fill, placeholders per language and the verification banner.
#include <gtest/gtest.h>

#include "zuna-app/src/shell/account_inputs.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shell {
namespace {

// The limit is 32 characters whatever their size in UTF-8. In the last case 31 letters and "é" are
// kept, 32 characters in 33 bytes, and "zz" is dropped; a cut at 32 bytes would split the "é" in
// half. White space goes from inside the text as well as from its ends.
TEST(AccountInputs, UsernameRules) {
  struct Case {
    std::string typed, kept;
  } cases[] = {
      {"  Ana  Maria ", "anamaria"},
      {std::string(40, 'X'), std::string(32, 'x')},
      {"ΣΑΣ", "σας"},                            // a word-final capital sigma becomes ς
      {"Ἀθήνα", "ἀθήνα"},                        // capital alpha with psili
      {"a\u00a0b\u3000c\u2028d", "abcd"},        // every Unicode white space goes
      {std::string(31, 'a') + "é" + "zz", std::string(31, 'a') + "é"},  // characters, not bytes
  };
  for (const auto& c : cases) EXPECT_EQ(normalised_username(c.typed), c.kept) << c.typed;
}

// birth_digits drops the non-digits first and cuts afterwards: "1a9" with a limit of 2 gives "19",
// where cutting first would leave "1". A suggestion loses its accents, turns a run of spaces or
// dots into one dot, has none at its ends and is held to 32 characters. A name with nothing usable
// gives an empty text, so callers must expect one.
TEST(AccountInputs, BirthDigitsAndSuggestions) {
  EXPECT_EQ(birth_digits("1a9", 2), "19");
  EXPECT_EQ(birth_digits("12345", 4), "1234");
  EXPECT_EQ(birth_digits("x", 2), "");
  struct Case {
    std::string name, suggestion;
  } cases[] = {
      {"João da Silva", "joao.da.silva"},
      {" - Zé -- ", "ze"},
      {std::string(40, 'A'), std::string(32, 'a')},
      {"✨🎉 !!", ""},
      {"Ana...Paula", "ana.paula"},
      {"Çaña Ñoño_7", "cana.nono_7"},
  };
  for (const auto& c : cases) EXPECT_EQ(username_suggestion(c.name), c.suggestion) << c.name;
}

// The demo is built by make() and not in SetUp, because a test chooses the language. Every other
// helper goes through d, so make() has to come first.
struct AccountShell : ::testing::Test {
  std::unique_ptr<demo::Demo> d;
  void make(bool english = false) { d = std::make_unique<demo::Demo>(demo::Options{.english = english}); }
  Shell& sh() { return d->shell_state(); }
  std::string text(const Input& in) { return in.read(d->app).text(); }
  // The change event goes out in the same update as the new text, and pump() lets the listeners
  // finish, so a caller can read the rewritten text and the draft straight away.
  void type(const Input& in, std::string t) {
    in.update(d->app, [&](gui::TextInput& i, gui::Context<gui::TextInput>& cx) {
      i.set_text(t, cx);
      cx.emit(gui::TextInputChange{});
    });
    d->pump();
  }
  // A new Account replaces the one in the store, so nothing set on an earlier account carries over
  // into the set-up state.
  void setup_account(std::optional<std::string> display) {
    d->update([&](Store& s) {
      s.account.session_state = account::SessionState::signed_in;
      s.account.account = records::Account{};
      s.account.account->state = "setup";
      s.account.account->display_name = display;
    });
  }
};

// The two username inputs write to one draft, so the last one typed in decides it: "anamaria"
// first, then "luanap". The birth inputs have their own lengths, two digits for index 0 and four
// for index 2.
TEST_F(AccountShell, UsernameAndBirthListenersRewriteAndDraft) {
  make();
  type(sh().account_forms.username_input, " Ana Maria ");
  EXPECT_EQ(text(sh().account_forms.username_input), "anamaria");
  EXPECT_EQ(d->store().account.username_draft, "anamaria");
  type(sh().account_forms.account_username_input, "LUANA P");
  EXPECT_EQ(text(sh().account_forms.account_username_input), "luanap");
  EXPECT_EQ(d->store().account.username_draft, "luanap");
  type(sh().account_forms.birth_date_inputs[0], "1a9x");
  EXPECT_EQ(text(sh().account_forms.birth_date_inputs[0]), "19");
  type(sh().account_forms.birth_date_inputs[2], "12345");
  EXPECT_EQ(text(sh().account_forms.birth_date_inputs[2]), "1234");
}

// The pre-fill happens while a frame is drawn, so each step needs a draw() before its texts are
// checked.
TEST_F(AccountShell, SetupIsPrefilledOncePerEpisode) {
  make();
  setup_account("João da Silva");
  d->window->draw();
  EXPECT_EQ(text(sh().name_input), "João da Silva");
  EXPECT_EQ(text(sh().account_forms.username_input), "joao.da.silva");
  EXPECT_EQ(d->store().account.username_draft, "joao.da.silva");
  // The user's edits stand while the episode lasts.
  type(sh().name_input, "Jo");
  // An update that changes nothing, followed by a draw, gives one more frame in the same episode.
  // A pre-fill tied to each frame would put "João da Silva" back over "Jo" here.
  d->update([](Store&) {});
  d->window->draw();
  EXPECT_EQ(text(sh().name_input), "Jo");
  // A short suggestion fills nothing; a set-up after a normal frame pre-fills again.
  d->update([](Store& s) { s.account.account->state = "active"; });
  // This frame, drawn with the state "active", is what ends the episode. Without it the shell
  // would go from one set-up to the next and leave the inputs alone.
  d->window->draw();
  type(sh().account_forms.username_input, "");
  // The name is copied as it stands, spaces and dashes included, while its suggestion "ze" has
  // just two characters and is left out of the username input.
  setup_account(" - Zé - ");
  d->window->draw();
  EXPECT_EQ(text(sh().name_input), " - Zé - ");
  EXPECT_EQ(text(sh().account_forms.username_input), "");
}

// The new language reaches the placeholders at the next draw. The text typed before the switch
// shows that the same inputs are kept, not built again.
TEST_F(AccountShell, PlaceholdersFollowTheLanguageAndKeepTypedText) {
  make();
  const Input& report = sh().account_forms.report_details_input;
  EXPECT_EQ(report.read(d->app).placeholder(), "O que aconteceu (opcional)");
  EXPECT_EQ(sh().account_forms.birth_date_inputs[0].read(d->app).placeholder(), "Dia");
  type(report, "spam no canal");
  d->update([](Store& s) { s.english = true; });
  d->window->draw();
  EXPECT_EQ(report.read(d->app).placeholder(), "What happened (optional)");
  EXPECT_EQ(text(report), "spam no canal");
  struct Case {
    const Input* in;
    const char* en;
  } cases[] = {{&sh().account_forms.birth_date_inputs[0], "Day"},
               {&sh().account_forms.birth_date_inputs[2], "Year"},
               {&sh().account_forms.friend_username_input, "username"},
               {&sh().account_forms.profile_text_input, "A line about you (up to 190 characters)"},
               {&sh().account_forms.appeal_input, "Tell us why you think this was a mistake"}};
  for (const auto& c : cases) EXPECT_EQ(c.in->read(d->app).placeholder(), c.en);
}

TEST_F(AccountShell, BannerOnlyForARequestedOverdueVerification) {
  struct Case {
    std::optional<std::string> state;
    bool overdue, shown;
  } cases[] = {{"requested", true, true}, {"requested", false, false}, {"verified", true, false},
               {std::nullopt, false, false}};
  for (bool english : {false, true}) {
    make(english);
    for (const auto& c : cases) {
      d->update([&](Store& s) {
        // Clearing the account first makes the case without a state mean no account at all, and
        // not an account with an empty verification.
        s.account.account.reset();
        if (c.state) {
          s.account.account = records::Account{};
          s.account.account->verify.state = *c.state;
          s.account.account->verify.overdue = c.overdue;
        }
      });
      d->window->draw();
      EXPECT_EQ(d->window->bounds("verify-banner").has_value(), c.shown) << c.state.value_or("none");
    }
    d->update([](Store& s) {
      s.account.account = records::Account{};
      s.account.account->verify.state = "requested";
      s.account.account->verify.overdue = true;
    });
    // The last case left the banner hidden, so a frame with it must be drawn before the click can
    // find the button.
    d->window->draw();
    EXPECT_TRUE(d->shows_text(english ? "Verify now" : "Verificar agora"));
    d->window->click("vb-now");
    d->pump();
    EXPECT_TRUE(d->store().account.verify_prompt_requested);
    // make() builds the new demo before its assignment frees the old one. Resetting here keeps two
    // demos from being alive at the same time in the second round.
    d.reset();
  }
}

}  // namespace
}  // namespace zuna::shell
