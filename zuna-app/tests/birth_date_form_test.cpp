// The account set-up form: the date and number rules, the lines it shows per situation, and the
// form itself on the demo store's set-up page (inputs, month list, Continue, Enter, sign-out).
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <ctime>

#include "zuna-app/src/conta/birth_date_form.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/tests/demo_view.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::conta {
namespace {

using namespace std::chrono_literals;

int64_t utc_ms(int y, int m, int d) {
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = m - 1;
  t.tm_mday = d;
  t.tm_hour = 12;
  return static_cast<int64_t>(::timegm(&t)) * 1000;
}

struct UtcZone : ::testing::Test {
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
};
using BirthDateRules = UtcZone;

TEST_F(BirthDateRules, FieldsToDate) {
  const int64_t today = utc_ms(2025, 12, 19);
  struct Case {
    const char *day, *year;
    uint32_t month;
    std::optional<std::string> date;
  } cases[] = {
      {"9", "2001", 3, "2001-03-09"},     {"31", "2001", 4, std::nullopt},  // no 31 April
      {"29", "2023", 2, std::nullopt},     {"29", "2024", 2, "2024-02-29"},  // leap years
      {"19", "2025", 12, "2025-12-19"},   {"20", "2025", 12, std::nullopt},  // today yes, tomorrow no
      {"31", "1899", 12, std::nullopt},   {"1", "1900", 1, "1900-01-01"},
      {"9", "2001", 0, std::nullopt},      // no month chosen
      {"+9", "2001", 3, "2001-03-09"},    {"", "2001", 3, std::nullopt},    {"+", "2001", 3, std::nullopt},
      {"4294967305", "2001", 3, std::nullopt},  // 2^32 + 9 must not wrap to 9
      {"9", "-2001", 3, std::nullopt},    {"9", "+2001", 3, "2001-03-09"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(birth_date_of(c.day, c.month, c.year, today), c.date) << c.day << "/" << c.month << "/" << c.year;
  EXPECT_EQ(parse_year_text("-2147483648"), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(parse_year_text("2147483648"), std::nullopt);
  EXPECT_EQ(parse_day_text("-1"), std::nullopt);
}

TEST(SetupLinesRules, HintsAndErrorsPerSituation) {
  using E = std::optional<std::pair<std::string, std::string>>;
  auto facts = [](std::optional<std::string> check, E error = std::nullopt) {
    SetupFacts f;
    f.check = std::move(check);
    f.error = std::move(error);
    f.needs_date = true;
    return f;
  };
  struct Case {
    SetupFacts f;
    SetupLines want;
  };
  SetupFacts named = facts("available");
  named.has_date = false;
  SetupFacts empty_name = facts("available");
  empty_name.name_empty = true;
  SetupFacts ready = facts("available");
  ready.can_submit = true;
  SetupFacts saving = facts("checking");
  saving.saving = true;
  SetupFacts no_date_needed = facts("available", E{{"birth", "already"}});
  no_date_needed.needs_date = false;
  no_date_needed.can_submit = true;
  SetupFacts refused_then_new = facts("available", E{{"username", "reserved"}});
  refused_then_new.has_date = true;
  // Username error, date error, general error, hint.
  const std::nullopt_t N = std::nullopt;
  auto L = [](std::optional<std::string> u, std::optional<std::string> dt, std::optional<std::string> g,
              std::optional<std::string> h) { return SetupLines{std::move(u), std::move(dt), std::move(g), std::move(h)}; };
  const Case cases[] = {
      {facts(std::nullopt), L(N, N, N, "Pick a username.")},
      {facts("checking"), L(N, N, N, "Checking")},
      {facts("short"), L("Use at least 3 characters.", N, N, "Add your date of birth.")},
      {facts("taken"), L("Someone already has that name.", N, N, "Add your date of birth.")},
      {empty_name, L(N, N, N, "Add your name.")},
      {named, L(N, N, N, "Add your date of birth.")},
      {ready, L(N, N, N, N)},
      {saving, L(N, N, N, N)},
      // The claim the server refused stays under the field while the new name is available...
      {refused_then_new, L("That name is reserved.", N, N, N)},
      // ...but a failed check of the new name wins.
      {facts("timeout", E{{"username", "reserved"}}),
       L("Couldn't check right now. Try again.", N, N, "Add your date of birth.")},
      {facts("available", E{{"birth", "already"}}),
       L(N, "Your date of birth is already set. To change it, contact support.", N, "Add your date of birth.")},
      {facts("available", E{{"birth", "invalid"}}), L(N, "Check the date.", N, "Add your date of birth.")},
      {facts("available", E{{"birth", "failed"}}), L(N, "Couldn't save. Try again.", N, "Add your date of birth.")},
      {no_date_needed, L(N, N, N, N)},  // no date section, so the date error shows nowhere
      {facts("available", E{{"form", "timeout"}}), L(N, N, "Couldn't save. Try again.", "Add your date of birth.")},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(setup_lines(cases[i].f, true), cases[i].want) << "case " << i;
  EXPECT_EQ(setup_lines(facts(std::nullopt), false).hint, "Escolha um nome de usuário.");
  EXPECT_EQ(setup_lines(facts("available", E{{"form", "timeout"}}), false).general_error,
            "Não deu para salvar. Tente de novo.");
}

struct BirthDateFormView : testing_support::DemoView {
  BirthDateFormView() : DemoView({.utc_and_sounds = true}) {}
  // The demo signed in with an account still to be set up; `age` "unknown" asks for a date.
  void start(bool english, std::string age) {
    make(english);
    const std::string json = R"({"id":"u-demo","state":"setup","mode":"protegido","minor":false,"age":")" + age +
                             R"(","verify":{"state":"none"},"settings":{},"locked":[]})";
    d->update([&](Store& s) {
      s.account.session_state = account::SessionState::signed_in;
      s.account.account_value = boost::json::parse(json);
      s.account.account = records::Account::apply(s.account.account_value, std::nullopt);
    });
    d->advance(1200ms);
  }
  // Replaces the field's text by typing, so its listener sees the change.
  void type(const Input& in, std::string_view text) {
    in.update(d->app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& tc) { t.set_text(text.empty() ? "x" : "", tc); });
    in.read(d->app).focus_handle().focus(w().window());
    if (text.empty()) w().press("backspace");
    else w().type(text);
    d->pump();
    w().draw();
  }
  std::string text_of(const Input& in) { return in.read(d->app).text(); }
  // The store's check answered "available" for what was typed.
  void available() {
    d->update([](Store& s) { s.account.username_check = "available"; });
    w().draw();
  }
  size_t setups() { return d->sent_of("account.setup"); }
};

TEST_F(BirthDateFormView, UsernameIsCleanedAndContinueWaitsForAValidForm) {
  start(true, "adult");
  ASSERT_TRUE(shows("su-form"));
  EXPECT_FALSE(shows("su-date"));  // an adult's account asks for no date
  type(sh().account_forms.username_input, "");
  EXPECT_TRUE(d->shows_text("Pick a username."));
  type(sh().account_forms.username_input, "Ana Maria");
  EXPECT_EQ(text_of(sh().account_forms.username_input), "anamaria");
  EXPECT_EQ(st().account.username_draft, "anamaria");
  type(sh().account_forms.username_input, std::string(40, 'a'));
  EXPECT_EQ(text_of(sh().account_forms.username_input), std::string(32, 'a'));
  type(sh().account_forms.username_input, "an");
  EXPECT_TRUE(d->shows_text("Use at least 3 characters."));
  type(sh().account_forms.username_input, "ana.b_2");
  EXPECT_TRUE(d->shows_text("Checking"));

  available();
  type(sh().name_input, "\u200B  ");
  EXPECT_TRUE(d->shows_text("Add your name."));
  type(sh().name_input, std::string(33, 'n'));  // too long, though no line says so
  EXPECT_FALSE(setup_can_submit(sh(), d->app));
  EXPECT_FALSE(shows("su-msg"));
  click("su-cta");
  EXPECT_EQ(setups(), 0u);

  type(sh().name_input, "Ana  ");
  EXPECT_TRUE(setup_can_submit(sh(), d->app));
  click("su-cta");
  EXPECT_TRUE(st().account.form_submitting);
  const auto& frame = d->sent().back();
  EXPECT_NE(frame.find(R"("username":"ana.b_2")"), std::string::npos) << frame;
  EXPECT_NE(frame.find(R"("display_name":"Ana")"), std::string::npos) << frame;
  // A second press while the save runs sends nothing more.
  click("su-cta");
  EXPECT_EQ(setups(), 1u);
}

TEST_F(BirthDateFormView, MonthListAndDateGateTheSaveWhichSendsTheDateFirst) {
  start(false, "unknown");
  ASSERT_TRUE(shows("su-date"));
  EXPECT_TRUE(d->shows_text("Mês"));
  type(sh().account_forms.username_input, "luana");
  available();
  type(sh().name_input, "Luana");
  AccountForms& af = sh().account_forms;
  type(af.birth_date_inputs[0], "3a1");  // the listener keeps digits
  EXPECT_EQ(text_of(af.birth_date_inputs[0]), "31");
  type(af.birth_date_inputs[2], "20011");
  EXPECT_EQ(text_of(af.birth_date_inputs[2]), "2001");
  EXPECT_TRUE(d->shows_text("Falta a data de nascimento."));

  click("su-month");
  ASSERT_TRUE(shows("su-m-4"));
  sounds.clear();
  click("su-m-4");
  EXPECT_FALSE(shows("su-m-4"));  // picking closes the list
  EXPECT_EQ(sounds, std::vector<uint8_t>{3});
  EXPECT_TRUE(d->shows_text("abril"));
  EXPECT_TRUE(d->shows_text("Falta a data de nascimento."));  // 31 April
  click("su-month");
  click("su-m-3");
  EXPECT_EQ(entered_birth_date(sh(), d->app), "2001-03-31");
  EXPECT_FALSE(shows("su-msg"));

  // Enter in the year field sends the form: the date goes to the backend before the claim (the
  // demo's backend refuses at once, so the save may already have ended with a date error).
  ASSERT_TRUE(setup_can_submit(sh(), d->app));
  const uint64_t saves = st().account.form_generation;
  type(af.birth_date_inputs[2], "2001");  // focused as a person would, by typing in it
  w().press("enter");
  d->pump();
  EXPECT_EQ(st().account.form_generation, saves + 1);
  EXPECT_EQ(setups(), 0u);
  if (st().account.form_error) {
    EXPECT_EQ(st().account.form_error->field, "birth");
  }
}

TEST_F(BirthDateFormView, SaveErrorsShowWhereTheirFieldIsAndSignOutLeaves) {
  start(true, "unknown");
  d->update([](Store& s) { s.account.form_error = account::FieldError{"birth", "already"}; });
  EXPECT_TRUE(d->shows_text("Your date of birth is already set. To change it, contact support."));
  EXPECT_FALSE(d->shows_text("It helps us protect people under 18. Nobody else sees it."));
  d->update([](Store& s) { s.account.form_error = account::FieldError{"form", "timeout"}; });
  EXPECT_TRUE(d->shows_text("Couldn't save. Try again."));
  EXPECT_TRUE(d->shows_text("It helps us protect people under 18. Nobody else sees it."));
  click("su-out");
  EXPECT_NE(st().account.session_state, account::SessionState::signed_in);
}

// The server's answer ends the save: a refusal shows under its field at once, an acceptance
// leaves no error and no 15 s "Couldn't save" after it.
TEST_F(BirthDateFormView, TheSetUpAnswerEndsTheSaveAtOnce) {
  start(true, "adult");
  type(sh().account_forms.username_input, "ana.b_2");
  available();
  type(sh().name_input, "Ana");
  click("su-cta");
  ASSERT_EQ(setups(), 1u);
  ASSERT_TRUE(st().account.form_submitting);
  d->update([](Store& s) { s.handle_frame(boost::json::parse(R"({"t":"account.setup:error","field":"username","code":"taken"})")); });
  w().draw();
  EXPECT_FALSE(st().account.form_submitting);
  EXPECT_TRUE(d->shows_text("Someone already has that name.")) << "shown at once";

  // A new try, accepted.
  click("su-cta");
  ASSERT_EQ(setups(), 2u);
  EXPECT_FALSE(d->shows_text("Someone already has that name."));
  d->update([](Store& s) { s.handle_frame(boost::json::parse(R"({"t":"account.setup:ok"})")); });
  EXPECT_FALSE(st().account.form_submitting);
  d->advance(16s);
  EXPECT_FALSE(st().account.form_error);
  EXPECT_FALSE(d->shows_text("Couldn't save. Try again."));
}

}  // namespace
}  // namespace zuna::conta
