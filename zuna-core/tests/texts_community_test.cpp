/*
 * Pins the community texts in both languages: error messages, moderation and join sentences,
 * invite limits, posting restrictions and access modes. Most rows sit on an edge, such as a count
 * of 0 or 1, a duration just below a unit, the largest unsigned value or a key that nearly
 * matches. check builds every row in Portuguese and English; the access mode test adds a few
 * direct comparisons for the longer description.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "zuna-core/src/texts/community.hpp"
#include "zuna-core/tests/texts_case.hpp"

using namespace zuna::texts;
using texts_test::check;

TEST(TextsCommunity, ErrorCodesAndFallbacks) {
  // Keys match exactly: "Slow" and "slow " both get the general message, and their retry value of
  // 5 goes unused. A "slow" error without a retry time says 30 s. Each function has its own answer
  // for a key it doesn't know or that is empty: poll_error asks for a question and two options,
  // while join_request_error says the community is no longer in Explore.
  check({
      {"wall slow without retry", "Calma, dá para mandar de novo em 30 s.", "Easy, you can send again in 30 s.",
       [](Lang l) { return wall_error("slow", std::nullopt, l); }},
      {"wall slow with retry", "Calma, dá para mandar de novo em 7 s.", "Easy, you can send again in 7 s.",
       [](Lang l) { return wall_error("slow", 7, l); }},
      {"wall limit", "Dá para fixar até 3 posts.", "You can pin up to 3 posts.",
       [](Lang l) { return wall_error("limit", std::nullopt, l); }},
      {"wall case-sensitive", "Isso não deu certo. Confira e tente de novo.",
       "That didn't work. Check it and try again.", [](Lang l) { return wall_error("Slow", 5, l); }},
      {"wall trailing space", "Isso não deu certo. Confira e tente de novo.",
       "That didn't work. Check it and try again.", [](Lang l) { return wall_error("slow ", 5, l); }},
      {"poll empty", "Escreva a pergunta e pelo menos duas opções.", "Write the question and at least two options.",
       [](Lang l) { return std::string(poll_error("", l)); }},
      {"poll voted", "Você já votou nesta enquete.", "You already voted in this poll.",
       [](Lang l) { return std::string(poll_error("voted", l)); }},
      {"community vanity", "Esse link já é de outra comunidade.", "That link belongs to another community.",
       [](Lang l) { return std::string(community_error("vanity-taken", l)); }},
      {"community unknown", "Isso não deu certo. Confira e tente de novo.",
       "That didn't work. Check it and try again.", [](Lang l) { return std::string(community_error("x", l)); }},
      {"join protected",
       "Pedidos para entrar abrem a partir dos 18 anos. Entre com o convite de alguém que você conhece.",
       "Join requests open at 18. Join with an invite from someone you know.",
       [](Lang l) { return std::string(join_request_error("protected", l)); }},
      {"join unknown", "Essa comunidade não está mais no Explorar.", "This community is no longer in Explore.",
       [](Lang l) { return std::string(join_request_error("oops", l)); }},
  });
}

TEST(TextsCommunity, ModerationAndJoinSentences) {
  // Names and times are inserted as given, so the English "banned by" row keeps "há 5 min.". That
  // argument already ends in a full stop and the result must have just one, whereas "15:05" gets
  // its full stop from the sentence. For waiting requests 1 alone is singular: 0 takes the plural,
  // and 1200 is grouped as 1.200 or 1,200 by language.
  check({
      {"removed", "Você foi removido de Rua.", "You were removed from Rua.",
       [](Lang l) { return removed_from_community("Rua", false, l); }},
      {"banned", "Você foi banido de Rua.", "You were banned from Rua.",
       [](Lang l) { return removed_from_community("Rua", true, l); }},
      {"banned by", "Banido por Ana, há 5 min.", "Banned by Ana, há 5 min.",
       [](Lang l) { return banned_by("Ana", "há 5 min.", l); }},
      {"timed out until", "Você está de castigo nesta comunidade até 15:05.",
       "You're timed out in this community until 15:05.", [](Lang l) { return timed_out_until("15:05", l); }},
      {"write again", "Você pode voltar a escrever às 15:05.", "You can write again at 15:05.",
       [](Lang l) { return write_again_at("15:05", l); }},
      {"member joined", "Bia chegou. Boas-vindas!", "Bia just joined. Welcome!",
       [](Lang l) { return member_joined("Bia", l); }},
      {"declined", "Os admins de X não aceitaram desta vez.", "The admins of X didn't accept it this time.",
       [](Lang l) { return join_request_declined("X", l); }},
      {"waiting 1", "1 pedido esperando em X.", "1 request waiting in X.",
       [](Lang l) { return join_requests_waiting(1, "X", l); }},
      {"waiting 0", "0 pedidos esperando em X.", "0 requests waiting in X.",
       [](Lang l) { return join_requests_waiting(0, "X", l); }},
      {"waiting 1200", "1.200 pedidos esperando em X.", "1,200 requests waiting in X.",
       [](Lang l) { return join_requests_waiting(1200, "X", l); }},
  });
}

TEST(TextsCommunity, InviteUsesAndExpiry) {
  // Without a limit the noun follows the use count, so 1 is singular; with a limit, "1 of 5 uses"
  // is plural. Time left is in milliseconds and rounds down, but never below one minute: 59999 and
  // -5 both give 1 min, and 3599999 gives 59 min, not 60. Hours start at exactly 3600000 and days
  // at 86400000. A week stays in days, and no value means the invite never expires.
  check({
      {"uses 1 none", "1 uso", "1 use", [](Lang l) { return invite_uses(1, std::nullopt, l); }},
      {"uses 0 none", "0 usos", "0 uses", [](Lang l) { return invite_uses(0, std::nullopt, l); }},
      {"uses 2 none", "2 usos", "2 uses", [](Lang l) { return invite_uses(2, std::nullopt, l); }},
      {"uses 1 of 5", "1 de 5 usos", "1 of 5 uses", [](Lang l) { return invite_uses(1, 5, l); }},
      {"never", "não vence", "never expires", [](Lang l) { return invite_expiry(std::nullopt, l); }},
      {"59999 ms", "vence em 1 min", "expires in 1m", [](Lang l) { return invite_expiry(59'999, l); }},
      {"negative", "vence em 1 min", "expires in 1m", [](Lang l) { return invite_expiry(-5, l); }},
      {"just under an hour", "vence em 59 min", "expires in 59m",
       [](Lang l) { return invite_expiry(3'599'999, l); }},
      {"an hour", "vence em 1 h", "expires in 1h", [](Lang l) { return invite_expiry(3'600'000, l); }},
      {"a day", "vence em 1 d", "expires in 1d", [](Lang l) { return invite_expiry(86'400'000, l); }},
      {"a week", "vence em 7 d", "expires in 7d", [](Lang l) { return invite_expiry(7 * 86'400'000LL, l); }},
  });
}

TEST(TextsCommunity, PostingRestriction) {
  // The first sentence is shared by the rows of one restriction, so each row spells out just the
  // remaining time. The trailing space belongs to the expected text, as it separates the two
  // sentences.
  const std::string acc_pt = "Aqui só escreve conta com 7 dias ou mais. ";
  const std::string acc_en = "Only accounts 7+ days old can post here. ";
  const std::string new_pt = "Quem acabou de entrar espera 10 minutos para escrever aqui. ";
  const std::string new_en = "New members wait 10 minutes before posting here. ";
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  // Seconds left round up to whole days or minutes, with at least one day shown: 200000 / 86400 is
  // about 2.3, so 3 days, and 90 s is 2 min. Exactly 86400 stays at 1 day. The verb follows the
  // rounded number, "Falta 1" but "Faltam 2". "account7" selects the account age text, while
  // "member", "new" and an empty key share the new member text. Unlike the request counts, these
  // numbers have no thousands separators.
  check({
      {"account 0", acc_pt + "Falta 1 dia.", acc_en + "1 day to go.",
       [](Lang l) { return posting_restriction("account7", 0, l); }},
      {"account one day", acc_pt + "Falta 1 dia.", acc_en + "1 day to go.",
       [](Lang l) { return posting_restriction("account7", 86400, l); }},
      {"account 200000 s", acc_pt + "Faltam 3 dias.", acc_en + "3 days to go.",
       [](Lang l) { return posting_restriction("account7", 200000, l); }},
      // Rounding up must not wrap around at the top of the range.
      {"account max", acc_pt + "Faltam 213503982334602 dias.", acc_en + "213503982334602 days to go.",
       [=](Lang l) { return posting_restriction("account7", max, l); }},
      {"new 30 s", new_pt + "Falta 1 min.", new_en + "1 min to go.",
       [](Lang l) { return posting_restriction("member", 30, l); }},
      {"new 90 s", new_pt + "Faltam 2 min.", new_en + "2 min to go.",
       [](Lang l) { return posting_restriction("", 90, l); }},
      {"new max", new_pt + "Faltam 307445734561825861 min.", new_en + "307445734561825861 min to go.",
       [=](Lang l) { return posting_restriction("new", max, l); }},
  });
}

// Every mode the server sends has its own name; a missing or unknown mode reads as open.
TEST(TextsCommunity, AccessModes) {
  const auto title = [](std::string_view mode) {
    // Copies the view, not the characters, which is enough because the modes passed in are string
    // literals that outlive the table.
    return [mode](Lang l) { return std::string(access_mode(mode, l).title); };
  };
  // "Paid" stands for the unknown mode: it differs from "paid" only in case, so it also shows that
  // the match is case-sensitive.
  check({
      {"open", "Aberta", "Open", title("open")},
      {"request", "Com pedido", "Ask to join", title("request")},
      {"invite", "Só por convite", "Invite only", title("invite")},
      {"paid", "Por assinatura", "Subscription", title("paid")},
      {"empty", "Aberta", "Open", title("")},
      {"unknown", "Aberta", "Open", title("Paid")},
  });
  // The table covers titles alone, so the description is checked here. The unknown mode "x" must
  // get the open description as well, which keeps its title and text in agreement.
  EXPECT_EQ(access_mode("request", Lang::pt).text, "Quem quiser entrar pede, e um admin aceita ou recusa.");
  EXPECT_EQ(access_mode("paid", Lang::en).text, "Subscribers read and talk everywhere. Everyone else sees only the card.");
  EXPECT_EQ(access_mode("x", Lang::en).text, "Anyone can join with one click.");
}
