/*
 * Words everything the virtual pet says or shows, from constant tables and sentence templates.
 * Labels and care replies are found by key, with a fallback for keys that are not listed.
 * Greetings take two steps: the mood selects a set of lines, then a counter selects one of them.
 * Sentences with a count carry a separate wording for 1, since verbs as well as nouns can change
 * with the number. Nothing is stored between calls, so the caller supplies the counter, the day
 * counts and the remaining time.
 */
#include "zuna-core/src/texts/pets.hpp"

#include "zuna-core/src/texts/detail.hpp"
#include "zuna-core/src/texts/numbers.hpp"

namespace zuna::texts {

using detail::lookup;
using detail::pick;
using detail::Row;
using detail::say;

namespace {

// pet_greeting compares against the same mood keys in its own chain. A mood added only here gets a
// label but is greeted with the lines of kOther.
constexpr Row kMoods[] = {
    {"happy", "Feliz", "Happy"},           {"sad", "Tristinho", "A bit sad"},
    {"sick", "Doente", "Sick"},            {"sleeping", "Dormindo", "Sleeping"},
    {"vacation", "De férias", "On vacation"}, {"hibernating", "Hibernando", "Hibernating"},
};

constexpr Row kPersonalities[] = {
    {"shy", "Tímido", "Shy"},          {"calm", "Calmo", "Calm"},
    {"brave", "Corajoso", "Brave"},    {"proud", "Orgulhoso", "Proud"},
    {"sleepy", "Dorminhoco", "Sleepy"}, {"greedy", "Guloso", "Foodie"},
    {"grumpy", "Ranzinza", "Grumpy"},  {"gentle", "Gentil", "Gentle"},
    {"dreamy", "Sonhador", "Dreamy"},  {"curious", "Curioso", "Curious"},
    {"playful", "Brincalhão", "Playful"}, {"cheerful", "Alegre", "Cheerful"},
};

// Keyed by the lower-cased biome; the Portuguese column is unused.
constexpr Row kBiomes[] = {
    {"mata", "", "Forest"},      {"pantanal", "", "Wetland"}, {"sertao", "", "Backlands"},
    {"sertão", "", "Backlands"}, {"cerrado", "", "Savanna"},  {"rio", "", "River"},
    {"mar", "", "Sea"},          {"ceu", "", "Sky"},          {"céu", "", "Sky"},
    {"noite", "", "Night"},
};

// Row is borrowed for its two language columns. pet_greeting picks a line with a modulus of 3, so
// the array length and that modulus have to change together.
struct Greetings {
  Row lines[3];  // key unused
};
constexpr Greetings kSad{{{"", "Oi... fica mais um pouquinho?", "Hi... stay a little longer?"},
                          {"", "Senti sua falta.", "I missed you."},
                          {"", "Um carinho ia bem agora.", "A pat would be nice right now."}}};
constexpr Greetings kSick{{{"", "Tô meio molinho... tem comida?", "Feeling a bit wobbly... any food?"},
                           {"", "Barriga roncando aqui.", "My belly is rumbling."},
                           {"", "Me dá um petisco?", "Can I have a snack?"}}};
constexpr Greetings kHappy{{{"", "Oi oi! Hoje está tudo perfeito.", "Hi hi! Today is just perfect."},
                            {"", "Que bom te ver! Pula comigo?", "So good to see you! Hop with me?"},
                            {"", "Eba, você veio!", "Yay, you came!"}}};
// Serves three moods, sleeping, vacation and hibernating, so a line changed here has to suit all
// of them.
constexpr Greetings kAsleep{{{"", "Zzz... só mais cinco minutinhos.", "Zzz... five more minutes."},
                             {"", "Hmm... sonhando com petiscos.", "Mmm... dreaming of snacks."},
                             {"", "Zzz...", "Zzz..."}}};
// Also the answer to an unknown mood, so these lines should not suggest a particular state.
constexpr Greetings kOther{{{"", "Oi! Tudo tranquilo por aqui.", "Hi! All calm over here."},
                            {"", "Opa, você por aqui!", "Oh, hey there!"},
                            {"", "Oi! Quer brincar depois?", "Hi! Want to play later?"}}};

// "cared_today" is worded as a status, without the full stop that ends the other replies. The
// "vacation" key here is a reply code, separate from the mood of the same name in kMoods.
constexpr Row kErrors[] = {
    {"no_food", "Sem comida agora. Ela vem de abrir o app, conversar e ficar em chamada.",
     "No food right now. You get it by opening the app, chatting and hanging out in calls."},
    {"resting", "Agora não dá: está descansando.", "Not now, they are resting."},
    {"hi_wait", "Calma, um oi de cada vez.", "Easy, one hi at a time."},
    {"cared_today", "Carinho deixado hoje", "You left a pat today"},
    {"egg_wait", "O ovo ainda está quentinho.", "The egg is still warming up."},
    {"none_free", "Os ovos estão chegando. Volte daqui a pouco.", "The eggs are on their way. Check back soon."},
    {"vacation", "Durante as férias o hotelzinho cuida de tudo.",
     "During vacation the pet hotel takes care of everything."},
};

}  // namespace

std::string_view pet_mood_label(std::string_view mood, Lang lang) {
  return lookup(kMoods, mood, lang, "Tranquilo", "Calm");
}

std::string_view pet_personality_label(std::string_view personality, Lang lang) {
  return lookup(kPersonalities, personality, lang, "", "");
}

std::string pet_biome_label(std::string_view biome, Lang lang) {
  // The keys are themselves Portuguese words, so no table is needed for that language.
  if (!is_en(lang)) return std::string(biome);
  detail::Buffer lower;
  detail::append_lower(lower, biome);
  // The table lists accented and plain spellings, so "Sertão" is lowered to "sertão" and found,
  // and "sertao" is found as well. When nothing matches, the original `biome` is returned and not
  // the lowered copy, which keeps its capitals.
  if (const detail::Row* r = detail::find(kBiomes, detail::view(lower))) return std::string(r->en);
  return std::string(biome);
}

std::string_view pet_greeting(std::string_view mood, std::uint64_t counter, Lang lang) {
  // Starting from kOther means the pointer is valid even when no branch below matches.
  const Greetings* set = &kOther;
  if (mood == "sad")
    set = &kSad;
  else if (mood == "sick")
    set = &kSick;
  else if (mood == "happy")
    set = &kHappy;
  else if (mood == "sleeping" || mood == "vacation" || mood == "hibernating")
    set = &kAsleep;
  // The counter is unsigned, so the index stays within 0 to 2. A counter of 7 gives 1, the second
  // line, and counting up by one walks through the set in turn.
  const Row& line = set->lines[counter % 3];
  return pick(lang, line.pt, line.en);
}

std::string_view pet_error(std::string_view code, Lang lang) {
  return lookup(kErrors, code, lang, "Não deu agora. Tente de novo.", "That did not work. Try again.");
}

std::string pet_time_left(std::int64_t ms, Lang lang) {
  // A deadline already past counts as no time left and ends in the "under 1 h" text.
  if (ms < 0) ms = 0;
  // The limit is one millisecond short of 48 hours. At 172800000 the text is "2 dias", and one
  // millisecond more rounds up to "3 dias". As at least two days reach this call, the singular of
  // days_count does not occur here.
  if (ms > 172'799'999) return days_count(detail::div_up<std::int64_t>(ms, 86'400'000), lang);
  // Hours are cut, not rounded: 5400000 ms, an hour and a half, gives "1 h", and the last value
  // before days take over gives "47 h".
  if (ms > 3'599'999) return fmt::format("{} h", ms / 3'600'000);
  return std::string(pick(lang, "menos de 1 h", "under 1 h"));
}

// The closing sentence is built first and inserted last, so the two counts choose singular or
// plural independently. For 12 and 2 the Portuguese text opens with "Faz 12 dias sem você." and
// ends with "Faltam 2 dias." The 14 is fixed in the wording and `days_left` is not checked against
// it; the caller has to keep them consistent.
std::string pet_days_left(std::int64_t days_away, std::int64_t days_left, Lang lang) {
  const std::string left = days_left == 1 ? std::string(pick(lang, "Falta 1 dia.", "1 day left."))
                                          : say(lang, "Faltam {} dias.", "{} days left.", days_left);
  if (days_away == 1)
    return say(lang, "Faz 1 dia sem você. Com 14 dias sem cuidado, o bichinho vai embora de vez. {}",
               "It has been 1 day without you. After 14 days without care, your pet leaves for good. {}", left);
  return say(lang, "Faz {} dias sem você. Com 14 dias sem cuidado, o bichinho vai embora de vez. {}",
             "It has been {} days without you. After 14 days without care, your pet leaves for good. {}", days_away,
             left);
}

// The Portuguese verb changes too, "Foi 1 dia" but "Foram 3 dias", so whole sentences are chosen
// and not just the noun.
std::string pet_welcome_back(std::int64_t days_away, Lang lang) {
  if (days_away == 1) return std::string(pick(lang, "Foi 1 dia. Que bom que você voltou.", "It was 1 day. Glad you are back."));
  return say(lang, "Foram {} dias. Que bom que você voltou.", "It was {} days. Glad you are back.", days_away);
}

std::string pet_missed_you(std::string_view pet_name, Lang lang) {
  return say(lang, "{} sentiu sua falta", "{} missed you", pet_name);
}

std::string is_full(std::string_view pet_name, Lang lang) {
  return say(lang, "{} está de barriga cheia.", "{} is full.", pet_name);
}

// The day count sits mid-sentence, so 1 has a full sentence of its own in each language; any other
// value, 0 included, takes the plural. A change of wording has to be made in all four texts.
std::string pet_hotel_hint(std::int32_t free_days, Lang lang) {
  if (free_days == 1)
    return std::string(pick(lang,
                            "Vai ficar fora? O hotelzinho cuida do seu bichinho de graça por até 1 dia este ano. "
                            "Ligue antes de sair.",
                            "Going away? The pet hotel looks after your pet for free, up to 1 day this year. Turn "
                            "it on before you leave."));
  return say(lang,
             "Vai ficar fora? O hotelzinho cuida do seu bichinho de graça por até {} dias este ano. Ligue antes de "
             "sair.",
             "Going away? The pet hotel looks after your pet for free, up to {} days this year. Turn it on before "
             "you leave.",
             free_days);
}

// `time_left` is inserted as finished text, so it must already be in the same language. "5 h", the
// form pet_time_left produces, gives "No hotelzinho por mais 5 h".
std::string pet_hotel_remaining(std::string_view time_left, Lang lang) {
  return say(lang, "No hotelzinho por mais {}", "At the pet hotel for {} more", time_left);
}

}  // namespace zuna::texts
