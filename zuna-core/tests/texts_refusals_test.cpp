/*
 * Checks the messages shown when an upload, an assistant request or an app submission is refused.
 * Upload reasons go through check in both languages, while the other two functions take a flag for
 * English and are tested in loops. For submissions, no text means that nothing stands in the way.
 * Several rows meet more than one condition at once and so fix which refusal comes first.
 */
#include <gtest/gtest.h>

#include "zuna-core/src/apps/state.hpp"
#include "zuna-core/src/texts/projects.hpp"
#include "zuna-core/src/texts/refusals.hpp"
#include "zuna-core/tests/texts_case.hpp"

using namespace zuna::texts;
using texts_test::check;

namespace {
// The general upload refusal, kept in one place because three rows expect it.
const char* kGenericPt = "Não deu para enviar o arquivo. Confira a internet e tente de novo.";
const char* kGenericEn = "Couldn't send the file. Check your connection and try again.";

// The reason serves both as the row's name and as the key looked up. The callable keeps only the
// pointer, so the text must outlive the row; the string literals used below do.
texts_test::Case upload(const char* reason, std::string pt, std::string en) {
  return {reason, std::move(pt), std::move(en), [reason](Lang l) { return upload_error_text(reason, l); }};
}
}  // namespace

// Known reasons match by exact case. "QUOTA", an unlisted reason and an empty one all get the
// general text.
TEST(TextsRefusals, UploadReasons) {
  check({
      upload("too-big", "O arquivo passa de 500 MB. Escolha um menor.", "That file is over 500 MB. Pick a smaller one."),
      upload("blocked", "Este arquivo não pode ser enviado no Tavro Fanu.", "This file can't be sent on Tavro Fanu."),
      upload("verify", "Arquivos acima de 25 MB abrem depois da verificação de idade.",
             "Files over 25 MB open after age verification."),
      upload("quota", "Você chegou ao limite de envios de hoje. Tente amanhã.",
             "You hit today's upload limit. Try again tomorrow."),
      upload("QUOTA", kGenericPt, kGenericEn),
      upload("offline", kGenericPt, kGenericEn),
      upload("", kGenericPt, kGenericEn),
  });
}

// A server message is ignored for "login", "closed" and "ai_off". For "limit_day" it is trimmed
// and used if anything remains; a blank one gives way to the sentence built from limits.ai_day,
// here 20. Without a code the message is shown, and without either a known code or a message the
// general text is used.
TEST(TextsRefusals, AssistantCodes) {
  zuna::records::Limits limits;
  limits.ai_day = 20;
  using O = std::optional<std::string>;
  struct Row {
    O code, message;
    std::string en;
  } rows[] = {
      {"login", "ignored", "Sign in with your Tavro account to use AI and apps in Tavro Fanu."},
      {"closed", "ignored", "Tavro AI is not open in Tavro Fanu yet. Try again later."},
      {"ai_off", "ignored", "The owner of this community turned off @Tavro here."},
      {"limit_day", "   ", ai_daily_limit(20, Lang::en)},
      {"limit_day", "  Only 3 left \n", "Only 3 left"},
      {"other", std::nullopt, "That did not work. Check your connection and try again."},
      {std::nullopt, "Server says no", "Server says no"},
  };
  // The code can be absent, so value_or supplies a dash for the failure message.
  for (const auto& r : rows) EXPECT_EQ(ai_error_text(limits, true, r.code, r.message), r.en) << r.code.value_or("-");
  EXPECT_EQ(ai_error_text(limits, false, "zzz", std::nullopt),
            "Não deu certo agora. Confira a internet e tente de novo.");
}

// Account age comes before the other checks: a teen who is also overdue gets the age text. The
// minor flag outweighs an adult band. For adults, an overdue verification refuses even in
// "completo" mode, and only then does the mode itself count.
TEST(TextsRefusals, AppPublishing) {
  using zuna::apps::AccountFacts;
  struct Row {
    const char* what;
    // An empty value stands for a signed-out visitor, who is asked to sign in.
    std::optional<AccountFacts> facts;
    bool english;
    // An empty value here expects no refusal at all, which differs from an empty text.
    std::optional<std::string> text;
  };
  const Row rows[] = {
      {"signed out", std::nullopt, false, "Entre com a sua conta Tavro para usar a IA e os apps no Tavro Fanu."},
      {"verified adult", AccountFacts{.age = "adult", .minor = false, .mode = "completo"}, true, std::nullopt},
      {"overdue even when verified", AccountFacts{.age = "adult", .minor = false, .mode = "completo", .overdue = true},
       true, "The age verification deadline passed. Verify your age to send apps again."},
      {"not verified", AccountFacts{.age = "adult", .minor = false, .mode = "basico"}, false,
       "Para enviar ao diretório, verifique sua idade em Configurações, na aba Privacidade."},
      {"a minor whose band reads adult", AccountFacts{.age = "adult", .minor = true, .mode = "completo"}, true,
       "Sending apps to the directory opens at 18."},
      {"no adult band", AccountFacts{.age = "teen", .minor = false, .mode = "completo", .overdue = true}, false,
       "Enviar apps para o diretório abre a partir dos 18 anos."},
  };
  for (const auto& r : rows) EXPECT_EQ(app_publish_error_text(r.facts, r.english), r.text) << r.what;
  EXPECT_EQ(app_publish_verify_text(true), "To send to the directory, verify your age in Settings, under Privacy.");
}
