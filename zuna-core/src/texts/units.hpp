#pragma once
// The short unit texts shared by ages, durations and invite expiries: "{} min" / "{}m",
// "{} h" / "{}h", "{} d" / "{}d".

#include <cstdint>
#include <string>

#include "zuna-core/src/texts/lang.hpp"

namespace zuna::texts {

enum class Unit { minutes, hours, days };

std::string unit_text(std::int64_t n, Unit unit, Lang lang);

}  // namespace zuna::texts
