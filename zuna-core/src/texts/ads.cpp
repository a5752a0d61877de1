/*
 * Supplies the wording of the ad campaign screens in both languages: state, payment, button,
 * rejection and error texts, plus two sentences that carry amounts or counts. The label functions
 * search one constant table each and differ mainly in what they answer for a key without a row.
 * The two sentence builders format their numbers first and then insert them, returning an owned
 * string.
 */
#include "zuna-core/src/texts/ads.hpp"

#include "zuna-core/src/texts/detail.hpp"

namespace zuna::texts {

using detail::lookup;
using detail::Row;
using detail::say;

namespace {

// There is no row for the draft state, which is worded by the fallback of ad_status_label. A new
// state left out of this table would therefore be shown as a draft.
constexpr Row kStatus[] = {
    {"payment", "Esperando pagamento", "Waiting for payment"},
    {"review", "Em revisão", "In review"},
    {"approved", "Aprovada", "Approved"},
    {"running", "No ar", "Running"},
    {"paused", "Pausada", "Paused"},
    {"ended", "Encerrada", "Ended"},
    {"rejected", "Recusada", "Rejected"},
};

constexpr Row kPayment[] = {
    {"checkout", "Esperando o pagamento", "Waiting for payment"},
    {"authorized", "Cartão autorizado, nada cobrado", "Card authorized, nothing charged"},
    {"captured", "Cobrado", "Charged"},
    {"canceled", "Pagamento cancelado", "Payment canceled"},
    {"refunded", "Reembolsado", "Refunded"},
    {"expired", "A autorização venceu", "The authorization expired"},
};

constexpr Row kCta[] = {
    {"visit", "Visitar", "Visit"}, {"watch", "Assistir", "Watch"},         {"join", "Entrar", "Join"},
    {"open", "Abrir", "Open"},     {"signup", "Inscrever-se", "Sign up"},
};

// Some keys also occur in other tables with another meaning: "payment" is a waiting state in
// kStatus but a lapsed card authorization here, and "image" has a different sentence in kErrors.
// Keep the tables apart.
constexpr Row kRejection[] = {
    {"text", "O texto não segue as regras.", "The text does not follow the rules."},
    {"image", "A imagem não segue as regras.", "The image does not follow the rules."},
    {"destination", "O destino não foi aceito.", "The destination was not accepted."},
    {"targeting", "A segmentação não foi aceita.", "The targeting was not accepted."},
    {"misleading", "Promessa enganosa ou exagerada.", "Misleading or exaggerated claim."},
    {"prohibited", "Tema que não pode ser anunciado aqui.", "A topic that cannot be advertised here."},
    {"payment", "A autorização do cartão venceu antes da revisão. Pague de novo para seguir.",
     "The card authorization expired before the review. Pay again to continue."},
};

// The limits quoted here, such as 1200 px, 2 MB, 90 days and the 7-day refund, are plain text that
// nothing in this code checks. When a limit changes, both language columns have to be edited by
// hand.
constexpr Row kErrors[] = {
    {"age", "Para comprar um Destaque, confirme sua idade em Configurações > Privacidade.",
     "To buy a boost, confirm your age under Settings > Privacy."},
    {"name", "Dê um nome à campanha.", "Give the campaign a name."},
    {"days", "Escolha um número de dias entre o mínimo e o máximo do Destaque.",
     "Pick a number of days between the boost minimum and maximum."},
    {"slow", "Espere um instante e tente de novo.", "Wait a moment and try again."},
    {"image", "A imagem precisa ser 16:9, ter pelo menos 1200 px de largura e até 2 MB.",
     "The image must be 16:9, at least 1200 px wide and up to 2 MB."},
    {"state", "Isso não dá para fazer agora.", "That can't be done right now."},
    {"limit", "Muitas campanhas abertas. Encerre alguma antes.", "Too many open campaigns. End one first."},
    {"ended", "Campanha encerrada não muda mais.", "An ended campaign can't change."},
    {"closed",
     "O Destaque ainda não está à venda. Ele abre quando o Explorar tiver gente o bastante para valer o que custa.",
     "Boosts aren't on sale yet. They open once Explore has enough people to be worth the price."},
    {"invalid", "Algum campo não está certo.", "Some field isn't right."},
    {"started", "O Destaque já começou, então não dá mais para reembolsar.",
     "The boost has already started, so it can't be refunded anymore."},
    {"schedule", "A agenda precisa terminar depois de começar, durar até 90 dias e terminar no futuro.",
     "The schedule must end after it starts, last up to 90 days and end in the future."},
    {"creative", "Cada criativo precisa de imagem e título.", "Each creative needs an image and a title."},
    {"forbidden", "Por enquanto só a equipe da Tavro cria campanhas.", "For now only the Tavro team creates campaigns."},
    {"not-found", "Campanha não encontrada.", "Campaign not found."},
    {"destination", "Escolha uma comunidade pública, um evento aberto, um projeto público ou um endereço https.",
     "Pick a public community, an open event, a public project or an https address."},
    {"refund-window", "O prazo de 7 dias para reembolso já passou.", "The 7-day refund window has passed."},
};

}  // namespace

std::string_view ad_status_label(std::string_view key, Lang lang) {
  return lookup(kStatus, key, lang, "Rascunho", "Draft");
}

std::string_view ad_payment_label(std::string_view key, Lang lang) { return lookup(kPayment, key, lang, "", ""); }

std::string_view ad_cta_label(std::string_view key, Lang lang) {
  return lookup(kCta, key, lang, "Saiba mais", "Learn more");
}

std::string_view ad_rejection_reason(std::string_view key, Lang lang) {
  // Must come before the lookup: the empty key has no row, so it would otherwise produce the
  // "another reason" sentence for a campaign that carries no rejection key.
  if (key.empty()) return {};
  return lookup(kRejection, key, lang, "Outro motivo, veja a nota da equipe.", "Another reason, see the team's note.");
}

std::string_view ad_error(std::string_view code, Lang lang) {
  return lookup(kErrors, code, lang, "Não deu certo. Tente de novo.", "That didn't work. Try again.");
}

// Amounts are in cents: 1000 per day for 7 days gives a total of 7000, written as R$ 70,00 in
// Portuguese. The product goes through saturate_mul because a plain signed multiplication that
// overflows is undefined behavior in C++.
std::string ad_budget_summary(std::int64_t cents_per_day, std::int64_t days, Lang lang) {
  detail::Buffer price, total;
  detail::append_brl_signed(price, cents_per_day, lang);
  detail::append_brl_signed(total, detail::saturate_mul(cents_per_day, days), lang);
  // Only the exact value 1 takes the singular; 0 and negative counts use the plural form, with the
  // number inserted as it is.
  if (days == 1)
    return say(lang, "{} por dia × 1 dia = {}", "{} per day × 1 day = {}", detail::view(price), detail::view(total));
  return say(lang, "{} por dia × {} dias = {}", "{} per day × {} days = {}", detail::view(price), days,
             detail::view(total));
}

// The sentence is the same whether or not seen has reached threshold; the caller decides when to
// show it. The objects returned by grouped are temporaries that live until the end of this full
// expression, so their views are valid during say but must not be stored for later use.
std::string explore_views_label(std::uint64_t seen, std::uint64_t threshold, Lang lang) {
  return say(lang,
             "Pessoas no Explorar nos últimos 7 dias: {} de {}. Abaixo disso, anúncio só aparece como prévia para a "
             "equipe e o Destaque não fica à venda.",
             "People in Explore over the last 7 days: {} of {}. Below that, ads only show as a preview to the team "
             "and boosts aren't on sale.",
             detail::grouped(seen, lang).view(), detail::grouped(threshold, lang).view());
}

}  // namespace zuna::texts
