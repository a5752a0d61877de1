/*
 * Pins the event, ticket and subscription texts in both languages. The first test covers schedule
 * sentences, attendance and the opening and closing of a ticket room; the second covers counts,
 * prices, purchase notices and purchase errors. All rows go through check, which compares the
 * Portuguese and the English result of each.
 */
#include <gtest/gtest.h>

#include <string>

#include "zuna-core/src/texts/events.hpp"
#include "zuna-core/tests/texts_case.hpp"

using namespace zuna::texts;
using texts_test::check;

TEST(TextsEvents, EventSentences) {
  // Zero has its own wording: "At start" and "At end" instead of 0 min, and "You're going" when
  // nobody else is. The number passed to going_summary leaves out the reader, so 1 means two
  // people. It is printed without a thousands separator, as 1000. A negative offset is printed
  // with its sign rather than treated as zero. ticket_room_opens chooses the two halves of its
  // sentence separately, so the two rows each put a zero on one side.
  check({
      {"starts soon", "Show começa em 15 min", "Show starts in 15 min",
       [](Lang l) { return event_starts_soon("Show", l); }},
      {"canceled", "Show foi cancelado", "Show was canceled", [](Lang l) { return event_canceled("Show", l); }},
      {"scheduled", "Marcado para 5 mar (GMT-3)", "Set for 5 mar (GMT-3)",
       [](Lang l) { return scheduled_for("5 mar", "GMT-3", l); }},
      {"going 0", "Você vai", "You're going", [](Lang l) { return going_summary(0, l); }},
      {"going 1", "Você e mais 1 vão", "You and 1 more going", [](Lang l) { return going_summary(1, l); }},
      {"going 1000", "Você e mais 1000 vão", "You and 1000 more going",
       [](Lang l) { return going_summary(1000, l); }},
      {"before 0", "Na hora", "At start", [](Lang l) { return minutes_before(0, l); }},
      {"before -5", "-5 min antes", "-5 min before", [](Lang l) { return minutes_before(-5, l); }},
      {"after 0", "No fim", "At end", [](Lang l) { return minutes_after(0, l); }},
      {"after 10", "10 min depois", "10 min after", [](Lang l) { return minutes_after(10, l); }},
      {"room 15 0", "Ingresso para o ao vivo: a sala abre 15 min antes e fecha no fim.",
       "Ticket for the live session: the room opens 15 min before and closes at the end.",
       [](Lang l) { return ticket_room_opens(15, 0, l); }},
      {"room 0 30", "Ingresso para o ao vivo: a sala abre na hora de começar e fecha 30 min depois do fim.",
       "Ticket for the live session: the room opens at the start and closes 30 min after the end.",
       [](Lang l) { return ticket_room_opens(0, 30, l); }},
  });
}

TEST(TextsEvents, TicketsMoneyAndPurchases) {
  // Prices are in centavos. buy_ticket drops the decimals of a whole amount, so 2500 reads R$ 25
  // while 1990 reads R$ 19,90, and -1 is shown as R$ 0. Ticket and subscriber counts are grouped
  // by language, 2.500 or 2,500, and just 1 is singular. Purchase error keys are case-sensitive:
  // "REFUND-NONE" doesn't match "refund-none" and gets the message that checkout didn't respond.
  check({
      {"tickets 1", "1 ingresso", "1 ticket", [](Lang l) { return tickets_count(1, l); }},
      {"tickets 0", "0 ingressos", "0 tickets", [](Lang l) { return tickets_count(0, l); }},
      {"tickets 2500", "2.500 ingressos", "2,500 tickets", [](Lang l) { return tickets_count(2500, l); }},
      {"subscribers 0", "0 assinantes", "0 subscribers", [](Lang l) { return subscribers_count(0, l); }},
      {"subscribers 1", "1 assinante", "1 subscriber", [](Lang l) { return subscribers_count(1, l); }},
      {"subscribers 12345", "12.345 assinantes", "12,345 subscribers",
       [](Lang l) { return subscribers_count(12345, l); }},
      {"per month", "R$ 9,90 por mês", "R$ 9.90 a month", [](Lang l) { return per_month(990, l); }},
      {"buy 2500", "Comprar ingresso · R$ 25", "Get a ticket · R$ 25", [](Lang l) { return buy_ticket(2500, l); }},
      {"buy 1990", "Comprar ingresso · R$ 19,90", "Get a ticket · R$ 19.90",
       [](Lang l) { return buy_ticket(1990, l); }},
      {"buy negative", "Comprar ingresso · R$ 0", "Get a ticket · R$ 0", [](Lang l) { return buy_ticket(-1, l); }},
      {"checkout",
       "R$ 9,90 por mês. Você vê a forma de pagamento no navegador antes de pagar, e pode cancelar quando quiser.",
       "R$ 9.90 a month. You'll see how to pay in your browser before paying, and you can cancel anytime.",
       [](Lang l) { return checkout_notice(990, l); }},
      {"subscribed", "Tudo de Rua está liberado.", "Everything in Rua is open to you.",
       [](Lang l) { return subscribed_notice("Rua", l); }},
      {"bought", "Você entra na sala de Show quando abrir.", "You can join the room for Show when it opens.",
       [](Lang l) { return ticket_bought_notice("Show", l); }},
      {"purchase price", "Escolha um preço entre R$ 5 e R$ 1.000.", "Pick a price between R$ 5 and R$ 1,000.",
       [](Lang l) { return std::string(purchase_error("price", l)); }},
      {"purchase refund-none", "Não encontrei uma compra que ainda possa ser reembolsada.",
       "There's no purchase that can still be refunded.",
       [](Lang l) { return std::string(purchase_error("refund-none", l)); }},
      {"purchase upper case", "O pagamento não respondeu agora. Tente de novo daqui a pouco.",
       "Checkout didn't respond. Try again in a bit.",
       [](Lang l) { return std::string(purchase_error("REFUND-NONE", l)); }},
  });
}
