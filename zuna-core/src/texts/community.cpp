/*
 * Words the community texts: errors for the wall, polls, settings and join requests, timeouts and
 * bans, request and invite notices, and the access modes. Error codes are looked up in one table
 * per feature, because the same code can need a different sentence in each. The remaining
 * functions insert names, times or counts, choosing singular or plural where the sentence needs
 * it. Durations are converted here from milliseconds or seconds, while clock times and dates
 * arrive as finished text.
 */
#include "zuna-core/src/texts/community.hpp"

#include "zuna-core/src/texts/detail.hpp"
#include "zuna-core/src/texts/units.hpp"

namespace zuna::texts {

using detail::lookup;
using detail::pick;
using detail::Row;
using detail::say;

namespace {

// The code "slow" is missing on purpose of this table's use: wall_error answers it before the
// lookup, since that sentence carries a number of seconds.
constexpr Row kWall[] = {
    {"busy", "O servidor está cheio agora. Tente de novo em alguns segundos.",
     "The server is busy right now. Try again in a few seconds."},
    {"limit", "Dá para fixar até 3 posts.", "You can pin up to 3 posts."},
    {"policy", "Aqui só admins publicam.", "Only admins post here."},
    {"timeout", "Você está de castigo nesta comunidade.", "You're timed out in this community."},
    {"forbidden", "Você não tem permissão para isso.", "You can't do that here."},
    {"not-found", "Isso não existe mais.", "That's gone."},
};
// Shared fallback of wall_error and community_error, so an edit here changes the answer for
// unknown codes in both.
constexpr std::string_view kTryAgainPt = "Isso não deu certo. Confira e tente de novo.";
constexpr std::string_view kTryAgainEn = "That didn't work. Check it and try again.";

constexpr Row kPoll[] = {
    {"open", "Já tem uma enquete aberta nesta sala.", "There's already an open poll in this room."},
    {"slow", "Muitas enquetes agora. Tente daqui a pouco.", "Too many polls right now. Try again soon."},
    {"gone", "Esta enquete não está mais aqui.", "This poll is no longer here."},
    {"voted", "Você já votou nesta enquete.", "You already voted in this poll."},
    {"closed", "Esta enquete já foi encerrada.", "This poll has ended."},
    {"forbidden", "Só quem conduz a sala abre enquete.", "Only the room's host can start a poll."},
};

// The 256 KB and the 3 to 16 characters are wording only and are not enforced here; a changed
// limit needs both languages updated.
constexpr Row kCommunity[] = {
    {"file", "Essa imagem não serve. Envie uma imagem sua de até 256 KB.",
     "That image won't work. Upload your own image up to 256 KB."},
    {"limit", "Chegou no limite desta comunidade.", "This community hit its limit."},
    {"taken", "Esse nome já está em uso aqui.", "That name is already in use here."},
    {"forbidden", "Você não tem permissão para isso.", "You can't do that here."},
    {"not-found", "Isso não existe mais.", "That's gone."},
    {"vanity-taken", "Esse link já é de outra comunidade.", "That link belongs to another community."},
    {"vanity-invalid", "Use de 3 a 16 letras ou números, sem espaço.", "Use 3 to 16 letters or numbers, no spaces."},
};

// A code without a row makes join_request_error say that the community is no longer in Explore, so
// a new kind of refusal needs its own row to be explained correctly.
constexpr Row kJoinRequest[] = {
    {"wait", "Seu pedido foi recusado há pouco. Dá para pedir de novo amanhã.",
     "Your request was declined recently. You can ask again tomorrow."},
    {"limit", "Muitos pedidos de uma vez. Tente de novo mais tarde.", "Too many requests at once. Try again later."},
    {"closed", "Essa comunidade não recebe pedidos agora.", "This community isn't taking requests right now."},
    {"banned", "Você não pode entrar nesta comunidade.", "You can't join this community."},
    {"member", "Você já faz parte desta comunidade.", "You're already part of this community."},
    {"protected",
     "Pedidos para entrar abrem a partir dos 18 anos. Entre com o convite de alguém que você conhece.",
     "Join requests open at 18. Join with an invite from someone you know."},
};

}  // namespace

std::string wall_error(std::string_view code, std::optional<std::uint64_t> retry_after_secs, Lang lang) {
  // Without a retry time the user is told to wait 30 s; a supplied value, even 0, is used as
  // given. The other codes ignore retry_after_secs.
  if (code == "slow") return slow_mode_wait(retry_after_secs.value_or(30), lang);
  return std::string(lookup(kWall, code, lang, kTryAgainPt, kTryAgainEn));
}

// An unknown code is answered as an incomplete poll, asking for the question and two options, so a
// new code with another cause needs a row in kPoll.
std::string_view poll_error(std::string_view code, Lang lang) {
  return lookup(kPoll, code, lang, "Escreva a pergunta e pelo menos duas opções.",
                "Write the question and at least two options.");
}

std::string_view community_error(std::string_view code, Lang lang) {
  return lookup(kCommunity, code, lang, kTryAgainPt, kTryAgainEn);
}

std::string_view join_request_error(std::string_view code, Lang lang) {
  return lookup(kJoinRequest, code, lang, "Essa comunidade não está mais no Explorar.",
                "This community is no longer in Explore.");
}

std::string slow_mode_wait(std::uint64_t secs, Lang lang) {
  return say(lang, "Calma, dá para mandar de novo em {} s.", "Easy, you can send again in {} s.", secs);
}

std::string write_again_at(std::string_view time_of_day, Lang lang) {
  return say(lang, "Você pode voltar a escrever às {}.", "You can write again at {}.", time_of_day);
}

std::string timed_out_in(std::string_view community, Lang lang) {
  return say(lang, "Castigo em {}", "Timed out in {}", community);
}

std::string timed_out_until(std::string_view time, Lang lang) {
  return say(lang, "Você está de castigo nesta comunidade até {}.", "You're timed out in this community until {}.",
             time);
}

std::string until_time(std::string_view time, Lang lang) { return say(lang, "até {}", "until {}", time); }

std::string removed_from_community(std::string_view community, bool banned, Lang lang) {
  if (banned) return say(lang, "Você foi banido de {}.", "You were banned from {}.", community);
  return say(lang, "Você foi removido de {}.", "You were removed from {}.", community);
}

std::string banned_by(std::string_view moderator, std::string_view when, Lang lang) {
  return say(lang, "Banido por {}, {}", "Banned by {}, {}", moderator, when);
}

std::string asked_ago(std::string_view when, Lang lang) { return say(lang, "pediu {}", "asked {}", when); }

std::string member_joined(std::string_view member, Lang lang) {
  return say(lang, "{} chegou. Boas-vindas!", "{} just joined. Welcome!", member);
}

std::string join_request_sent(std::string_view community, Lang lang) {
  return say(lang, "Os admins de {} vão ver seu pedido.", "The admins of {} will see your request.", community);
}

std::string join_request_accepted(std::string_view community, Lang lang) {
  return say(lang, "Agora você faz parte de {}.", "You're now part of {}.", community);
}

std::string join_request_declined(std::string_view community, Lang lang) {
  return say(lang, "Os admins de {} não aceitaram desta vez.", "The admins of {} didn't accept it this time.",
             community);
}

std::string join_requests_waiting(std::uint64_t n, std::string_view community, Lang lang) {
  // The singular has its own sentence because the noun changes in both languages; 0 goes to the
  // plural one below.
  if (n == 1) return say(lang, "1 pedido esperando em {}.", "1 request waiting in {}.", community);
  return say(lang, "{} pedidos esperando em {}.", "{} requests waiting in {}.", detail::grouped(n, lang).view(),
             community);
}

std::string invite_uses(std::int64_t uses, std::optional<std::int64_t> max_uses, Lang lang) {
  // With a maximum the plural is used for any count, so one use out of five reads "1 of 5 uses".
  // The singular check below matters only for invites without a limit.
  if (max_uses) return say(lang, "{} de {} usos", "{} of {} uses", uses, *max_uses);
  if (uses == 1) return std::string(pick(lang, "1 uso", "1 use"));
  return say(lang, "{} usos", "{} uses", uses);
}

// Shows the time left in one unit, rounded down: minutes below 3,600,000 ms, hours below
// 86,400,000 ms, days from there on. So 5,400,000 ms is 90 minutes and reads as 1 hour, and
// 129,600,000 ms is 2160 minutes and reads as 1 day. A missing value means the invite does not
// expire.
std::string invite_expiry(std::optional<std::int64_t> left_ms, Lang lang) {
  if (!left_ms) return std::string(pick(lang, "não vence", "never expires"));
  const std::int64_t left = *left_ms;
  std::int64_t m = left / 60'000;
  // Under a minute, zero and negative times are raised to 1, so an invite that has just run out
  // still reads as 1 minute rather than 0 or less.
  if (m < 1) m = 1;
  std::string unit;
  if (left >= 86'400'000)
    unit = unit_text(m / 1440, Unit::days, lang);
  else if (left < 3'600'000)
    unit = unit_text(m, Unit::minutes, lang);
  else
    unit = unit_text(m / 60, Unit::hours, lang);
  return say(lang, "vence em {}", "expires in {}", unit);
}

// Only "account7" selects the 7-day rule, counted in days; any other kind gets the 10-minute rule,
// counted in minutes. The remainder is rounded up so the wait is not understated: 90,000 s reads
// as 2 days and 61 s as 2 min. The floor of 1 covers 0 seconds left.
std::string posting_restriction(std::string_view kind, std::uint64_t secs_left, Lang lang) {
  if (kind == "account7") {
    std::uint64_t d = detail::div_up<std::uint64_t>(secs_left, 86400);
    if (d < 1) d = 1;
    const bool many = d > 1;
    // Portuguese also inflects the verb, so the first argument is its ending: 2 days gives "Faltam
    // 2 dias", 1 day gives "Falta 1 dia". English has no use for that argument and skips it by
    // numbering its slots from {1}; a reordered argument list must keep those numbers in step.
    return say(lang, "Aqui só escreve conta com 7 dias ou mais. Falta{} {} dia{}.",
               "Only accounts 7+ days old can post here. {1} day{2} to go.", many ? "m" : "", d, many ? "s" : "");
  }
  std::uint64_t n = detail::div_up<std::uint64_t>(secs_left, 60);
  if (n < 1) n = 1;
  return say(lang, "Quem acabou de entrar espera 10 minutos para escrever aqui. Falta{} {} min.",
             "New members wait 10 minutes before posting here. {1} min to go.", n > 1 ? "m" : "", n);
}

AccessModeText access_mode(std::string_view mode, Lang lang) noexcept {
  struct Mode {
    std::string_view key, title_pt, title_en, text_pt, text_en;
  };
  static constexpr Mode kModes[] = {
      {"open", "Aberta", "Open", "Qualquer pessoa entra com um clique.", "Anyone can join with one click."},
      {"request", "Com pedido", "Ask to join", "Quem quiser entrar pede, e um admin aceita ou recusa.",
       "People ask to join and an admin accepts or declines."},
      {"invite", "Só por convite", "Invite only", "Aparece no Explorar, mas só entra quem tiver um convite.",
       "Shows in Explore, but only people with an invite get in."},
      {"paid", "Por assinatura", "Subscription", "Quem assina lê e fala em tudo. Quem não assina vê só o cartão.",
       "Subscribers read and talk everywhere. Everyone else sees only the card."},
  };
  // The first row doubles as the default, so an unknown mode is described as open. Keep "open" at
  // the top when adding or sorting modes.
  const Mode* m = &kModes[0];
  for (const Mode& row : kModes)
    if (row.key == mode) m = &row;
  return {pick(lang, m->title_pt, m->title_en), pick(lang, m->text_pt, m->text_en)};
}

}  // namespace zuna::texts
