/*
 * Builds the short Portuguese or English sentences shown for events, tickets, subscriptions and
 * purchase errors. Most functions choose a singular, zero or general wording from the number they
 * get, then hand one template per language to `say` together with the values. Longer texts are
 * first put together in a stack buffer, and prices reach it through `append_brl`. Purchase errors
 * take another path: a code is looked up in a constant table and the answer is a view into it.
 * Nothing here changes shared state, so the functions can be called in any order.
 */
#include "zuna-core/src/texts/events.hpp"

#include "zuna-core/src/texts/detail.hpp"

namespace zuna::texts {

using detail::pick;
using detail::Row;
using detail::say;

namespace {

// Columns are code, Portuguese, English. The search walks from the top and stops at the first
// equal key, so codes must stay unique: a second row with the same code would never be reached.
// The order of the rows has no other effect.
constexpr Row kPurchase[] = {
    {"age", "Pagamentos no Tavro Fanu são só para maiores de 18 anos.",
     "Payments on Tavro Fanu are only for people 18 and older."},
    {"own", "Você não pode comprar o que você mesmo vende.", "You can't buy your own offer."},
    {"have", "Você já tem acesso.", "You already have access."},
    {"slow", "Espere um instante e tente de novo.", "Wait a moment and try again."},
    {"ended", "Esse evento já acabou.", "This event has ended."},
    {"price", "Escolha um preço entre R$ 5 e R$ 1.000.", "Pick a price between R$ 5 and R$ 1,000."},
    {"member", "Entre na comunidade antes de comprar o ingresso.", "Join the community before buying a ticket."},
    {"selling",
     "Tire a assinatura das suas comunidades e os ingressos dos eventos por vir antes de desligar.",
     "Turn off subscriptions in your communities and tickets for upcoming events before switching this off."},
    {"creator", "Ligue o Modo Criador e configure os recebimentos primeiro.",
     "Turn on Creator mode and set up payouts first."},
    {"session", "Sua sessão expirou. Saia e entre de novo para continuar.",
     "Your session expired. Sign out and back in to continue."},
    {"not-found", "Isso não está mais disponível.", "This isn't available anymore."},
    {"no-purchase", "Você ainda não comprou nada no Tavro Fanu.", "You haven't bought anything on Tavro Fanu yet."},
    {"refund-none", "Não encontrei uma compra que ainda possa ser reembolsada.",
     "There's no purchase that can still be refunded."},
    {"refund-window", "O prazo de 7 dias para o reembolso já passou.", "The 7-day refund window has passed."},
    {"other-account", "Essa conta do Tavro Fanu está ligada a outra conta da Tavro.",
     "This Tavro Fanu account is linked to a different Tavro account."},
    {"refund-started", "O evento já começou, então o ingresso não tem mais reembolso.",
     "The event has started, so the ticket can't be refunded anymore."},
    {"refund-renewal",
     "Só a primeira cobrança da assinatura tem reembolso. Para parar as próximas, cancele em Gerenciar.",
     "Only the first subscription charge can be refunded. To stop future charges, cancel in Manage."},
};

}  // namespace

// The title is passed as an argument and never becomes part of the template, so a title containing
// "{}" is printed as it is.
std::string event_starts_soon(std::string_view title, Lang lang) {
  return say(lang, "{} começa em 15 min", "{} starts in 15 min", title);
}

std::string event_started(std::string_view title, Lang lang) {
  return say(lang, "{} começou", "{} has started", title);
}

std::string event_canceled(std::string_view title, Lang lang) {
  return say(lang, "{} foi cancelado", "{} was canceled", title);
}

std::string scheduled_for(std::string_view date, std::string_view time_zone, Lang lang) {
  return say(lang, "Marcado para {} ({})", "Set for {} ({})", date, time_zone);
}

std::string going_summary(std::uint64_t others, Lang lang) {
  // Zero needs its own sentence, since the general one would read "You and 0 more going". With
  // others = 3 the result is "You and 3 more going".
  if (others == 0) return std::string(pick(lang, "Você vai", "You're going"));
  return say(lang, "Você e mais {} vão", "You and {} more going", others);
}

std::string minutes_before(std::int64_t minutes, Lang lang) {
  // Only exactly zero gets the fixed wording. Any other value is printed with its sign, so 10
  // gives "10 min before" and -5 gives "-5 min before".
  if (minutes == 0) return std::string(pick(lang, "Na hora", "At start"));
  return say(lang, "{} min antes", "{} min before", minutes);
}

std::string minutes_after(std::int64_t minutes, Lang lang) {
  if (minutes == 0) return std::string(pick(lang, "No fim", "At end"));
  return say(lang, "{} min depois", "{} min after", minutes);
}

std::string ticket_room_opens(std::int64_t minutes_before_start, std::int64_t minutes_after_end, Lang lang) {
  // Each half is chosen on its own, because either offset may be zero without the other. For 15
  // and 0 the buffers hold "15 min before" and "at the end", giving "the room opens 15 min before
  // and closes at the end". The buffers must outlive the final `say`, which reads them through
  // views.
  detail::Buffer opens, closes;
  if (minutes_before_start != 0)
    detail::say_to(opens, lang, "{} min antes", "{} min before", minutes_before_start);
  else
    detail::put(opens, pick(lang, "na hora de começar", "at the start"));
  if (minutes_after_end != 0)
    detail::say_to(closes, lang, "{} min depois do fim", "{} min after the end", minutes_after_end);
  else
    detail::put(closes, pick(lang, "no fim", "at the end"));
  return say(lang, "Ingresso para o ao vivo: a sala abre {} e fecha {}.",
             "Ticket for the live session: the room opens {} and closes {}.", detail::view(opens),
             detail::view(closes));
}

std::string tickets_count(std::uint64_t n, Lang lang) {
  if (n == 1) return std::string(pick(lang, "1 ingresso", "1 ticket"));
  // Zero takes the plural too: "0 tickets". 1200 becomes "1.200 ingressos" or "1,200 tickets". The
  // view points into the temporary `Grouped`, which lives until the end of this statement; keeping
  // the view in a variable for later use would leave it dangling.
  return say(lang, "{} ingressos", "{} tickets", detail::grouped(n, lang).view());
}

std::string subscribers_count(std::uint64_t n, Lang lang) {
  if (n == 1) return std::string(pick(lang, "1 assinante", "1 subscriber"));
  return say(lang, "{} assinantes", "{} subscribers", detail::grouped(n, lang).view());
}

namespace {

// Appends without clearing, so the caller decides what stands before the price. Shared by
// `per_month` and `checkout_notice` to keep their wording of the monthly price the same.
void append_per_month(detail::Buffer& out, std::int64_t cents, Lang lang) {
  detail::append_brl(out, cents, lang);
  detail::put(out, pick(lang, " por mês", " a month"));
}

}  // namespace

std::string per_month(std::int64_t cents, Lang lang) {
  detail::Buffer b;
  append_per_month(b, cents, lang);
  return fmt::to_string(b);
}

std::string buy_ticket(std::int64_t cents, Lang lang) {
  detail::Buffer b;
  detail::put(b, pick(lang, "Comprar ingresso · ", "Get a ticket · "));
  detail::append_brl(b, cents, lang);
  return fmt::to_string(b);
}

std::string checkout_notice(std::int64_t monthly_cents, Lang lang) {
  detail::Buffer b;
  // The price phrase is finished first and then inserted as a single argument, so it opens the
  // notice in both languages.
  append_per_month(b, monthly_cents, lang);
  return say(lang,
             "{}. Você vê a forma de pagamento no navegador antes de pagar, e pode cancelar quando quiser.",
             "{}. You'll see how to pay in your browser before paying, and you can cancel anytime.",
             detail::view(b));
}

std::string subscribed_notice(std::string_view community, Lang lang) {
  return say(lang, "Tudo de {} está liberado.", "Everything in {} is open to you.", community);
}

std::string ticket_bought_notice(std::string_view event_title, Lang lang) {
  return say(lang, "Você entra na sala de {} quando abrir.", "You can join the room for {} when it opens.",
             event_title);
}

std::string_view purchase_error(std::string_view code, Lang lang) {
  // An unknown or empty code gets the general "try again" text, so the result is never empty. A
  // partial code such as "refund" matches no row and ends up there as well. The returned view
  // refers to static text and needs no copy to stay valid.
  return detail::lookup(kPurchase, code, lang, "O pagamento não respondeu agora. Tente de novo daqui a pouco.",
                        "Checkout didn't respond. Try again in a bit.");
}

}  // namespace zuna::texts
