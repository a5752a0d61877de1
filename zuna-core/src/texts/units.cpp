/*
 * Turns a count and its unit into a short text: 5 minutes read "5 min" in Portuguese and "5m" in
 * English.
 */
#include "zuna-core/src/texts/units.hpp"

#include "zuna-core/src/texts/detail.hpp"

namespace zuna::texts {

std::string unit_text(std::int64_t n, Unit unit, Lang lang) {
  switch (unit) {
    case Unit::minutes: return detail::say(lang, "{} min", "{}m", n);
    case Unit::hours: return detail::say(lang, "{} h", "{}h", n);
    case Unit::days: break;
  }
  return detail::say(lang, "{} d", "{}d", n);
}

}  // namespace zuna::texts
