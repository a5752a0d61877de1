/*
 * Builds the Portuguese and English wording for moderation notices, reports, suspensions, blocks
 * and friend requests, and draws an error code out of a failed backend reply. Fixed labels come
 * from constant tables searched by key, with a general fallback for a key that has no row.
 * notice_summary combines the parts: it looks up the reason label, words the target through
 * append_notice_target, then picks the sentence by action. Nothing is kept between calls, so the
 * functions can be used in any order.
 */
#include "zuna-core/src/texts/account.hpp"

#include <boost/json/object.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/string.hpp>

#include "zuna-core/src/texts/detail.hpp"

namespace zuna::texts {

using detail::pick;
using detail::Row;
using detail::say;

namespace {

// The report reasons come first; the moderation family adds the last two.
constexpr Row kReasons[] = {
    {"spam", "Spam", "Spam"},
    {"golpe", "Golpe ou fraude", "Scam or fraud"},
    {"odio", "Discurso de ódio", "Hate speech"},
    {"assedio", "Assédio ou intimidação", "Harassment or bullying"},
    {"nudez", "Nudez ou conteúdo sexual", "Nudity or sexual content"},
    {"violencia", "Violência ou ameaça", "Violence or threats"},
    {"autolesao", "Incentivo a autolesão ou suicídio", "Self-harm or suicide encouragement"},
    {"dados", "Exposição de dados pessoais", "Sharing personal data"},
    {"direitos", "Violação de direitos autorais ou de imagem", "Copyright or image rights violation"},
    {"terrorismo", "Terrorismo ou extremismo violento", "Terrorism or violent extremism"},
    {"abuso_menor", "Risco ou exploração de criança ou adolescente", "Risk to or exploitation of a minor"},
    {"csam", "Material de abuso sexual infantil", "Child sexual abuse material"},
    {"owner_left", "Conta apagada", "Account deleted"},
    {"minor_owner", "Regra de idade", "Age rule"},
};
// Splits kReasons: rows 0 to 11, spam to csam, serve reports, while rows 12 and 13 are visible to
// moderation_reason_label alone. A new report reason must go before owner_left and raise this
// count, or report_reason_label answers "Other" for it.
constexpr std::size_t kReportReasons = 12;

// The kind "message" has no row because the fallback of report_target_label already says "this
// message". Another new kind does need a row, or the user reads that a message is being reported.
constexpr Row kReportTargets[] = {
    {"app", "este app", "this app"},
    {"file", "este arquivo", "this file"},
    {"user", "esta pessoa", "this person"},
    {"room", "esta sala ao vivo", "this live room"},
    {"post", "este post", "this post"},
    {"comment", "este comentário", "this comment"},
    {"community", "esta comunidade", "this community"},
};

// Targets that never show their name.
constexpr Row kNoticeTargets[] = {
    {"file", "um arquivo seu", "one of your files"},
    {"post", "uma publicação sua", "one of your posts"},
    {"user", "sua conta", "your account"},
    {"room", "uma sala ao vivo", "a live room"},
    {"message", "uma mensagem sua", "one of your messages"},
    {"comment", "um comentário seu", "one of your comments"},
};

// Writes the target as a phrase that fits inside a sentence. The fixed kinds are tried first, so a
// file or post stays unnamed even when a name is passed. Projects and communities put the name in
// quotes; an unlisted kind shows it bare.
void append_notice_target(detail::Buffer& out, std::string_view kind, std::string_view name, Lang lang) {
  if (const Row* r = detail::find(kNoticeTargets, kind)) return detail::put(out, pick(lang, r->pt, r->en));
  // A name that merely repeats the kind counts as missing: kind "project" with name "project"
  // gives "one of your projects", while name "Lab" gives "your project "Lab"".
  const bool named = !name.empty() && name != kind;
  if (kind == "project") {
    if (named) return detail::say_to(out, lang, "o projeto \"{}\"", "your project \"{}\"", name);
    return detail::put(out, pick(lang, "um projeto seu", "one of your projects"));
  }
  if (kind == "community") {
    if (named) return detail::say_to(out, lang, "a comunidade \"{}\"", "the community \"{}\"", name);
    return detail::put(out, pick(lang, "uma comunidade sua", "one of your communities"));
  }
  detail::put(out, named ? name : pick(lang, "um conteúdo seu", "some of your content"));
}

}  // namespace

std::string_view moderation_reason_label(std::string_view key, Lang lang) {
  return detail::lookup(kReasons, key, lang, "Outro motivo", "Other");
}

std::string_view report_reason_label(std::string_view key, Lang lang) {
  return detail::lookup(std::span(kReasons).first(kReportReasons), key, lang, "Outro motivo", "Other");
}

std::string_view report_target_label(std::string_view kind, Lang lang) {
  return detail::lookup(kReportTargets, kind, lang, "esta mensagem", "this message");
}

// The action is matched exactly. suspend and ban_account concern the account itself and return
// before the target is worded; unlist_minor and owner_inherited use the target without the reason.
// The dates go in exactly as the caller wrote them.
std::string notice_summary(std::string_view action, std::string_view target_kind, std::string_view target_name,
                           std::string_view reason_key, std::string_view review_until,
                           std::string_view suspended_until_text, Lang lang) {
  detail::Buffer reason_buf, target_buf;
  detail::append_lower(reason_buf, moderation_reason_label(reason_key, lang));
  // This is a view into reason_buf, just as target is a view into target_buf, so both buffers must
  // stay alive until say has built the returned string.
  const std::string_view reason = detail::view(reason_buf);
  if (action == "suspend")
    return say(lang, "Sua conta está suspensa até {} por {}.", "Your account is suspended until {} for {}.",
               suspended_until_text, reason);
  if (action == "ban_account")
    return say(lang, "Sua conta foi banida por {}.", "Your account was banned for {}.", reason);
  append_notice_target(target_buf, target_kind, target_name, lang);
  const std::string_view target = detail::view(target_buf);
  // Arguments fill the placeholders in order, and the order varies: reason first here, target
  // first in hide_project and in the removal sentence. Both are string_views, so a swap would
  // compile unnoticed.
  if (action == "warn")
    return say(lang,
               "Você recebeu um aviso por {}, sobre {}. Se achar que foi um engano, você pode pedir revisão até {}.",
               "You got a warning for {}, about {}. If you think this was a mistake, you can ask for a review until "
               "{}.",
               reason, target, review_until);
  if (action == "unlist_minor")
    return say(lang,
               "Tiramos {} do Explorar, das páginas públicas e do Google. No Tavro Fanu, comunidade de quem tem "
               "menos de 18 anos fica privada ou fora da lista, e a sua conta não está marcada como de 18 anos ou "
               "mais. Para quem já é membro e para quem tem o convite, nada muda.",
               "We took {} off Explore, public pages and Google. On Tavro Fanu, communities owned by people under "
               "18 stay private or unlisted, and your account is not marked as 18 or older. Nothing changes for "
               "its members or for anyone with the invite.",
               target);
  if (action == "hide_project")
    return say(lang,
               "Tiramos {} das listas e das páginas públicas por {}. Ele continua aberto para você e para quem é do "
               "projeto. Se achar que foi um engano, você pode pedir revisão até {}.",
               "We took {} off lists and public pages for {}. It stays open for you and the project members. If "
               "you think this was a mistake, you can ask for a review until {}.",
               target, reason, review_until);
  if (action == "owner_inherited")
    return say(lang,
               "Passamos para você {}. A pessoa dona dela apagou a conta, e você é quem está há mais tempo entre os "
               "que podem cuidar dela. Nas configurações da comunidade dá para passar para outra pessoa ou apagar.",
               "We passed {} to you. The person who owned it deleted their account, and you've been there the "
               "longest among those who can look after it. In the community settings you can hand it to someone "
               "else or delete it.",
               target);
  // Any action not matched above reads as a removal, so a new action that removes nothing needs
  // its own branch before this point.
  return say(lang, "Removemos {} por {}. Se achar que foi um engano, você pode pedir revisão até {}.",
             "We removed {} for {}. If you think this was a mistake, you can ask for a review until {}.", target,
             reason, review_until);
}

std::string suspended_until(std::optional<std::string_view> end_date, Lang lang) {
  if (end_date) return say(lang, "Sua conta está suspensa até {}.", "Your account is suspended until {}.", *end_date);
  return std::string(pick(lang, "Sua conta está suspensa.", "Your account is suspended."));
}

// With a date, the wording equals the suspend branch of notice_summary, so the two should change
// together. Using the moderation labels lets owner_left and minor_owner show their own text.
std::string suspended_notice(std::optional<std::string_view> end_date, std::string_view reason_key, Lang lang) {
  detail::Buffer reason_buf;
  detail::append_lower(reason_buf, moderation_reason_label(reason_key, lang));
  const std::string_view reason = detail::view(reason_buf);
  if (end_date)
    return say(lang, "Sua conta está suspensa até {} por {}.", "Your account is suspended until {} for {}.",
               *end_date, reason);
  return say(lang, "Sua conta está suspensa por {}.", "Your account is suspended for {}.", reason);
}

std::string block_confirm(std::string_view name, Lang lang) {
  return say(lang, "Bloquear {}? Vocês não trocam mais mensagens nem chamadas.",
             "Block {}? You won't exchange messages or calls anymore.", name);
}

std::string friend_request_notice(std::string_view name, Lang lang) {
  if (name.empty()) name = pick(lang, "Alguém", "Someone");
  return say(lang, "{} quer ser seu amigo", "{} wants to be your friend", name);
}

std::string report_received(std::string_view reference, Lang lang) {
  return say(lang, "Recebemos sua denúncia. Protocolo {}.", "We received your report. Reference {}.", reference);
}

std::string reply_error_code(const boost::json::value& body, unsigned status) {
  // A body that is not an object, lacks the key or holds a non-string there falls through to the
  // status: {"error": 5} gives muitas_tentativas with 429 and indisponivel with 500. The key
  // differs from the "erro" of tavro_api::error_object, whose objects are therefore judged by
  // status.
  if (const auto* o = body.if_object())
    if (const auto* e = o->if_contains("error"))
      if (const auto* s = e->if_string()) return std::string(s->data(), s->size());
  return status == 429 ? "muitas_tentativas" : "indisponivel";
}

std::string reply_error_code_of_body(std::string_view body_text, unsigned status) {
  boost::system::error_code ec;
  // This overload reports bad JSON through ec instead of throwing. The null value passed on in
  // that case is not an object, so the status decides: an empty text with 503 gives indisponivel.
  const boost::json::value body = boost::json::parse(body_text, ec);
  return reply_error_code(ec ? boost::json::value() : body, status);
}

}  // namespace zuna::texts
