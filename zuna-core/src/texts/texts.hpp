#pragma once
// The client's user-visible texts, each in Brazilian Portuguese and in English.
//
// Conventions every function here follows:
// - The language is a `Lang` argument, always the last one (`lang_of(store_english_flag)`).
//   Functions whose texts read words of the shared tables take `Lang` as well and look the
//   table instance up themselves.
// - Lookups (a key from the backend or a view's fixed list to a constant text) return a
//   `std::string_view` of static storage and allocate nothing; keys are compared byte for byte
//   over their whole length, and an unknown key gives its family's fallback.
// - Builders return a new `std::string` and allocate only that result: intermediate pieces are
//   written into fmt's inline stack buffer.
// - Nothing reads global state other than the time zone (TZ) of the local-date functions; no
//   function reads the clock, callers pass `now`.
// - Out-of-range numbers never overflow: money magnitudes are taken in unsigned arithmetic,
//   products and the seconds-to-milliseconds guess saturate, and rounding up divides instead
//   of adding.
// - Case mapping, accent folding and white space use ICU's root-locale data.
//
// Decisions where two definitions of one text differ:
// - `members_count` writes the count grouped ("1.000 membros"); `members_count_plain` keeps the
//   plain form ("1000 membros") for the places that want it.
// - `count_of_total` and `n_of_m` are the same sentence with different argument types; both
//   names exist.
// - `format_grouped` is `group_digits` under its other name.

#include "zuna-core/src/texts/account.hpp"
#include "zuna-core/src/texts/ads.hpp"
#include "zuna-core/src/texts/calls.hpp"
#include "zuna-core/src/texts/community.hpp"
#include "zuna-core/src/texts/events.hpp"
#include "zuna-core/src/texts/feed.hpp"
#include "zuna-core/src/texts/labels.hpp"
#include "zuna-core/src/texts/lang.hpp"
#include "zuna-core/src/texts/locale.hpp"
#include "zuna-core/src/texts/numbers.hpp"
#include "zuna-core/src/texts/pets.hpp"
#include "zuna-core/src/texts/projects.hpp"
#include "zuna-core/src/texts/search.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/times.hpp"
#include "zuna-core/src/texts/unicode.hpp"
#include "zuna-core/src/texts/units.hpp"
