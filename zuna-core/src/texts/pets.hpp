#pragma once
// Virtual pet texts: labels, greetings, care replies, the pet hotel and the warnings before a
// neglected pet leaves. Counts are plain.

#include <cstdint>
#include <string>
#include <string_view>

#include "zuna-core/src/texts/lang.hpp"

namespace zuna::texts {

// "Tranquilo" / "Calm" for an unknown mood.
std::string_view pet_mood_label(std::string_view mood, Lang lang);
// Empty for an unknown personality.
std::string_view pet_personality_label(std::string_view personality, Lang lang);
// Portuguese shows the key as it is; English looks up the lower-cased key and shows an
// unknown key as it is.
std::string pet_biome_label(std::string_view biome, Lang lang);
// One of the mood's three lines, chosen by `counter` modulo 3.
std::string_view pet_greeting(std::string_view mood, std::uint64_t counter, Lang lang);
std::string_view pet_error(std::string_view code, Lang lang);
// "menos de 1 h" / "under 1 h", whole hours as "5 h", from 48 hours on the days rounded up.
std::string pet_time_left(std::int64_t ms, Lang lang);
std::string pet_days_left(std::int64_t days_away, std::int64_t days_left, Lang lang);
std::string pet_welcome_back(std::int64_t days_away, Lang lang);
std::string pet_missed_you(std::string_view pet_name, Lang lang);
std::string is_full(std::string_view pet_name, Lang lang);
std::string pet_hotel_hint(std::int32_t free_days, Lang lang);
std::string pet_hotel_remaining(std::string_view time_left, Lang lang);

}  // namespace zuna::texts
