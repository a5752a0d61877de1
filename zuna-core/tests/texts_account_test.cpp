/*
 * Pins the exact Portuguese and English wording of moderation notices, reason and target labels
 * and account sentences, and the error code taken from a server reply. The text tests are tables:
 * a row holds a name, the two expected strings and a lambda, and check runs that lambda once per
 * language and compares. A mismatch prints the row's name and the loop goes on, so one run shows
 * every broken sentence. The reply code test has no language and compares directly.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <boost/json/parse.hpp>

#include "zuna-core/src/texts/account.hpp"
#include "zuna-core/tests/texts_case.hpp"

using namespace zuna::texts;
using texts_test::check;

TEST(TextsAccount, NoticeSummaryTargetsAndActions) {
  // Fixes the two dates so rows vary only in action, kind, name and reason. The dates differ on
  // purpose: 12/05 must show up in the review sentence and 20/05 in the suspension, so swapping
  // the two arguments would fail the rows. The inner lambda copies the four pointers, which stay
  // valid because the rows pass string literals.
  auto notice = [](const char* action, const char* kind, const char* name, const char* reason) {
    return [=](Lang l) { return notice_summary(action, kind, name, reason, "12/05", "20/05", l); };
  };
  // The rows walk through the fallbacks. A name equal to its kind ("project", "project") counts as
  // no name, giving "one of your projects". The unknown action "zap" reads as a removal, the
  // unknown kind "thing" as "some of your content", and the unknown reason "nope" as "other". An
  // unknown kind that has a name shows the bare name without quotes. Suspension, ban and inherited
  // ownership carry no review sentence, and the inherited notice leaves its reason out of the
  // text.
  check({
      {"warn on a post",
       "Você recebeu um aviso por spam, sobre uma publicação sua. Se achar que foi um engano, você pode pedir "
       "revisão até 12/05.",
       "You got a warning for spam, about one of your posts. If you think this was a mistake, you can ask for a "
       "review until 12/05.",
       notice("warn", "post", "Meu post", "spam")},
      {"removed named project, reason lower-cased",
       "Removemos o projeto \"Site\" por discurso de ódio. Se achar que foi um engano, você pode pedir revisão até "
       "12/05.",
       "We removed your project \"Site\" for hate speech. If you think this was a mistake, you can ask for a review "
       "until 12/05.",
       notice("remove", "project", "Site", "odio")},
      {"project named like its kind",
       "Removemos um projeto seu por spam. Se achar que foi um engano, você pode pedir revisão até 12/05.",
       "We removed one of your projects for spam. If you think this was a mistake, you can ask for a review until "
       "12/05.",
       notice("remove", "project", "project", "spam")},
      {"unknown reason and kind",
       "Removemos um conteúdo seu por outro motivo. Se achar que foi um engano, você pode pedir revisão até 12/05.",
       "We removed some of your content for other. If you think this was a mistake, you can ask for a review until "
       "12/05.",
       notice("zap", "thing", "", "nope")},
      {"unknown kind with a name",
       "Removemos Coisa por spam. Se achar que foi um engano, você pode pedir revisão até 12/05.",
       "We removed Coisa for spam. If you think this was a mistake, you can ask for a review until 12/05.",
       notice("remove", "thing", "Coisa", "spam")},
      {"suspend", "Sua conta está suspensa até 20/05 por assédio ou intimidação.",
       "Your account is suspended until 20/05 for harassment or bullying.", notice("suspend", "user", "", "assedio")},
      {"ban", "Sua conta foi banida por golpe ou fraude.", "Your account was banned for scam or fraud.",
       notice("ban_account", "user", "", "golpe")},
      {"owner inherited",
       "Passamos para você a comunidade \"Rua\". A pessoa dona dela apagou a conta, e você é quem está há mais "
       "tempo entre os que podem cuidar dela. Nas configurações da comunidade dá para passar para outra pessoa ou "
       "apagar.",
       "We passed the community \"Rua\" to you. The person who owned it deleted their account, and you've been "
       "there the longest among those who can look after it. In the community settings you can hand it to someone "
       "else or delete it.",
       notice("owner_inherited", "community", "Rua", "owner_left")},
      {"hide project unnamed",
       "Tiramos um projeto seu das listas e das páginas públicas por regra de idade. Ele continua aberto para você "
       "e para quem é do projeto. Se achar que foi um engano, você pode pedir revisão até 12/05.",
       "We took one of your projects off lists and public pages for age rule. It stays open for you and the "
       "project members. If you think this was a mistake, you can ask for a review until 12/05.",
       notice("hide_project", "project", "", "minor_owner")},
  });
  // Compares just the first 50 characters, enough to show that an empty name gives "one of your
  // communities". The cut falls inside a word, and the empty dates play no part in this stretch.
  EXPECT_EQ(notice_summary("unlist_minor", "community", "", "x", "", "", Lang::en).substr(0, 50),
            "We took one of your communities off Explore, publi");
}

TEST(TextsAccount, ReasonAndTargetLabels) {
  // Turns a view into the std::string that Case::make must return; a string_view doesn't convert
  // to one implicitly.
  auto s = [](std::string_view v) { return std::string(v); };
  // The same key can read differently per function: "owner_left" is "Account deleted" for
  // moderation but falls back to "Other" for reports. An unknown target falls back to the message
  // wording. Dates are inserted as given, so the English row keeps "3 de maio", and without a date
  // the "until" part is dropped.
  check({
      {"moderation only key", "Conta apagada", "Account deleted",
       [=](Lang l) { return s(moderation_reason_label("owner_left", l)); }},
      {"report lacks moderation keys", "Outro motivo", "Other",
       [=](Lang l) { return s(report_reason_label("owner_left", l)); }},
      {"report csam", "Material de abuso sexual infantil", "Child sexual abuse material",
       [=](Lang l) { return s(report_reason_label("csam", l)); }},
      {"target", "este comentário", "this comment", [=](Lang l) { return s(report_target_label("comment", l)); }},
      {"target unknown", "esta mensagem", "this message", [=](Lang l) { return s(report_target_label("msg", l)); }},
      {"suspended with date", "Sua conta está suspensa até 3 de maio.", "Your account is suspended until 3 de maio.",
       [](Lang l) { return suspended_until("3 de maio", l); }},
      {"suspended", "Sua conta está suspensa.", "Your account is suspended.",
       [](Lang l) { return suspended_until(std::nullopt, l); }},
      {"suspended notice", "Sua conta está suspensa por spam.", "Your account is suspended for spam.",
       [](Lang l) { return suspended_notice(std::nullopt, "spam", l); }},
      {"block", "Bloquear Ana? Vocês não trocam mais mensagens nem chamadas.",
       "Block Ana? You won't exchange messages or calls anymore.", [](Lang l) { return block_confirm("Ana", l); }},
      {"friend nameless", "Alguém quer ser seu amigo", "Someone wants to be your friend",
       [](Lang l) { return friend_request_notice("", l); }},
      {"report received", "Recebemos sua denúncia. Protocolo R-1.", "We received your report. Reference R-1.",
       [](Lang l) { return report_received("R-1", l); }},
  });
}

TEST(TextsAccount, ReplyErrorCode) {
  // A string in "error" wins over the status: "slow_down" is returned even though 429 has a code
  // of its own.
  EXPECT_EQ(reply_error_code_of_body(R"({"error":"slow_down"})", 429), "slow_down");
  // An empty string still counts as the server's answer, so status 400 doesn't replace it.
  EXPECT_EQ(reply_error_code_of_body(R"({"error":""})", 400), "");
  // A number is not a code, so the status decides: 429 gives "muitas_tentativas". The next three
  // calls fall back the same way for an empty body, for text that isn't JSON and for an array,
  // where 503 and 500 both give "indisponivel".
  EXPECT_EQ(reply_error_code_of_body(R"({"error":5})", 429), "muitas_tentativas");
  EXPECT_EQ(reply_error_code_of_body("", 503), "indisponivel");
  EXPECT_EQ(reply_error_code_of_body("<html>", 429), "muitas_tentativas");
  EXPECT_EQ(reply_error_code_of_body(R"(["error"])", 500), "indisponivel");
  // This overload takes a value that is already parsed, for callers that need the body for
  // something else too.
  EXPECT_EQ(reply_error_code(boost::json::parse(R"({"error":"bad"})"), 500), "bad");
}
