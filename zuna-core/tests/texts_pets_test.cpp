/*
 * Checks what the pet feature says in both languages: moods, personalities, biomes, errors,
 * greetings, remaining time and longer care notices. Labels, durations and sentences go to check
 * as rows, while greetings are compared directly because they also depend on a running number. The
 * duration rows sit on both sides of the points where the unit or the rounding changes. The
 * sentence rows follow singular and plural through every part of the text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "zuna-core/src/texts/pets.hpp"
#include "zuna-core/tests/texts_case.hpp"

using namespace zuna::texts;
using texts_test::check;

// Unknown keys are treated differently by each lookup: an unknown mood reads as calm, an unknown
// personality gives nothing, and an unknown error gives a general request to try again. A biome is
// returned as it was written when it is unknown or the language is Portuguese; only English
// translates it. Its match does not depend on case, even for the Ã in "SERTÃO", which lies outside
// ASCII.
TEST(TextsPets, Labels) {
  auto s = [](std::string_view v) { return std::string(v); };
  check({
      {"mood", "Tristinho", "A bit sad", [=](Lang l) { return s(pet_mood_label("sad", l)); }},
      {"mood unknown", "Tranquilo", "Calm", [=](Lang l) { return s(pet_mood_label("angry", l)); }},
      {"personality", "Guloso", "Foodie", [=](Lang l) { return s(pet_personality_label("greedy", l)); }},
      {"personality unknown", "", "", [=](Lang l) { return s(pet_personality_label("Shy", l)); }},
      {"biome upper case", "Mata", "Forest", [](Lang l) { return pet_biome_label("Mata", l); }},
      {"biome accented", "SERTÃO", "Backlands", [](Lang l) { return pet_biome_label("SERTÃO", l); }},
      {"biome unknown", "Caatinga", "Caatinga", [](Lang l) { return pet_biome_label("Caatinga", l); }},
      {"error", "Carinho deixado hoje", "You left a pat today", [=](Lang l) { return s(pet_error("cared_today", l)); }},
      {"error unknown", "Não deu agora. Tente de novo.", "That did not work. Try again.",
       [=](Lang l) { return s(pet_error("x", l)); }},
  });
}

// The number selects one of three lines by its remainder, so 3 gives the same line as 0 and 5 the
// same as 2.
TEST(TextsPets, GreetingsCycleThroughThreeLines) {
  EXPECT_EQ(pet_greeting("sad", 0, Lang::pt), "Oi... fica mais um pouquinho?");
  EXPECT_EQ(pet_greeting("sad", 3, Lang::pt), "Oi... fica mais um pouquinho?");
  EXPECT_EQ(pet_greeting("sick", 2, Lang::en), "Can I have a snack?");
  EXPECT_EQ(pet_greeting("happy", 1, Lang::en), "So good to see you! Hop with me?");
  EXPECT_EQ(pet_greeting("vacation", 1, Lang::en), "Mmm... dreaming of snacks.");
  EXPECT_EQ(pet_greeting("hibernating", 5, Lang::pt), "Zzz...");
  // An empty mood uses the calm lines. The largest 64-bit value is divisible by 3 and selects the
  // first one, which shows that the number is reduced without overflow.
  EXPECT_EQ(pet_greeting("", std::numeric_limits<std::uint64_t>::max(), Lang::en), "Hi! All calm over here.");
}

// The input is in milliseconds. Anything below one hour, negative values included, reads as under
// an hour. Below 48 hours the whole hours are shown rounded down, so 172799999 gives 47 h. From 48
// hours on, days are rounded up: 172800000 is exactly 2 days, and one millisecond more makes 3.
TEST(TextsPets, TimeLeft) {
  // The last row guards the rounding up: adding almost a day to the largest value before dividing
  // would overflow. The quotient is 106751991167 and a fraction, so the result ends in 168.
  check({
      {"0", "menos de 1 h", "under 1 h", [](Lang l) { return pet_time_left(0, l); }},
      {"negative", "menos de 1 h", "under 1 h", [](Lang l) { return pet_time_left(-5, l); }},
      {"just under an hour", "menos de 1 h", "under 1 h", [](Lang l) { return pet_time_left(3'599'999, l); }},
      {"an hour", "1 h", "1 h", [](Lang l) { return pet_time_left(3'600'000, l); }},
      {"a day and a bit", "24 h", "24 h", [](Lang l) { return pet_time_left(86'400'001, l); }},
      {"just under two days", "47 h", "47 h", [](Lang l) { return pet_time_left(172'799'999, l); }},
      {"two days", "2 dias", "2 days", [](Lang l) { return pet_time_left(172'800'000, l); }},
      {"three days", "3 dias", "3 days", [](Lang l) { return pet_time_left(259'200'000, l); }},
      {"rounds days up", "3 dias", "3 days", [](Lang l) { return pet_time_left(172'800'001, l); }},
      {"largest", "106751991168 dias", "106751991168 days",
       [](Lang l) { return pet_time_left(std::numeric_limits<std::int64_t>::max(), l); }},
  });
}

// In Portuguese the verb changes along with the noun: "Falta 1 dia" but "Faltam 0 dias", and "Foi
// 1 dia" but "Foram 3 dias". The days away and the days left are separate arguments, each with its
// own plural, and the rows use pairs that add up to 14.
TEST(TextsPets, Sentences) {
  // The fixed middle part of the warning, identical in the three days-left rows. Its leading and
  // trailing spaces separate it from the sentences on either side and are part of the expected
  // text.
  const std::string warn_pt = " Com 14 dias sem cuidado, o bichinho vai embora de vez. ";
  const std::string warn_en = " After 14 days without care, your pet leaves for good. ";
  // pet_hotel_remaining takes a finished duration text and inserts it untouched, which is why "2
  // dias" also appears in the English result. A caller has to format it in the right language
  // beforehand.
  check({
      {"days left 0", "Faz 14 dias sem você." + warn_pt + "Faltam 0 dias.",
       "It has been 14 days without you." + warn_en + "0 days left.", [](Lang l) { return pet_days_left(14, 0, l); }},
      {"days left 1", "Faz 13 dias sem você." + warn_pt + "Falta 1 dia.",
       "It has been 13 days without you." + warn_en + "1 day left.", [](Lang l) { return pet_days_left(13, 1, l); }},
      {"one day away", "Faz 1 dia sem você." + warn_pt + "Faltam 13 dias.",
       "It has been 1 day without you." + warn_en + "13 days left.", [](Lang l) { return pet_days_left(1, 13, l); }},
      {"welcome back", "Foram 3 dias. Que bom que você voltou.", "It was 3 days. Glad you are back.",
       [](Lang l) { return pet_welcome_back(3, l); }},
      {"welcome back one day", "Foi 1 dia. Que bom que você voltou.", "It was 1 day. Glad you are back.",
       [](Lang l) { return pet_welcome_back(1, l); }},
      {"missed", "Bolt sentiu sua falta", "Bolt missed you", [](Lang l) { return pet_missed_you("Bolt", l); }},
      {"full", "Bolt está de barriga cheia.", "Bolt is full.", [](Lang l) { return is_full("Bolt", l); }},
      {"hotel hint",
       "Vai ficar fora? O hotelzinho cuida do seu bichinho de graça por até 14 dias este ano. Ligue antes de sair.",
       "Going away? The pet hotel looks after your pet for free, up to 14 days this year. Turn it on before you "
       "leave.",
       [](Lang l) { return pet_hotel_hint(14, l); }},
      {"hotel hint one day",
       "Vai ficar fora? O hotelzinho cuida do seu bichinho de graça por até 1 dia este ano. Ligue antes de sair.",
       "Going away? The pet hotel looks after your pet for free, up to 1 day this year. Turn it on before you "
       "leave.",
       [](Lang l) { return pet_hotel_hint(1, l); }},
      {"hotel remaining", "No hotelzinho por mais 2 dias", "At the pet hotel for 2 dias more",
       [](Lang l) { return pet_hotel_remaining("2 dias", l); }},
  });
}
