// The report dialog over the demo store: reasons and sending, the server's answers, the block
// switch, how each way out treats the details, and a new report starting with empty details.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <chrono>

#include "zuna-app/src/conta/report_dialog.hpp"
#include "zuna-app/tests/demo_view.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;

struct ReportDialogTest : testing_support::DemoView {
  void begin(std::string kind, std::string label) {
    d->update([&](Store& s) {
      store::with_account(s, [&](account::AccountState& a, account::AccountHost& h) {
        account::begin_report(a, h, account::ReportTarget{kind, "t-1", std::string("c-1"), label});
      });
    });
    d->advance(400ms);
    w().draw();
  }
  std::string details() { return sh().account_forms.report_details_input.read(d->app).text(); }
  void type_details(std::string_view text) {
    sh().account_forms.report_details_input.read(d->app).focus_handle().focus(w().window());
    w().type(text);
    d->pump();
    w().draw();
  }
  std::optional<boost::json::object> last_report() {
    for (auto it = d->sent().rbegin(); it != d->sent().rend(); ++it) {
      auto v = boost::json::parse(*it);
      if (const auto* t = v.as_object().if_contains("t"); t && t->is_string() && t->as_string() == "report") return v.as_object();
    }
    return std::nullopt;
  }
  void frame(const std::string& json) {
    d->update([&](Store& s) { s.handle_frame(boost::json::parse(json)); });
    w().draw();
  }
};

TEST_F(ReportDialogTest, ChooseSendAndTheReference) {
  make(true);
  begin("user", "Rafa");
  ASSERT_TRUE(shows("report-dialog"));
  EXPECT_TRUE(d->shows_text("Rafa"));
  EXPECT_TRUE(d->shows_text("Tell us what's wrong with this person."));
  for (std::string_view key : conta::report_reasons()) EXPECT_TRUE(shows("rp-r-" + std::string(key))) << key;
  EXPECT_TRUE(shows("rp-block"));
  // No reason yet: Send does nothing.
  const size_t before = d->sent_of("report");
  click("rp-send");
  EXPECT_EQ(d->sent_of("report"), before);

  click("rp-r-golpe");
  click("rp-block");
  EXPECT_TRUE(st().account.report->block);
  type_details("   me pediu o Pix   ");
  click("rp-send");
  ASSERT_EQ(d->sent_of("report"), before + 1);
  auto m = last_report();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->at("reason").as_string(), "golpe");
  EXPECT_EQ(m->at("details").as_string(), "me pediu o Pix");
  EXPECT_EQ(m->at("target").as_object().at("channel").as_string(), "c-1");
  EXPECT_EQ(details(), "   me pediu o Pix   ");  // the input keeps its text while sending
  // Sending: a second click sends nothing more.
  click("rp-send");
  EXPECT_EQ(d->sent_of("report"), before + 1);

  const std::string ref = st().account.report->reference;
  frame(R"({"t":"report:ok","ref":"someone-else","id":"X"})");
  EXPECT_FALSE(st().account.report->result);
  frame(R"({"t":"report:ok","ref":")" + ref + R"(","id":"DEN-42"})");
  EXPECT_TRUE(d->shows_text("We received your report. Reference DEN-42."));
  click("rp-ok");
  EXPECT_FALSE(st().account.report);
  EXPECT_EQ(details(), "");
}

TEST_F(ReportDialogTest, RefusalsAndTheirTexts) {
  make(false);
  begin("post", "");
  EXPECT_FALSE(shows("rp-block"));  // only a person can be blocked too
  EXPECT_TRUE(d->shows_text("Denunciar"));
  click("rp-r-spam");
  click("rp-send");
  const std::string ref = st().account.report->reference;
  frame(R"({"t":"report:denied","ref":")" + ref + R"(","reason":"limit"})");
  EXPECT_TRUE(d->shows_text("Você mandou muitas denúncias em pouco tempo. Tente mais tarde."));
  // Choosing a reason clears the error; a refusal without a reason reads as the general text.
  click("rp-r-odio");
  EXPECT_FALSE(shows("rp-error"));
  click("rp-send");
  frame(R"({"t":"report:denied","ref":")" + ref + R"("})");
  EXPECT_TRUE(d->shows_text("Não deu para registrar esta denúncia. Tente de novo."));
  EXPECT_EQ(conta::report_error_text("offline", true), "Couldn't file this report. Try again.");
}

TEST_F(ReportDialogTest, WaysOutAndANewReportsDetails) {
  make(true);
  // Cancel empties the details.
  begin("user", "Rafa");
  type_details("texto");
  click("rp-cancel");
  EXPECT_FALSE(st().account.report);
  EXPECT_EQ(details(), "");
  // The close button drops the report and leaves the text...
  begin("user", "Rafa");
  type_details("sobre a Rafa");
  click("report-dialog-x");
  EXPECT_FALSE(st().account.report);
  EXPECT_EQ(details(), "sobre a Rafa");
  // ...but a report about anything else never starts with it.
  begin("comment", "");
  EXPECT_EQ(details(), "");
  // A typed report survives a stray click on the scrim.
  type_details("importante");
  w().click(gui::Point{5, 5});
  d->pump();
  EXPECT_TRUE(st().account.report);
}

}  // namespace
}  // namespace zuna
