/*
 * Chooses the sentence a user reads when an upload, an assistant request or an app submission is
 * refused. Conditions are tested from the top and the first hit returns, so the order of the tests
 * decides which reason wins. The wording comes from the literals here or from shared text helpers,
 * and is handed back as a string the caller owns.
 */
#include "zuna-core/src/texts/refusals.hpp"

#include "zuna-core/src/apps/state.hpp"
#include "zuna-core/src/texts/projects.hpp"
#include "zuna-core/src/texts/unicode.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::texts {

namespace {
// The Portuguese text comes first and the English one second; swapping them still compiles and
// shows the wrong language.
std::string pick(bool en, std::string_view pt, std::string_view e) { return std::string(en ? e : pt); }
constexpr std::string_view kSignInPt = "Entre com a sua conta Tavro para usar a IA e os apps no Tavro Fanu.";
constexpr std::string_view kSignInEn = "Sign in with your Tavro account to use AI and apps in Tavro Fanu.";
}  // namespace

std::string upload_error_text(std::string_view reason, Lang lang) {
  const bool en = lang == Lang::en;
  const auto& t = MainTexts::for_language(en);
  if (reason == "too-big") return std::string(t.file_over_500_mb);
  if (reason == "blocked")
    return pick(en, "Este arquivo não pode ser enviado no Tavro Fanu.", "This file can't be sent on Tavro Fanu.");
  if (reason == "verify")
    return pick(en, "Arquivos acima de 25 MB abrem depois da verificação de idade.",
                "Files over 25 MB open after age verification.");
  if (reason == "quota") return std::string(t.hit_todays_upload_limit);
  return std::string(t.couldnt_send_file_check);
}

std::string ai_error_text(const records::Limits& limits, bool english, const std::optional<std::string>& code,
                          const std::optional<std::string>& message) {
  const std::string_view c = code ? std::string_view(*code) : std::string_view();
  if (code && c == "login") return pick(english, kSignInPt, kSignInEn);
  if (code && c == "closed")
    return pick(english, "A IA da Tavro ainda não abriu no Tavro Fanu. Tente de novo mais tarde.",
                "Tavro AI is not open in Tavro Fanu yet. Try again later.");
  if (code && c == "ai_off")
    return pick(english, "O dono desta comunidade desligou o @Tavro aqui.",
                "The owner of this community turned off @Tavro here.");
  // The message outranks "limit_day": with that code, " Wait " returns "Wait", while a message of
  // spaces trims to nothing and falls through to the daily limit text.
  if (message) {
    const std::string_view trimmed = trim_white_space(*message);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  if (code && c == "limit_day") return ai_daily_limit(limits.ai_day, lang_of(english));
  return pick(english, "Não deu certo agora. Confira a internet e tente de novo.",
              "That did not work. Check your connection and try again.");
}

std::string app_publish_verify_text(bool english) {
  return pick(english, "Para enviar ao diretório, verifique sua idade em Configurações, na aba Privacidade.",
              "To send to the directory, verify your age in Settings, under Privacy.");
}

// An empty result means the account may submit; an empty `a` means no account, which yields the
// sign-in text.
std::optional<std::string> app_publish_error_text(const std::optional<apps::AccountFacts>& a, bool english) {
  if (!a) return pick(english, kSignInPt, kSignInEn);
  // Any age value other than exactly "adult" is refused here, even when `minor` is false.
  if (a->minor || a->age != "adult")
    return pick(english, "Enviar apps para o diretório abre a partir dos 18 anos.", "Sending apps to the directory opens at 18.");
  // Tested before the mode, so an overdue account reads about the deadline even when its mode is
  // not "completo".
  if (a->overdue)
    return pick(english, "O prazo da verificação de idade venceu. Verifique sua idade para voltar a enviar apps.",
                "The age verification deadline passed. Verify your age to send apps again.");
  if (a->mode != "completo") return app_publish_verify_text(english);
  return std::nullopt;
}

}  // namespace zuna::texts
